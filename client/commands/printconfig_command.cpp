// `printconfig`: an asset's config soup in its text form between a start and an end line.
#include <string>

#include "client/commands/asset_commands.h"
#include "foundation/console/console.h"
#include "foundation/results/results_log.h"
#include "link/kav/kav_client.h"

namespace KodrinUtil {

namespace {

void WriteDumpLine(const char* what, const KUID& kuid) {
    std::string line = what;
    line += kuid.ToTag().View();
    line += " dump";
    WriteConsoleText(line);
}

} // namespace

int CommandPrintConfig(CommandContext& context) {
    const KUID kuid = context.ArgumentKUID();
    const uint64_t lost = KAVClient::LostRequests();
    const int32_t errorsBefore = context.log.ErrorCount();
    const ACSChunkRef soup = KAVClient::GetAssetConfig(kuid, 0, &context.log);
    if (soup.IsNull()) {
        // A request lost to the link is said by the dispatcher, and the daemon's own reason,
        // when it gave one, is the cause.
        if (KAVClient::LostRequests() == lost && context.log.ErrorCount() == errorsBefore) {
            AddAssetError(context.log, kuid, "Asset is not local.");
        }
        return -1;
    }
    WriteDumpLine("+ Start of ", kuid);
    soup.Print();
    WriteDumpLine("+ End of ", kuid);
    return 0;
}

} // namespace KodrinUtil
