// Reading a store whose rollback journal holds a change another program left unfinished (a
// program killed in the middle of a write leaves one): SQLite rolls such a "hot" journal back
// on the first connection that may write, and a reading connection cannot read the store
// without it. The daemon writes nothing to a store before it is found whole, so the store and
// its journal (and its log, when there is one) are copied beside it ("kavtable.db.check" and
// "kavtable.db.check-journal"), the change is rolled back on the copy, and the copy is checked
// and read in the store's place.
// The store found whole, the daemon's own connection rolls it back the same way when it takes
// it (table_store.cpp); a store refused keeps its bytes and its journal, and the copy goes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "daemon/store/sqlite_statement.h"
#include "daemon/store/table_store.h"
#include "daemon/store/table_store_connection.h"
#include "daemon/store/table_store_refusal.h"
#include "foundation/files/descriptor_write.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCopyEnding = ".check";
// The store's files copied: the store, its journal and, when there is one, its log.
constexpr const char* kCopied[] = {"", "-journal", "-wal"};
// The copy's files, with what SQLite may make beside it.
constexpr const char* kCopyFiles[] = {"", "-journal", "-wal", "-shm"};
constexpr size_t kCopyPiece = size_t{1} << 20;

fs::path CopyOf(const fs::path& store) {
    return fs::path(store.string() + kCopyEnding);
}

// Copies the plain file source, when it is there, to target, a new file of its owner's
// mode; neither is reached through a link. False with the cause.
bool CopyPlainFile(const fs::path& source, const fs::path& target, std::string& why) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0 && errno == ENOENT) return true;
    const int out =
        in < 0 ? -1
               : ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    int failure = out < 0 ? errno : 0;
    std::vector<char> piece(kCopyPiece);
    while (failure == 0) {
        const ssize_t got = ::read(in, piece.data(), piece.size());
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        const bool written =
            got > 0 &&
            WriteAllToDescriptor(out, std::string_view(piece.data(), static_cast<size_t>(got)));
        if (!written) failure = errno;
    }
    if (out >= 0 && ::close(out) != 0 && failure == 0) failure = errno;
    if (in >= 0) ::close(in);
    if (failure == 0) return true;
    why =
        "cannot copy " + source.string() + " to " + target.string() + ": " + std::strerror(failure);
    return false;
}

} // namespace

void TableStore::RemoveCopy() {
    if (path_.empty()) return;
    for (const char* ending : kCopyFiles)
        ::unlink((CopyOf(path_).string() + ending).c_str());
    copy_.clear();
}

bool TableStore::ReadRolledBackCopy(std::string& error) {
    sqlite3_close(db_);
    db_ = nullptr;
    const fs::path journal = path_.string() + "-journal";
    const fs::path copy = CopyOf(path_);
    copy_ = copy;
    std::string why;
    bool copied = true;
    for (const char* ending : kCopied)
        copied = copied && CopyPlainFile(path_.string() + ending, copy.string() + ending, why);
    if (!copied) {
        return Refuse(CannotUse() + "its rollback journal " + journal.string() +
                          " holds a change another program left unfinished, which is rolled "
                          "back on a copy to be checked first, and " +
                          why + "; nothing was changed. Make room for the copy and start again",
                      error);
    }
    // The first read of a connection that may write rolls the change back.
    sqlite3* db = nullptr;
    const bool rolledBack = OpenConnection(copy, SQLITE_OPEN_READWRITE, db) &&
                            First(db, "PRAGMA schema_version").code == SQLITE_ROW;
    const std::string cause = SqliteError(db);
    const int code = sqlite3_extended_errcode(db);
    sqlite3_close(db);
    if (!rolledBack) {
        const std::string failed = "the change another program left unfinished in its rollback "
                                   "journal " +
                                   journal.string() + " cannot be rolled back: " + cause;
        return IsDamageCode(code) ? RefuseDamaged(failed, error) : RefuseFailed(failed, error);
    }
    if (OpenConnection(copy, SQLITE_OPEN_READONLY, db_)) return true;
    return RefuseUnread("it cannot be read: " + SqliteError(db_), error);
}
