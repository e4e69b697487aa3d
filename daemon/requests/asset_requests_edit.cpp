// Answers that open assets and change their folders: open (30) hands out a handle, and for
// edit copies the folder into "editing"; close (31) forgets the handle; open, create and
// details (32) give the asset's folder (its edit copy while it is open for editing);
// revert (33), commit (34), create (35) and delete (36) move the folders through the asset
// table. A handle the daemon did not give out is answered like a failure (all-ones handle,
// false, empty texts). Every refusal and failure is explained by an error entry about the
// asset in the request's log note: the client prints it.
#include <algorithm>
#include <filesystem>

#include "daemon/requests/asset_requests_answers.h"

namespace {

constexpr const char* kUnknownHandleText = "The asset handle is not open.";

void WriteNoLocation(TStream& out) {
    out.WritePString(Kiv::PString());
    out.WriteString(Kiv::String());
}

// The folder of an open asset: its edit copy while it is open for editing, whoever opened
// the handle and how, so that validate reads what the creator is editing; else its
// installed folder.
void WriteLocationOf(AssetRequests& assets, TStream& out, const KUID& kuid) {
    const std::optional<AssetRecord> record = assets.Table().Find(kuid);
    if (!record) {
        WriteNoLocation(out);
        return;
    }
    WriteAssetLocation(assets, out, *record, true);
}

// Whether the change succeeded; an error entry about the asset when it did not, and a
// warning entry for each folder step the change, or one before it, could not finish, under
// the asset that step concerns.
bool Explained(AssetCall& call, const KUID& kuid, bool done, const std::string& why,
               const AssetWarnings& warnings = {}) {
    for (const AssetWarning& warning : warnings)
        call.Log().Add(ResultsLogKind::Warning, warning.kuid, warning.text);
    if (!done) call.Log().Error(kuid, why);
    return done;
}

// The handle of an asset whose opening (or creation) told the warnings.
OpenAsset Opened(const KUID& kuid, const AssetWarnings& warnings) {
    OpenAsset opened{kuid, {}};
    for (const AssetWarning& warning : warnings)
        opened.told.push_back(warning.text);
    return opened;
}

// The warnings of a change through the handle that its opening did not tell.
AssetWarnings NotTold(const OpenAsset& open, AssetWarnings warnings) {
    const auto told = [&open](const AssetWarning& warning) {
        return std::find(open.told.begin(), open.told.end(), warning.text) != open.told.end();
    };
    warnings.erase(std::remove_if(warnings.begin(), warnings.end(), told), warnings.end());
    return warnings;
}

std::optional<OpenAsset> HandleOf(AssetRequests& assets, AssetCall& call, int64_t& handle) {
    call.In().ReadInt64(handle, kNoHandle);
    if (call.Short()) return std::nullopt;
    return assets.Handle(handle);
}

} // namespace

void AnswerOpenAsset(AssetRequests& assets, AssetCall& call) {
    const KUID kuid = KUID::ReadBinary(call.In());
    bool forEdit = false;
    call.In().ReadBool(forEdit, false);
    const std::optional<AssetRecord> record =
        call.Short() ? std::nullopt : assets.Table().Find(kuid);
    std::string why = kUnknownAssetText;
    AssetWarnings warnings;
    const bool usable = record && (!forEdit || assets.Table().OpenForEdit(kuid, &why, &warnings));
    Explained(call, kuid, true, {}, warnings);
    const int64_t handle = usable ? assets.OpenHandle(Opened(kuid, warnings)) : kNoHandle;
    call.Out().WriteInt64(handle);
    if (handle == kNoHandle) {
        if (usable) why = "Too many assets are open.";
        if (!call.Short()) call.Log().Error(kuid, why);
        WriteNoLocation(call.Out());
        return;
    }
    WriteLocationOf(assets, call.Out(), kuid);
}

void AnswerCloseHandle(AssetRequests& assets, AssetCall& call) {
    int64_t handle = kNoHandle;
    if (HandleOf(assets, call, handle)) assets.CloseHandle(handle);
}

void AnswerFetchDetails(AssetRequests& assets, AssetCall& call) {
    int64_t handle = kNoHandle;
    const std::optional<OpenAsset> open = HandleOf(assets, call, handle);
    if (!open) {
        WriteNoLocation(call.Out());
        return;
    }
    WriteLocationOf(assets, call.Out(), open->kuid);
}

namespace {

// The asset of the handle a request starts with; none, with an error entry, when the
// handle is not one the daemon gave out.
std::optional<OpenAsset> OpenAssetOf(AssetRequests& assets, AssetCall& call) {
    int64_t handle = kNoHandle;
    const std::optional<OpenAsset> open = HandleOf(assets, call, handle);
    if (!open) call.Log().Error(KUID::Null(), kUnknownHandleText);
    return open;
}

} // namespace

void AnswerRevertAsset(AssetRequests& assets, AssetCall& call) {
    const std::optional<OpenAsset> open = OpenAssetOf(assets, call);
    std::string why;
    AssetWarnings warnings;
    const bool reverted = open && assets.Table().Revert(open->kuid, &why, &warnings);
    call.Out().WriteBool(open &&
                         Explained(call, open->kuid, reverted, why, NotTold(*open, warnings)));
}

void AnswerCommitAsset(AssetRequests& assets, AssetCall& call) {
    const std::optional<OpenAsset> open = OpenAssetOf(assets, call);
    int32_t flags = 0;
    call.In().ReadInt32(flags, 0);
    std::string why;
    AssetWarnings warnings;
    const bool done = open && assets.Table().Commit(open->kuid, &why, &warnings);
    const bool committed = open && Explained(call, open->kuid, done, why, NotTold(*open, warnings));
    if (committed) {
        for (const std::string& warning : UnreadableDependencies(assets.Table().Config(open->kuid)))
            call.Log().Add(ResultsLogKind::Warning, open->kuid, warning);
    }
    call.Out().WriteBool(committed);
    call.Out().WriteBool(false);
}

void AnswerCreateAsset(AssetRequests& assets, AssetCall& call) {
    const KUID asked = KUID::ReadBinary(call.In());
    bool flag = false;
    call.In().ReadBool(flag, false);
    Kiv::String name;
    call.In().ReadString(name);
    std::string why;
    AssetWarnings warnings;
    const KUID kuid = call.Short()
                          ? KUID::Null()
                          : assets.Table().Create(asked, std::string(name.View()), &why, &warnings);
    Explained(call, kuid.IsNull() ? asked : kuid, true, {}, warnings);
    const int64_t handle = kuid.IsNull() ? kNoHandle : assets.OpenHandle(Opened(kuid, warnings));
    call.Out().WriteInt64(handle);
    if (handle == kNoHandle) {
        if (!call.Short())
            call.Log().Error(kuid.IsNull() ? asked : kuid,
                             kuid.IsNull() ? why : "Too many assets are open.");
        KUID::Null().WriteBinary(call.Out());
        WriteNoLocation(call.Out());
        return;
    }
    kuid.WriteBinary(call.Out());
    WriteLocationOf(assets, call.Out(), kuid);
}

void AnswerDeleteAsset(AssetRequests& assets, AssetCall& call) {
    const KUID kuid = KUID::ReadBinary(call.In());
    bool flag = false;
    call.In().ReadBool(flag, false);
    if (call.Short()) {
        call.Out().WriteBool(false);
        return;
    }
    std::string why;
    std::filesystem::path keptEdits;
    AssetWarnings warnings;
    const bool deleted = assets.Table().Delete(kuid, &why, &keptEdits, &warnings);
    if (deleted && !keptEdits.empty()) {
        call.Log().Add(ResultsLogKind::Information, kuid,
                       "The asset's edits were kept in " + keptEdits.string() + ".");
    }
    call.Out().WriteBool(Explained(call, kuid, deleted, why, warnings));
}

// The stand-in checks no content: an asset whose folder is there is valid.
void AnswerValidateAsset(AssetRequests&, AssetCall& call) {
    Kiv::PString location;
    Kiv::String folder;
    call.In().ReadPString(location);
    call.In().ReadString(folder);
    std::error_code error;
    const bool present =
        !call.Short() && std::filesystem::is_directory(std::string(folder.View()), error);
    if (!present) {
        call.Log().Error(KUID::Null(),
                         "The asset's folder " + std::string(folder.View()) + " cannot be read.");
    }
    call.Out().WriteBool(present);
}
