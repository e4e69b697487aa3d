// Request 39: one asset folder given by path. The folder's config names the asset; the
// folder is copied into a staging folder and settled. A folder that breaks the rule of what
// an asset folder may hold (daemon/folders/asset_folder_rule.h: a link, a special file, a creator's
// config.txt beside the config.chump) is refused with the words a commit uses, and so is
// one that holds the asset database's own folders, or lies inside them: copying it would
// copy the staging folder into itself.
#include <algorithm>
#include <filesystem>

#include "daemon/assets/asset_install.h"
#include "daemon/assets/folder_config.h"
#include "daemon/folders/asset_folder_rule.h"
#include "daemon/folders/file_system.h"
#include "daemon/wire/asset_call.h"
#include "engine/path_policy.h"
#include "foundation/files/read_failure.h"
#include "foundation/soup/asset_config_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kInstalledConfig = kAssetConfigText;

struct FolderConfig {
    ACSChunkRef soup;
    fs::path file;
    bool copyAsIs = false;          // a plain text config, not a link: copied byte for byte
    std::vector<std::string> names; // the config files present, left out of the copy
};

bool IsWithin(const fs::path& inner, const fs::path& outer) {
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first ==
           outer.end();
}

bool Overlaps(const fs::path& source, const fs::path& userData) {
    std::error_code error;
    const fs::path a = fs::canonical(source, error);
    if (error) return true;
    const fs::path b = fs::weakly_canonical(userData, error);
    if (error) return true;
    return IsWithin(a, b) || IsWithin(b, a);
}

// The names of the config files the folder holds, as they are written on disk: left out of
// the copy, whichever is the config.
std::vector<std::string> ConfigNamesIn(const fs::path& source) {
    std::vector<std::string> names;
    for (const char* name : {kAssetConfigBinary, kAssetConfigText}) {
        const fs::path path = Kiv::PathPolicy::Resolve((source / name).string());
        if (PathExists(path)) names.push_back(path.filename().string());
    }
    return names;
}

// Why the config did not load: with the system's reason when it does not open.
std::string ConfigFailure(const fs::path& file, SoupFileStatus status) {
    if (status == SoupFileStatus::UTF16) return kUTF16ConfigText;
    const std::string cause = WhyUnreadable(file.string());
    return cause.empty() ? "cannot be read" : "cannot be read: " + cause;
}

// Finds and reads the folder's config by the one rule (daemon/assets/folder_config.h): the file
// chosen must be a plain file that reads as a soup with a "kuid".
bool ReadFolderConfig(const fs::path& source, const std::string& shown, FolderConfig& config,
                      KUID& kuid, InstallRun& run) {
    config.names = ConfigNamesIn(source);
    const Kiv::File::Path chosen = AssetConfigFile(Kiv::PString(), Kiv::File::Path(source.c_str()));
    if (chosen.IsEmpty()) {
        run.Error(KUID::Null(), "The folder " + shown + " holds no " + kAssetConfigText + " or " +
                                    kAssetConfigBinary + ".");
        return false;
    }
    config.file = Kiv::PathPolicy::Resolve(chosen.View());
    std::error_code error;
    const bool plain = fs::is_regular_file(fs::symlink_status(config.file, error));
    config.copyAsIs = plain && chosen.IsExt("txt");
    SoupFileStatus status = SoupFileStatus::NotOpened;
    if (!plain || !LoadAssetConfigFile(Kiv::PString(), chosen, config.soup, &status)) {
        run.Error(KUID::Null(), "The config " + config.file.string() + " " +
                                    ConfigFailure(config.file, status) + ".");
        return false;
    }
    kuid = config.soup.GetNamedTagAsKUID(Kiv::PString("kuid"), KUID::Null());
    if (kuid.IsNull()) {
        run.Error(KUID::Null(), "The config " + config.file.string() + " has no kuid.");
        return false;
    }
    return true;
}

// A config.txt beside the config.chump is left out of the copy when it is the stub the
// daemon writes for a created asset; any other may be the creator's work, which an install
// neither drops nor reads, so the folder is refused as a commit refuses it.
bool TextBesideBinaryMayGo(const fs::path& source, const std::string& shown,
                           const FolderConfig& config, const KUID& kuid, InstallRun& run) {
    if (config.names.size() < 2) return true;
    AssetRecord named;
    ReadAssetConfig(config.soup, named);
    if (IsStubConfigFile(source / config.names.back(), kuid, named.name)) return true;
    run.Error(KUID::Null(), BothConfigsRefusal("The folder " + shown) + ".");
    return false;
}

bool WriteStagedConfig(const FolderConfig& config, const fs::path& folder, const KUID& kuid,
                       InstallRun& run) {
    const fs::path target = folder / kInstalledConfig;
    std::error_code error;
    const bool written = config.copyAsIs ? fs::copy_file(config.file, target, error)
                                         : config.soup.SaveToFile("", target.c_str(), "txt");
    if (!written) run.Error(kuid, "Cannot write " + target.string() + ".");
    return written;
}

} // namespace

void AssetInstaller::InstallFolder(const DaemonRequest& request, DaemonResponse& response) {
    AssetCall call(request);
    Kiv::String folder;
    int32_t mode = 0;
    bool hasHandler = false;
    call.In().ReadString(folder);
    call.In().ReadInt32(mode, 0);
    call.In().ReadBool(hasHandler, false);
    InstallRun run(request, hasHandler);
    KUID kuid = KUID::Null();
    bool installed = false;
    StagedAsset staged;
    if (call.Short()) {
        run.Error(KUID::Null(), "The install request is incomplete.");
    } else if (stopping_.load()) {
        run.Error(KUID::Null(), std::string(kClosingText) + " " + std::string(folder.View()) +
                                    " was not installed.");
    } else if (StageFolder(Kiv::PathPolicy::Resolve(folder.View()), std::string(folder.View()),
                           staged, run)) {
        const KUID staging = staged.kuid;
        const Outcome outcome = Settle(std::move(staged), run);
        if (outcome != Outcome::kFailed) kuid = staging;
        installed = outcome == Outcome::kInstalled;
    }
    Book(run);
    run.MoveNotesTo(response);
    kuid.WriteBinary(call.Out());
    call.Out().WriteBool(installed);
    response.reply = call.Reply();
}

bool AssetInstaller::StageFolder(const fs::path& source, const std::string& shown,
                                 StagedAsset& staged, InstallRun& run) {
    std::error_code error;
    if (shown.empty() || !fs::is_directory(source, error)) {
        run.Error(KUID::Null(), "The folder " + shown + " cannot be read.");
        return false;
    }
    if (Overlaps(source, table_->UserData())) {
        run.Error(KUID::Null(),
                  "The folder " + shown + " overlaps the asset database's own folders.");
        return false;
    }
    const std::string refusal = ForeignEntryRefusal(source, "The folder " + shown);
    if (!refusal.empty()) {
        run.Error(KUID::Null(), refusal + ".");
        return false;
    }
    FolderConfig config;
    if (!ReadFolderConfig(source, shown, config, staged.kuid, run) ||
        !TextBesideBinaryMayGo(source, shown, config, staged.kuid, run))
        return false;
    staged.folder = staging_.NewFolder();
    if (staged.folder.empty()) {
        run.Error(staged.kuid, "Cannot make a staging folder.");
        return false;
    }
    if (CopyAssetTree(source, staged.folder, config.names, staged.kuid, run) &&
        WriteStagedConfig(config, staged.folder, staged.kuid, run)) {
        return true;
    }
    InstallStaging::Discard(staged.folder);
    return false;
}
