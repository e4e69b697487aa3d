// The database's own folders and names are tables read by one loop each. A path whose folder
// does not exist holds nothing of the database: its write fails for that reason. The
// databases a path is asked about are the running one and every installation's UserData
// among the folders that hold the path, its links resolved. A second name is looked for
// only for a file that has more than one name: first among the files directly in each such
// database's folder, then below its own folders on the file's device, a walk that only a
// hard-linked file pays for.
#include "foundation/files/database_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/ascii.h"
#include "foundation/files/file_identity.h"
#include "foundation/ipc/database_lock.h"

namespace fs = std::filesystem;

namespace {

// The folders of UserData whose every file is the database's.
constexpr const char* kOwnFolders[] = {"local", "trash", "installing"};
// The beginnings of the names of the database's files directly in UserData (ASCII case
// ignored).
constexpr const char* kOwnNameBeginnings[] = {"kavtable.", "kavdaemon."};

struct DatabaseFolder {
    std::mutex mutex;
    fs::path folder;
};

DatabaseFolder& TheDatabaseFolder() {
    static auto* folder = new DatabaseFolder;
    return *folder;
}

fs::path GetAssetDatabaseFolder() {
    DatabaseFolder& database = TheDatabaseFolder();
    const std::lock_guard<std::mutex> lock(database.mutex);
    return database.folder;
}

// "<subject> a file the asset database in <folder> keeps for itself: nothing was written";
// what is "a file" or "a folder".
std::string Refusal(const std::string& subject, const char* what, const fs::path& database) {
    return subject + " " + what + " the asset database in " + database.string() +
           " keeps for itself: nothing was written";
}

bool IsOwnName(const std::string& name) {
    for (const char* beginning : kOwnNameBeginnings) {
        const std::string_view start(beginning);
        if (Kiv::Ascii::EqualsIgnoreCase(std::string_view(name).substr(0, start.size()), start))
            return true;
    }
    return false;
}

// Whether the folder is an installation's UserData: it holds the asset store beside the
// daemon's lock.
bool IsDatabaseFolder(const fs::path& folder) {
    struct stat status {};
    return ::lstat((folder / kAssetStoreName).c_str(), &status) == 0 &&
           ::lstat((folder / kDatabaseLockName).c_str(), &status) == 0;
}

// The databases whose own files a path in the folder may be: the running one, when set, and
// every installation's UserData that is the folder or holds it, links resolved, each once.
std::vector<fs::path> DatabasesAround(const fs::path& folder) {
    std::vector<fs::path> databases;
    std::vector<FileIdentity> seen;
    const fs::path running = GetAssetDatabaseFolder();
    if (!running.empty()) {
        databases.push_back(running);
        if (const std::optional<FileIdentity> identity = IdentityOf(running))
            seen.push_back(*identity);
    }
    std::error_code error;
    for (fs::path at = fs::canonical(folder, error); !error; at = at.parent_path()) {
        const std::optional<FileIdentity> identity = IdentityOf(at);
        if (identity && IsDatabaseFolder(at) &&
            std::find(seen.begin(), seen.end(), *identity) == seen.end()) {
            databases.push_back(at);
            seen.push_back(*identity);
        }
        if (at == at.parent_path()) break;
    }
    return databases;
}

// Whether a file whose holding folders are the chain, named name, is one of the database's
// own: directly in its folder under one of its names, or anywhere below its own folders.
bool IsOwnFile(const std::vector<FileIdentity>& holding, const std::string& name,
               const fs::path& database) {
    if (IsInChain({holding.front()}, database) && IsOwnName(name)) return true;
    for (const char* folder : kOwnFolders) {
        if (IsInChain(holding, database / folder)) return true;
    }
    return false;
}

bool IsNamed(const fs::path& path, const FileIdentity& file) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           FileIdentity{status.st_dev, status.st_ino} == file;
}

// The file below the folder (links not followed) that is the file given; none when the
// folder is on another device, where no second name of it can be.
std::optional<fs::path> NamedBelow(const fs::path& folder, const FileIdentity& file) {
    const std::optional<FileIdentity> place = IdentityOf(folder);
    if (!place || place->device != file.device) return std::nullopt;
    std::error_code error;
    const auto options = fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(folder, options, error), end; !error && it != end;
         it.increment(error)) {
        if (IsNamed(it->path(), file)) return it->path();
    }
    return std::nullopt;
}

// The database's file that is the file reached under another name (a hard link): one
// directly in its folder, else one below its own folders.
std::optional<fs::path> OwnFileNamed(const fs::path& reached, const fs::path& database) {
    struct stat status {};
    if (::stat(reached.c_str(), &status) != 0 || status.st_nlink < 2) return std::nullopt;
    const FileIdentity file{status.st_dev, status.st_ino};
    std::error_code error;
    for (fs::directory_iterator it(database, error), end; !error && it != end;
         it.increment(error)) {
        if (IsOwnName(it->path().filename().string()) && IsNamed(it->path(), file))
            return it->path();
    }
    for (const char* name : kOwnFolders) {
        if (std::optional<fs::path> named = NamedBelow(database / name, file)) return named;
    }
    return std::nullopt;
}

// "<given> is", or "<given> leads to <where>," when the path as given is not where it leads.
std::string FileSubject(const fs::path& given, const fs::path& reached) {
    const fs::path folder = reached.parent_path();
    std::error_code error;
    const fs::path where =
        fs::canonical(folder.empty() ? fs::path(".") : folder, error) / reached.filename();
    if (error || fs::absolute(given, error).lexically_normal() == where)
        return given.string() + " is";
    return given.string() + " leads to " + where.string() + ",";
}

} // namespace

void SetAssetDatabaseFolder(const fs::path& folder) {
    DatabaseFolder& database = TheDatabaseFolder();
    const std::lock_guard<std::mutex> lock(database.mutex);
    database.folder = folder;
}

bool IsNotTheDatabasesOwn(const fs::path& given, const fs::path& reached, std::string& error) {
    const fs::path folder = reached.parent_path().empty() ? fs::path(".") : reached.parent_path();
    const std::vector<FileIdentity> holding = FolderChain(folder);
    if (holding.empty()) return true;
    const std::vector<fs::path> databases = DatabasesAround(folder);
    for (const fs::path& database : databases) {
        if (!IsOwnFile(holding, reached.filename().string(), database)) continue;
        error = Refusal(FileSubject(given, reached), "a file", database);
        return false;
    }
    for (const fs::path& database : databases) {
        const std::optional<fs::path> named = OwnFileNamed(reached, database);
        if (!named) continue;
        error = Refusal(given.string() + " is another name of " + named->string() + ",", "a file",
                        database);
        return false;
    }
    return true;
}

bool IsApartFromTheDatabase(const fs::path& folder, std::string& error) {
    const std::vector<FileIdentity> chain = FolderChain(folder);
    if (chain.empty()) return true;
    for (const fs::path& database : DatabasesAround(folder)) {
        for (const char* name : kOwnFolders) {
            const fs::path own = database / name;
            const char* relation = IsInChain(chain, own)                 ? " lies in "
                                   : IsInChain(FolderChain(own), folder) ? " holds "
                                                                         : nullptr;
            if (!relation) continue;
            error = Refusal(folder.string() + relation + own.string() + ",", "a folder", database);
            return false;
        }
    }
    return true;
}
