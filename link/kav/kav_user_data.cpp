// The folder, database, migration and location lists are tables read by one loop each.
// Paths keep the case they were given in; whether one lies below another is decided
// ignoring ASCII case, as location names are.
// The user-data folder doubles as the folder of temporary names, so the write check
// proves that UserData itself takes new files.
#include "link/kav/kav_user_data.h"

#include <array>
#include <string>

#include "engine/ascii.h"
#include "engine/file.h"
#include "engine/path_policy.h"
#include "foundation/console/fatal_error.h"
#include "foundation/console/log_message.h"
#include "foundation/files/database_files.h"
#include "foundation/files/file_paths.h"
#include "foundation/files/temporary_file.h"
#include "link/kav/kav_upward_seams.h"

namespace {

// The installation folder holds UserData, builtin and bin\kavdaemon; UserData holds cache and
// assets.tdx.
constexpr const char* kUserDataName = "UserData";
constexpr const char* kBuiltinName = "builtin";
constexpr const char* kCacheName = "cache";
constexpr const char* kBinName = "bin";
constexpr const char* kDaemonProgramName = "kavdaemon";
constexpr const char* kDatabaseName = "assets.tdx";

// Location names whose folders are in UserData.
constexpr const char* kUserDataLocations[] = {"local",   "original", "trash",
                                              "editing", "cache",    "settings"};

// The content databases, opened in this order, each at its location's base folder.
constexpr std::array<const char*, 7> kDatabaseLocations = {"data",    "local", "original", "trash",
                                                           "editing", "cache", "settings"};

// Folders made by CreateFolders, in this order, relative to the installation folder.
constexpr const char* kCreatedFolders[] = {"UserData\\cache",
                                           "UserData\\trash",
                                           "UserData\\cache\\bookmarks",
                                           "UserData\\cache\\libraries",
                                           "UserData\\cache\\sessions",
                                           "UserData\\cache\\water",
                                           "UserData\\local",
                                           "UserData\\original",
                                           "UserData\\editing",
                                           "UserData\\settings"};

// Items that older versions kept in the installation folder, moved into UserData in order.
constexpr const char* kMigratedItems[] = {"original", "local",    "editing",     "cache",
                                          "trash",    "settings", "screenshots", "assets.tdx"};

// Engine locations: name and its folder below the installation folder.
struct Substitution {
    const char* name;
    const char* folder;
};
// CreateFolders registers each name with its folder through Subst; ReleaseDatabases calls Subst
// with the name alone to drop it.
constexpr Substitution kSubstitutions[] = {{"scripts", "scripts/"}, {"libraries", "libraries/"}};

// Both folders stay empty until SetInstallPath; databases[i] belongs to kDatabaseLocations[i] and
// is null until CreateFolders opens it, and again after ReleaseDatabases.
struct UserDataState {
    Kiv::File::Path installFolder;
    Kiv::File::Path userDataFolder;
    std::array<Kiv::ResourceDatabase*, kDatabaseLocations.size()> databases{};
};

// Allocated on first use and never deleted, so it stays valid for calls made while static objects
// are being destroyed.
UserDataState& State() {
    static auto* state = new UserDataState;
    return *state;
}

// An unset folder gives an empty path rather than the bare name, which keeps every getter built on
// it empty, even the two nested calls of GetDaemonPath.
Kiv::File::Path Below(const Kiv::File::Path& folder, const char* name) {
    if (folder.IsEmpty()) return {};
    Kiv::File::Path path = folder;
    path.AddPath(name);
    return path;
}

// Compares by PString equality against kUserDataLocations only; any other name, such as "data",
// resolves against the installation folder.
bool IsUserDataLocation(const Kiv::PString& location) {
    for (const char* name : kUserDataLocations) {
        if (location == Kiv::PString(name)) return true;
    }
    return false;
}

Kiv::File::Path BaseFolderOf(const Kiv::PString& location) {
    return IsUserDataLocation(location) ? State().userDataFolder : State().installFolder;
}

// Takes the first component of relative off as a location named prefix + that component.
void SplitAt(Kiv::File::Path relative, const char* prefix, Kiv::PString& location,
             Kiv::File::Path& path) {
    // The first component comes out of relative and the rest becomes the path: "cache\sessions\a"
    // with prefix "" gives location "cache" and path "sessions\a", with "builtin\" the location
    // "builtin\cache".
    Kiv::String first;
    relative.ExtractFirstPath(first);
    // Lower-cased, so a folder written as "Cache" still names "cache".
    location = Kiv::PString(std::string(prefix) + std::string(first.View())).ToLower();
    path = std::move(relative);
}

// The path relative to folder when it is strictly below it, else empty.
Kiv::File::Path StrictlyBelow(const Kiv::File::Path& folder, const Kiv::File::Path& path) {
    // relative stays empty both when path is folder itself and when it is not below it, so empty
    // means not strictly below.
    Kiv::File::Path relative;
    KAVUserData::MakeRelativePath(folder, path, relative);
    return relative;
}

} // namespace

bool KAVUserData::SetInstallPath(const Kiv::File::Path& path) {
    // FatalError ends the process, so nothing below runs for an empty path.
    if (path.IsEmpty()) FatalError("Unable to determine application installation path.");
    UserDataState& state = State();
    state.installFolder = path;
    CanonicalisePath(state.installFolder);
    state.userDataFolder = Below(state.installFolder, kUserDataName);
    // A folder that cannot be made is one the write test below cannot write into.
    static_cast<void>(Kiv::File::Md(state.userDataFolder.c_str()));
    // Must come before CanWriteFolder, whose temporary file is named in this folder.
    SetTemporaryFolder(state.userDataFolder);
    SetAssetDatabaseFolder(Kiv::PathPolicy::Resolve(state.userDataFolder.View()));
    // Older content is moved in only once UserData has proved writable.
    if (CanWriteFolder()) {
        MigrateFolders();
        return true;
    }
    // Empties both folders and the temporary and asset database folders before the process ends.
    Clear();
    FatalError("Unable to acquire write access to UserData folder.");
}

void KAVUserData::CreateFolders() {
    UserDataState& state = State();
    if (state.installFolder.IsEmpty()) return;
    // UserData\cache is made before the folders inside it; a failed Md is only logged and the loop
    // goes on.
    for (const char* folder : kCreatedFolders) {
        const Kiv::File::Path path = Below(state.installFolder, folder);
        const Kiv::File::Result made = Kiv::File::Md(path.c_str());
        if (!made)
            LogMessage("KAVUserData::CreateFolders> cannot make %s: %s", path.c_str(), made.Text());
    }
    if (KAVContentDatabaseSeam* opener = KAVUpwardSeams::ContentDatabases()) {
        for (size_t i = 0; i < kDatabaseLocations.size(); ++i) {
            const Kiv::PString location(kDatabaseLocations[i]);
            // Opened at the location's base folder, not the location folder: "data" at the
            // installation folder, "local" at UserData.
            state.databases[i] = opener->Open(location, BaseFolderOf(location).c_str());
        }
    }
    for (const Substitution& substitution : kSubstitutions) {
        Kiv::File::Subst(substitution.name,
                         Below(state.installFolder, substitution.folder).c_str());
    }
}

void KAVUserData::ReleaseDatabases() {
    KAVContentDatabaseSeam* opener = KAVUpwardSeams::ContentDatabases();
    // Each entry is nulled even without a seam, so no released database stays referenced.
    for (Kiv::ResourceDatabase*& database : State().databases) {
        if (opener != nullptr) opener->Release(database);
        database = nullptr;
    }
    for (const Substitution& substitution : kSubstitutions)
        Kiv::File::Subst(substitution.name);
}

void KAVUserData::Clear() {
    State().installFolder = Kiv::File::Path();
    State().userDataFolder = Kiv::File::Path();
    SetTemporaryFolder(Kiv::File::Path());
    SetAssetDatabaseFolder({});
}

Kiv::File::Path KAVUserData::GetInstallFolder() {
    return State().installFolder;
}

Kiv::File::Path KAVUserData::GetUserDataFolder() {
    return State().userDataFolder;
}

Kiv::File::Path KAVUserData::GetBuiltinFolder() {
    return Below(State().installFolder, kBuiltinName);
}

Kiv::File::Path KAVUserData::GetCacheFolder() {
    return Below(State().userDataFolder, kCacheName);
}

Kiv::File::Path KAVUserData::GetDatabasePath() {
    return Below(State().userDataFolder, kDatabaseName);
}

Kiv::File::Path KAVUserData::GetDaemonPath() {
    return Below(Below(State().installFolder, kBinName), kDaemonProgramName);
}

Kiv::File::Path KAVUserData::GetLocationFolder(const Kiv::PString& location) {
    // UserData is derived from the installation folder, so this one check covers both; "trash"
    // gives <install>\UserData\trash, "data" gives <install>\data.
    if (State().installFolder.IsEmpty()) return {};
    Kiv::File::Path folder = BaseFolderOf(location);
    folder.AddPath(location.c_str());
    return folder;
}

bool KAVUserData::MakeRelativePath(const Kiv::File::Path& base, const Kiv::File::Path& full,
                                   Kiv::File::Path& out) {
    if (base.IsEmpty() || full.IsEmpty()) {
        out = Kiv::File::Path();
        return false;
    }
    // Copies are canonicalised so the inputs stay as given; the prefix is then compared ignoring
    // ASCII case.
    Kiv::File::Path folder = base;
    Kiv::File::Path path = full;
    CanonicalisePath(folder);
    CanonicalisePath(path);
    const std::string_view above = folder.View();
    const std::string_view whole = path.View();
    // On this mismatch out keeps whatever the caller passed; from here on it is cleared first.
    if (!Kiv::Ascii::EqualsIgnoreCase(whole.substr(0, above.size()), above)) return false;
    out = Kiv::File::Path();
    if (whole.size() == above.size()) return true;
    // The next character must be a separator, so a folder UserData2 is not taken as below
    // UserData.
    if (whole[above.size()] != '\\') return false;
    // The relative part is left in folder by MakeRelativeTo, which is why folder is moved into
    // out.
    if (!folder.MakeRelativeTo(path.c_str())) return false;
    out = std::move(folder);
    return true;
}

bool KAVUserData::MakeUserDataRelative(Kiv::File::Path& path) {
    Kiv::File::Path relative;
    if (!MakeRelativePath(State().userDataFolder, path, relative)) return false;
    path = std::move(relative);
    return true;
}

bool KAVUserData::SplitAssetPath(Kiv::PString& location, Kiv::File::Path& path) {
    const UserDataState& state = State();
    if (state.installFolder.IsEmpty()) {
        location = Kiv::PString();
        path = Kiv::File::Path();
        return false;
    }
    // A given location answers true at once, even for an absolute path.
    if (!location.IsEmpty()) return true;
    // UserData is tried first; with installation C:\Kiv, C:\Kiv\UserData\local\a.txt becomes
    // location "local" and path "a.txt", and C:\Kiv\builtin\fonts\x below becomes "builtin\fonts"
    // and "x".
    Kiv::File::Path relative = StrictlyBelow(state.userDataFolder, path);
    if (!relative.IsEmpty()) {
        SplitAt(std::move(relative), "", location, path);
        return true;
    }
    relative = StrictlyBelow(GetBuiltinFolder(), path);
    if (!relative.IsEmpty()) {
        SplitAt(std::move(relative), "builtin\\", location, path);
        return true;
    }
    // Here the whole folder is the location: C:\Kiv\data\x gives "data" and "x". A path equal to
    // any folder tried matches nothing.
    for (const char* name : {"base", "data"}) {
        relative = StrictlyBelow(GetLocationFolder(Kiv::PString(name)), path);
        if (!relative.IsEmpty()) {
            location = Kiv::PString(name);
            path = std::move(relative);
            return true;
        }
    }
    location = Kiv::PString();
    path = Kiv::File::Path();
    return false;
}

bool KAVUserData::CanWriteFolder() {
    Kiv::File::Path name;
    // The name is made in the temporary folder, which SetInstallPath points at UserData.
    if (!CreateTemporaryFilePath(name, Kiv::PString())) return false;
    Kiv::File file;
    const bool opened =
        file.Open(name.c_str(), Kiv::File::kOpenCreate | Kiv::File::kOpenWrite).IsOk();
    // Close and Unlink run even when Open failed; the answer needs both the open and the removal
    // to succeed.
    file.Close();
    const bool deleted = Kiv::File::Unlink(name.c_str()).IsOk();
    return opened && deleted;
}

void KAVUserData::MigrateFolders() {
    // Each result is ignored, so one item that stays put does not stop the rest.
    for (const char* item : kMigratedItems)
        MoveFromInstallFolder(item);
}

bool KAVUserData::MoveFromInstallFolder(const char* name) {
    const UserDataState& state = State();
    // A null or empty name, or an unset installation folder, answers false without touching the
    // file system.
    if (!name || !*name || state.installFolder.IsEmpty()) return false;
    return Kiv::File::Rename(Below(state.installFolder, name).c_str(),
                             Below(state.userDataFolder, name).c_str())
        .IsOk();
}
