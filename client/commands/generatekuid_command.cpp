// `generatekuid`: a new KUID in the local user's range, printed in the three-number form
// whatever its version. The line is printed also when the daemon gave the null KUID; the
// cause follows it: the daemon's note saying why it made none (its store held by another
// program, say), else a line of our own. A link lost on the way is the dispatcher's to tell.
#include <cstdint>

#include "client/commands/asset_commands.h"
#include "foundation/console/console.h"
#include "foundation/results/results_log.h"
#include "link/kav/kav_client.h"

namespace KodrinUtil {

int CommandGenerateKUID(CommandContext& context) {
    const int32_t errors = context.log.ErrorCount();
    const uint64_t lost = KAVClient::LostRequests();
    const KUID kuid = KAVClient::GenerateKUID(&context.log);
    PrintConsoleText("<KUID2:%d:%u:%u>", kuid.userId, static_cast<uint32_t>(kuid.contentId),
                     static_cast<uint32_t>(kuid.version));
    if (!kuid.IsNull()) return 0;
    if (context.log.ErrorCount() == errors && KAVClient::LostRequests() == lost)
        AddError(context.log, "The asset database made no new KUID.");
    return -1;
}

} // namespace KodrinUtil
