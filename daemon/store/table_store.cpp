// Opening and checking the table store, and taking it once it is found whole. The checks
// write nothing to the store, its log or its journal: every file of the store must be a
// plain file of one name, refused by name before any is opened (a named pipe would hang the
// start, and the daemon changes no file through a link, a hard link included: the folders
// above the store may be links); the log's frames are read before SQLite
// opens the store (wal_frames.h); the checks and the reading of every row run on a
// read-only connection that does not fold the log into the store when it closes (it writes
// only the log's index "kavtable.db-shm", made anew from the log by the first connection
// after a kill); and whatever that reading made beside the store (an empty log, the index)
// is removed when the store is refused. Only a store found whole has its files made
// private, is opened for writing, switched to its log (a store left in SQLite's rollback
// journal mode), has its log emptied into it when the log holds anything after the frames
// SQLite keeps, and is upgraded. Only damage (SQLite's word for it, a row that does not
// decode, a damaged log) is refused with the advice to move the store aside: a store
// another program holds locked is in use, and is refused as such, as are files of another
// user, a newer daemon's store and every other failure (a permission, an I/O error), each
// by its cause, since moving those aside would lose what only the table holds
// (table_store_refusal.h).
#include "daemon/store/table_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "daemon/folders/file_system.h"
#include "daemon/folders/start_log.h"
#include "daemon/store/sqlite_statement.h"
#include "daemon/store/table_store_connection.h"
#include "daemon/store/table_store_refusal.h"
#include "daemon/store/table_store_rows.h"
#include "daemon/store/wal_frames.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kStoreMode = 0600;
// The end of a refusal that changed nothing and whose cause is not damage.
constexpr const char* kNothingChanged = "; nothing was changed";
// The store's companions: SQLite's log, its index, and the rollback journal of a store
// left in that mode.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
// The companions SQLite makes beside a store in its log's mode when it reads it.
constexpr const char* kReadingMakes[] = {"-wal", "-shm"};

fs::path Companion(const fs::path& store, const char* ending) {
    return fs::path(store.string() + ending);
}

// The start log's line for the torn tail of the log that SQLite drops.
std::string TornTailLine(const fs::path& log, const WalCheck& check) {
    const std::string frames =
        check.tornFrames == 0
            ? std::string("a frame cut short")
            : std::to_string(check.tornFrames) + (check.tornFrames == 1 ? " frame" : " frames");
    return "the log " + log.string() + " of the asset table ended in " + frames + " (" +
           std::to_string(check.tornBytes) +
           " bytes) after its last committed change: a torn tail, dropped as SQLite drops what a "
           "kill leaves; the last change the daemon answered may be in it (a damaged commit "
           "frame is dropped as a torn one is)";
}

// Why a file of the store, by its lstat, may not be used: it is not a plain file, or it has
// another name; empty when neither.
std::string StoreFileRefusal(const fs::path& file, const struct stat& status) {
    if (!S_ISREG(status.st_mode)) return NotPlainFileRefusal(file, status.st_mode);
    if (status.st_nlink > 1) return HardLinkRefusal(file, status.st_nlink);
    return {};
}

// Every row of a store of the schema version; the folder changes have rows from version 2,
// the records' config keywords from version 4.
bool ReadEveryRow(sqlite3* db, int64_t version, TableContents& contents, std::string& why) {
    return ReadRecordRows(db, version, contents.records, why) && ReadOtherRows(db, contents, why) &&
           ReadFolderChangeRows(db, version, contents.changes, why);
}

} // namespace

TableStore::~TableStore() {
    sqlite3_close(db_);
}

std::string TableStore::CannotUse() const {
    return "the asset table " + path_.string() + " cannot be used: ";
}

bool TableStore::Refuse(const std::string& refusal, std::string& error) {
    error = refusal;
    // Every statement is finalized by now, so the close cannot be refused.
    sqlite3_close(db_);
    db_ = nullptr;
    RemoveCopy();
    // The reading makes an empty log: one with frames in it is another program's, which
    // opened the store meanwhile, and is left to it with its index.
    const fs::path log = Companion(path_, "-wal");
    std::error_code missing;
    const uintmax_t logSize = fs::file_size(log, missing);
    const bool madeLog = std::find(made_.begin(), made_.end(), log) != made_.end();
    if (madeLog && !missing && logSize > 0) return false;
    for (const fs::path& file : made_)
        ::unlink(file.c_str());
    return false;
}

bool TableStore::RefuseDamaged(const std::string& why, std::string& error) {
    return Refuse(CannotUse() + why + MoveAsideAdvice(files_), error);
}

bool TableStore::RefuseFailed(const std::string& why, std::string& error) {
    return Refuse(CannotUse() + why + kNothingChanged, error);
}

bool TableStore::RefuseUnread(const std::string& why, std::string& error) {
    if (IsBusy(db_)) return Refuse(InUseRefusal(path_, SqliteError(db_)), error);
    const int code = sqlite3_extended_errcode(db_);
    const bool sqliteFailed = code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE;
    if (sqliteFailed && !IsDamageCode(code)) return RefuseFailed(why, error);
    return RefuseDamaged(why, error);
}

bool TableStore::CheckFiles(std::string& error) {
    for (const fs::path& file : files_) {
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0) continue;
        const std::string refusal = StoreFileRefusal(file, status);
        if (!refusal.empty()) return Refuse(CannotUse() + refusal, error);
    }
    const std::vector<ForeignFile> foreign = ForeignFiles(files_, ::geteuid());
    if (!foreign.empty())
        return Refuse(CannotUse() + ForeignOwnerRefusal(foreign, ::geteuid()), error);
    return CheckLog(error);
}

bool TableStore::MakeFilesPrivate(std::string& error) {
    std::vector<fs::path> files = {path_};
    for (const char* ending : kCompanions)
        files.push_back(Companion(path_, ending));
    for (const fs::path& file : files) {
        // Looked at again where the mode is changed: never through a link of either kind.
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0 || (status.st_mode & 07777) == kStoreMode) continue;
        const std::string refusal = StoreFileRefusal(file, status);
        if (!refusal.empty()) return Refuse(CannotUse() + refusal, error);
        if (::fchmodat(AT_FDCWD, file.c_str(), kStoreMode, AT_SYMLINK_NOFOLLOW) == 0) continue;
        return RefuseFailed("cannot make " + file.string() + " private: " + std::strerror(errno),
                            error);
    }
    return true;
}

bool TableStore::CheckLog(std::string& error) {
    const fs::path log = Companion(path_, "-wal");
    WalCheck check;
    std::string cause;
    if (!CheckWalFile(log, check, cause)) return RefuseFailed(cause, error);
    if (check.damaged) {
        return RefuseDamaged("its log " + log.string() + " is damaged: " + check.why, error);
    }
    if (check.tornBytes > 0) tornTail_ = TornTailLine(log, check);
    emptyLog_ = check.pastKept;
    return true;
}

bool TableStore::CheckMarks(std::string& error) {
    FirstValue check = First(db_, "PRAGMA quick_check");
    if (check.code != SQLITE_ROW && copy_.empty() &&
        sqlite3_extended_errcode(db_) == SQLITE_READONLY_ROLLBACK) {
        if (!ReadRolledBackCopy(error)) return false;
        check = First(db_, "PRAGMA quick_check");
    }
    if (check.code != SQLITE_ROW)
        return RefuseUnread("it cannot be read: " + SqliteError(db_), error);
    if (check.text != "ok") return RefuseDamaged("it is damaged: " + check.text, error);
    const FirstValue id = First(db_, "PRAGMA application_id");
    const FirstValue version = First(db_, "PRAGMA user_version");
    if (id.code != SQLITE_ROW || version.code != SQLITE_ROW) {
        return RefuseUnread("it cannot be read: " + SqliteError(db_), error);
    }
    version_ = version.number;
    if (id.number != kTableStoreApplicationId || version_ < 1) {
        return RefuseDamaged("it is not an asset table", error);
    }
    if (version_ <= KnownVersion()) return true;
    return Refuse(CannotUse() + NewerVersionRefusal(version_, KnownVersion()), error);
}

bool TableStore::Open(const fs::path& path, std::string& error) {
    path_ = path;
    files_ = {path};
    made_.clear();
    tornTail_.clear();
    emptyLog_ = false;
    RemoveCopy();
    for (const char* ending : kCompanions)
        if (PathExists(Companion(path, ending))) files_.push_back(Companion(path, ending));
    for (const char* ending : kReadingMakes)
        if (!PathExists(Companion(path, ending))) made_.push_back(Companion(path, ending));
    if (!CheckFiles(error)) return false;
    if (!OpenConnection(path, SQLITE_OPEN_READONLY, db_)) {
        return RefuseUnread("it cannot be read: " + SqliteError(db_), error);
    }
    return CheckMarks(error);
}

bool TableStore::Take(std::string& error) {
    if (sqlite3_close(db_) != SQLITE_OK) {
        return Refuse(CannotUse() + "its reading cannot be ended: " + SqliteError(db_), error);
    }
    db_ = nullptr;
    RemoveCopy();
    if (!MakeFilesPrivate(error)) return false;
    // A store found whole that cannot be written is not damaged: it is not to be moved aside.
    const auto failed = [this, &error](const char* step) {
        const std::string why = std::string("it cannot be ") + step + ": " + SqliteError(db_);
        if (IsBusy(db_)) return RefuseUnread(why, error);
        return RefuseFailed(why, error);
    };
    if (!OpenConnection(path_, SQLITE_OPEN_READWRITE, db_)) return failed("opened for writing");
    if (!Exec(db_, "PRAGMA synchronous = FULL")) return failed("set to flush every change");
    // A change's frames reach the log only at its commit, so one that fails leaves none of
    // its frames after those SQLite keeps, where a later change's commit frame would have
    // them after it (wal_frames.h).
    if (!Exec(db_, "PRAGMA cache_spill = OFF")) return failed("set to write changes whole");
    // Another program's lock is waited for here, before anything is changed; a change it
    // left unfinished in a rollback journal is rolled back here, as it was on the copy read.
    if (!Exec(db_, "BEGIN IMMEDIATE") || !Exec(db_, "COMMIT")) return failed("written");
    const FirstValue mode = First(db_, "PRAGMA journal_mode = WAL");
    if (mode.code != SQLITE_ROW || mode.text != "wal") return failed("switched to its log");
    // SQLite would write the next frames over what lies after the frames it keeps (a torn
    // tail a kill left) and leave the rest after them: frames of the log's salts, written
    // before them, that would pass for frames written after their commit frame.
    if (emptyLog_ && !EmptyLog(db_)) return failed("folded with its log");
    std::string why;
    if (!UpgradeSchema(db_, version_, *versions_, why)) return Refuse(CannotUse() + why, error);
    if (!FoldLogOnClose(db_)) return failed("left to fold its log into it");
    made_.clear();
    if (!tornTail_.empty()) ReportStart(path_.parent_path(), {tornTail_});
    return true;
}

bool TableStore::Read(TableContents& contents, std::string& error) {
    std::string why;
    if (!ReadEveryRow(db_, version_, contents, why)) return RefuseUnread(why, error);
    if (!Take(error)) return false;
    if (version_ == KnownVersion()) return true;
    // An upgrade may have changed rows: the store is read again as it now is.
    contents = TableContents();
    if (ReadEveryRow(db_, KnownVersion(), contents, why)) return true;
    error = CannotUse() + why + " after its upgrade to version " + std::to_string(KnownVersion());
    return false;
}

std::string TableStore::Setting(const std::string& name) {
    return First(db_, ("PRAGMA " + name).c_str()).text;
}
