// `listbuilds`: the daemon's list of installed builds (one number a line) into a file, which
// is written as every file the user names (foundation/files/user_file.h): a link is
// followed, a FIFO with a reader is written to, a FIFO without one, a read-only file or a
// folder is refused, and an old file is replaced only by the whole new list. The file is
// opened before the daemon is asked, so a path that cannot be written fails at once and
// asks nothing: "Failed to open output file.", with the path and the cause on the line
// after it (command_context.h, AddCause); a write that fails after that says "Failed to
// write output file." the same way. A list the lost link cut short replaces nothing.
#include <string>

#include "client/commands/asset_commands.h"
#include "engine/path_policy.h"
#include "foundation/files/user_file.h"
#include "foundation/results/results_log.h"
#include "link/kav/kav_client.h"

namespace KodrinUtil {

int CommandListBuilds(CommandContext& context) {
    UserFileWriter file;
    std::string error;
    const std::string path = Kiv::PathPolicy::Resolve(context.Element(2));
    if (!file.Open(path, UserFileWriter::Mode::kReplace, {}, error)) {
        AddError(context.log, "Failed to open output file.");
        AddCause(context.log, error.c_str());
        return -1;
    }
    const uint64_t lost = KAVClient::LostRequests();
    const Kiv::PString builds = KAVClient::ListInstalledBuilds();
    if (KAVClient::LostRequests() != lost) return -1;
    if (!file.Finish(std::string(builds.View()) + "\r\n", error)) {
        AddError(context.log, "Failed to write output file.");
        AddCause(context.log, error.c_str());
        return -1;
    }
    return 0;
}

} // namespace KodrinUtil
