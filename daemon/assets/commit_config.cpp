// The checks of an edit copy before a commit (commit_config.h), in the order a user meets
// them: the folder itself and what it may hold, its config, then its files made its own.
#include "daemon/assets/commit_config.h"

#include "daemon/assets/edit_copy_files.h"
#include "daemon/assets/folder_config.h"
#include "daemon/folders/asset_folder_rule.h"
#include "engine/file.h"
#include "foundation/soup/asset_config_file.h"

namespace fs = std::filesystem;

namespace {

// Why the config read from file cannot be committed as kuid's; empty when it can.
std::string Refusal(const ACSChunkRef& config, const fs::path& file, const KUID& kuid) {
    const Kiv::PString kuidTag("kuid");
    if (config.HasTag(kuidTag)) {
        const KUID named = config.GetNamedTagAsKUID(kuidTag, KUID::Null());
        if (named == kuid) return {};
        return named.IsNull() ? file.string() + " holds a kuid tag that is not a KUID"
                              : file.string() + " names " + std::string(named.ToTag().View()) +
                                    ", not the asset being committed";
    }
    if (!config.HasTag(Kiv::PString("kind")))
        return file.string() + " names neither the asset's KUID nor its kind";
    return {};
}

std::string EditCopyShown(const fs::path& editCopy) {
    return "its edit copy " + editCopy.string();
}

// A config.txt left beside the edit copy's config.chump: the daemon's own stub goes, any
// other is refused. Empty when the edit copy is left with one config.
std::string SettleTextBesideBinary(const fs::path& editCopy, const KUID& kuid,
                                   const std::string& name) {
    const fs::path text = editCopy / kAssetConfigText;
    if (!Kiv::File::Exists(text.c_str()).IsOk()) return {};
    if (!IsStubConfigFile(text, kuid, name)) return BothConfigsRefusal(EditCopyShown(editCopy));
    if (Kiv::File::Unlink(text.c_str()).IsOk()) return {};
    return "the stub " + text.string() + " written when the asset was made cannot be removed";
}

} // namespace

ACSChunkRef ReadCommitConfig(const fs::path& editCopy, const KUID& kuid, const std::string& name,
                             std::string& why) {
    why = FolderItselfRefusal(editCopy, EditCopyShown(editCopy));
    if (why.empty()) why = ForeignEntryRefusal(editCopy, EditCopyShown(editCopy));
    if (!why.empty()) return ACSChunkRef();
    fs::path file;
    ACSChunkRef config = LoadFolderConfig(editCopy, &file);
    if (file.empty()) {
        why = "its edit copy " + editCopy.string() + " holds neither " + kAssetConfigBinary +
              " nor " + kAssetConfigText;
        return ACSChunkRef();
    }
    if (config.IsNull() || config.CountTags() == 0) {
        why = file.string() + " holds no readable config (" + FolderConfigRule() + ")";
        return ACSChunkRef();
    }
    why = Refusal(config, file, kuid);
    if (why.empty()) why = OwnEditCopyFiles(editCopy, EditCopyShown(editCopy));
    if (why.empty() && file.filename() == kAssetConfigBinary)
        why = SettleTextBesideBinary(editCopy, kuid, name);
    if (!why.empty()) return ACSChunkRef();
    return config;
}
