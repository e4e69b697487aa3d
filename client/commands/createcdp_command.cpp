// `createcdp`: a CDP archive of local assets, named on the command line as typed (the KUIDs
// parsed leniently). Every asset must reach the archive: one the daemon could not hand
// over stops the command, and no archive is written. The daemon's note names the asset and
// says why (a folder nested too deep, a file it cannot read); without one, the archive's
// refusal of the entry (which then carries no "kuid") stands in. Only the refusal of a KUID
// given twice is ignored, since the archive already holds that asset. A request the link
// lost stops the command with that cause alone, against the asset. The archive replaces an
// old file only once it is complete; a failed write keeps the old file and says why in the
// log: the archive's own line, then the path and the system's reason on the next. It is
// never a file of the folders the daemon read the assets from, nor one the asset database
// keeps for itself (foundation/files/user_file.h).
#include "client/commands/asset_commands.h"
#include "engine/path_policy.h"
#include "foundation/cdp/cdp_archive.h"
#include "foundation/results/results_log.h"
#include "link/kav/kav_client.h"

namespace KodrinUtil {

namespace {

constexpr int32_t kArchiveEntryMode = 3;
// Request 29's value that asks for the asset's folder.
constexpr int32_t kAssetFolder = 0;

bool IsInstalledLocally(const KUID& kuid) {
    KAVAssetInfo info;
    return KAVClient::GetAssetInfo(kuid, info, kAssetDetailAll) &&
           (info.flags1 & KAVAssetFlags::kInstalledLocally) != 0;
}

void SayLinkLost(const KUID& kuid, ResultsLog& log) {
    AddLinkLostError(log, kuid,
                     "The connection to the asset database was lost before the asset was "
                     "archived; no archive was written.");
}

// Adds the asset to the archive and the folder the daemon read it from to read.
bool AddArchivedAsset(CDPArchive& archive, const char* text, UserFileInputs& read,
                      ResultsLog& log) {
    const KUID kuid = KUID::Parse(text, false);
    if (kuid.IsNull()) {
        AddError(log, "Invalid AssetID.");
        return false;
    }
    const uint64_t lost = KAVClient::LostRequests();
    if (!IsInstalledLocally(kuid)) {
        if (KAVClient::LostRequests() == lost) {
            AddAssetError(log, kuid, "Asset is not local.");
        } else {
            SayLinkLost(kuid, log);
        }
        return false;
    }
    const int32_t errorsBefore = log.ErrorCount();
    const CDPAsset entry = KAVClient::GetArchivedAsset(kuid, &log, kArchiveEntryMode);
    const std::filesystem::path folder = ArchivedAssetFolder(kuid);
    if (KAVClient::LostRequests() != lost) {
        SayLinkLost(kuid, log);
        return false;
    }
    if (!folder.empty()) read.push_back(folder);
    const KUID held = entry.GetKUID();
    if (!held.IsNull() && archive.FindAsset(held) >= 0) return true;
    const Kiv::PString error = archive.AddAsset(entry.GetConfig());
    if (error.IsEmpty()) return true;
    // The daemon's note has said why it handed over no entry; the archive's refusal of an
    // entry without a KUID would blame the asset's KUID instead.
    if (log.ErrorCount() == errorsBefore) AddAssetError(log, kuid, error.c_str());
    return false;
}

} // namespace

std::filesystem::path ArchivedAssetFolder(const KUID& kuid) {
    Kiv::PString location;
    Kiv::File::Path folder;
    KAVClient::LocateAssetFile(kuid, kAssetFolder, location, folder);
    if (folder.IsEmpty()) return {};
    return Kiv::PathPolicy::Resolve(folder.View());
}

int CommandCreateCDP(CommandContext& context) {
    const Kiv::File::Path output(context.Element(2));
    if (!output.IsExt("cdp")) {
        AddError(context.log, "The output filename must have a .cdp extension.");
        return -1;
    }
    CDPArchive archive;
    UserFileInputs read;
    for (int i = 3; i < context.argc; ++i)
        if (!AddArchivedAsset(archive, context.Element(i), read, context.log)) return -1;
    // An archive without assets gets its tables here; adding an asset builds them.
    archive.RebuildTables();
    const Kiv::PString error = archive.Save(output.c_str(), read);
    if (error.IsEmpty()) return 0;
    AddErrorWithCause(context.log, error.c_str());
    return -1;
}

} // namespace KodrinUtil
