// `installfromfpx`: the argument must be a KUID; the download service's install
// (install_from_fpx.h) then runs. The log shows what happened, and the command fails when
// the install logged an error, so a script never takes a failed download for success; an
// asset that is here already (nothing to do) is a success.
#include "client/commands/install_from_fpx.h"
#include "client/commands/road_commands.h"
#include "foundation/results/results_log.h"

namespace KodrinUtil {

int CommandInstallFromFPX(CommandContext& context) {
    const KUID kuid = context.ArgumentKUID();
    if (kuid.IsNull()) {
        AddError(context.log, "Missing AssetID parameter.");
        return -1;
    }
    const int32_t errorsBefore = context.log.ErrorCount();
    InstallFromFPX(kuid, &context.log);
    return context.log.ErrorCount() > errorsBefore ? -1 : 0;
}

} // namespace KodrinUtil
