// installcdp: the daemon installs the archive's assets (request 40) and streams its
// messages into the command's log. The command succeeds only when every asset of the
// archive was installed: the daemon's count is not 0 and its out byte says the install is
// complete; otherwise the daemon's entries say which asset failed and why (an error of our
// own stands in when it gave none). An archive that does not open for reading (missing, a
// folder, one the user may not read) is named after the daemon's words with the system's
// reason, since those words give none or read as a damaged archive. A request the link did
// not carry names the archive in an error; one that went out whole and lost its answer may
// have been carried out, so its error says that `status` tells. The dispatcher has refused a
// missing path already.
#include <string>

#include "client/commands/install_archived_asset.h"
#include "client/commands/install_commands.h"
#include "foundation/results/results_log.h"
#include "link/kav/kav_client.h"

namespace KodrinUtil {

namespace {

// sent: the request went out whole, so the daemon may have installed the archive's assets.
std::string LinkLostText(const std::string& archive, bool sent) {
    if (!sent) return "The archive " + archive + " was not installed: " + kLinkLost;
    return "The connection to the asset database was lost before the daemon answered the "
           "install of the archive " +
           archive + ": its assets may or may not be installed; \"status\" of each tells.";
}

} // namespace

int CommandInstallCDP(CommandContext& context) {
    const Kiv::File::Path path = AbsoluteArgumentPath(context.Element(2));
    bool complete = false;
    bool answered = false;
    const int32_t errorsBefore = context.log.ErrorCount();
    const uint64_t unanswered = KAVClient::UnansweredRequests();
    const uint32_t installed = KAVClient::InstallArchiveFile(
        Kiv::String(path.View()), kInstallCommitted, &context.log, complete, nullptr, &answered);
    if (!answered) {
        const bool sent = KAVClient::UnansweredRequests() != unanswered;
        AddLinkLostError(context.log, KUID(), LinkLostText(std::string(path.View()), sent).c_str());
        return -1;
    }
    if (installed != 0 && complete) return 0;
    if (context.log.ErrorCount() == errorsBefore) {
        const std::string text =
            "Not every asset of the archive " + std::string(path.View()) + " was installed.";
        AddError(context.log, text.c_str());
    }
    AddReadCause(context.log, path.c_str());
    return -1;
}

} // namespace KodrinUtil
