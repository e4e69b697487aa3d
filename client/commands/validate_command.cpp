// `validate`: the daemon validates an asset opened without editing and streams its
// findings into the command's log. The asset is the log's context while the request runs,
// so every entry that arrives or is added without an asset meanwhile names it. Whatever
// the validation found, the command succeeds; an asset that was not validated is a
// failure: a link to the daemon lost before the answer came (which says so here), or an
// answer without a result (no command host took the job or it ended first; the daemon's
// own line says so).
#include <string>

#include "client/commands/asset_commands.h"
#include "client/commands/install_commands.h"
#include "foundation/results/kodrin_property.h"
#include "foundation/results/results_log.h"
#include "link/kav/kav_client.h"

namespace KodrinUtil {

namespace {

// False when the asset was not validated.
bool ValidateWithContext(const KUID& kuid, const Kiv::PString& location,
                         const Kiv::File::Path& path, ResultsLog& log) {
    auto* asset = new KodrinPropertyAssetID(Kiv::PString("AssetID"), kuid);
    log.PushContext(asset);
    asset->Release();
    bool notValidated = false;
    const bool answered =
        KAVClient::ValidateAsset(location, path, &log, &notValidated) || KAVClient::IsConnected();
    log.PopContext();
    if (!answered)
        AddLinkLostError(log, kuid,
                         (std::string("The asset was not validated: ") + kLinkLost).c_str());
    return answered && !notValidated;
}

} // namespace

bool ValidateAsset(const KUID& kuid, ResultsLog& log) {
    KAVAssetHandle handle = KAVClient::OpenAsset(kuid, false, &log);
    Kiv::PString location;
    Kiv::File::Path path;
    if (!handle.IsValid() || !handle.FetchDetails(location, path)) return false;
    return ValidateWithContext(kuid, location, path, log);
}

int CommandValidate(CommandContext& context) {
    return ValidateAsset(context.ArgumentKUID(), context.log) ? 0 : -1;
}

} // namespace KodrinUtil
