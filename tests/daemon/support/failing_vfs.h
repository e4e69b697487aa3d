// A failing file system under SQLite, for tests of what the store does when the system
// refuses it: while a FailingVfs lives it is SQLite's default, passing everything to the
// system's own ("unix"), except that opening a file of the given name fails as a permission
// does (SQLITE_CANTOPEN, errno EACCES) or reading it fails as a disk does
// (SQLITE_IOERR_READ, errno EIO), as the test chooses.
#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace daemon_test {

// Constructing an instance swaps SQLite's default VFS for a copy of the system one whose only
// change is xOpen, and destruction restores the system VFS as the default. The instance can be
// neither copied nor moved, because SQLite holds the address of vfs_ while it is registered.
class FailingVfs {
  public:
    enum class Fault { kOpen, kRead };

    // Copying the whole system VFS means that every entry except xOpen still goes straight to the
    // system code.
    FailingVfs(std::string name, Fault fault) : name_(std::move(name)), fault_(fault) {
        system_ = sqlite3_vfs_find("unix");
        vfs_ = *system_;
        vfs_.zName = "failing";
        vfs_.pAppData = this;
        // SQLite allocates szOsFile bytes per file, so this leaves room for File's header followed
        // by the system's own file structure.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + system_->szOsFile;
        vfs_.xOpen = Open;
        // The 1 makes this VFS SQLite's default.
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FailingVfs() {
        sqlite3_vfs_unregister(&vfs_);
        // Registering the system VFS again as default leaves later tests running on plain SQLite.
        sqlite3_vfs_register(system_, 1);
    }
    FailingVfs(const FailingVfs&) = delete;
    FailingVfs& operator=(const FailingVfs&) = delete;

  private:
    // The file as SQLite holds it: the methods below, then the system's own file.
    struct File {
        // Must be the first member, so that the sqlite3_file pointer SQLite passes can be cast to
        // File.
        sqlite3_file base;
        bool failReads;
        // The system's file begins right after File, inside the block sized in the constructor.
        sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static File* Of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
    static sqlite3_file* Real(sqlite3_file* file) { return Of(file)->Real(); }

    // Requires a slash before name_, so "assets.tdx" matches ".../assets.tdx" but not
    // ".../oldassets.tdx", "assets.tdx-journal" or the bare name; a null path never matches.
    bool Matches(const char* path) const {
        const std::string text = path ? path : "";
        return text.size() >= name_.size() + 1 &&
               text.compare(text.size() - name_.size() - 1, std::string::npos, "/" + name_) == 0;
    }

    static int Open(sqlite3_vfs* vfs, const char* path, sqlite3_file* file, int flags,
                    int* outFlags) {
        FailingVfs& self = *static_cast<FailingVfs*>(vfs->pAppData);
        File* own = Of(file);
        // SQLite calls xClose on a file whose pMethods is non-null even after a failed open, so
        // clearing it first keeps a refused or failed open away from Close.
        own->base.pMethods = nullptr;
        const bool matches = self.Matches(path);
        if (matches && self.fault_ == Fault::kOpen) {
            // Sets errno so that code reporting the system error sees a permission failure.
            errno = EACCES;
            return SQLITE_CANTOPEN;
        }
        const int opened = self.system_->xOpen(self.system_, path, own->Real(), flags, outFlags);
        if (opened != SQLITE_OK) return opened;
        // The read fault is decided once, at open, and stored per file, so other files opened
        // alongside it read normally.
        own->failReads = matches && self.fault_ == Fault::kRead;
        // Only a file that opened successfully gets the wrapper methods, and every later call on
        // it goes through them.
        own->base.pMethods = &kMethods;
        return SQLITE_OK;
    }

    static int Close(sqlite3_file* file) {
        const int closed = Real(file)->pMethods->xClose(Real(file));
        // Cleared after the system file closes, so a repeated close is not forwarded.
        file->pMethods = nullptr;
        return closed;
    }
    static int Read(sqlite3_file* file, void* into, int amount, sqlite3_int64 offset) {
        // Every read of a faulted file fails, whatever its offset or size.
        if (Of(file)->failReads) {
            errno = EIO;
            return SQLITE_IOERR_READ;
        }
        return Real(file)->pMethods->xRead(Real(file), into, amount, offset);
    }
    static int Write(sqlite3_file* file, const void* from, int amount, sqlite3_int64 offset) {
        return Real(file)->pMethods->xWrite(Real(file), from, amount, offset);
    }
    static int Truncate(sqlite3_file* file, sqlite3_int64 size) {
        return Real(file)->pMethods->xTruncate(Real(file), size);
    }
    static int Sync(sqlite3_file* file, int flags) {
        return Real(file)->pMethods->xSync(Real(file), flags);
    }
    static int FileSize(sqlite3_file* file, sqlite3_int64* size) {
        return Real(file)->pMethods->xFileSize(Real(file), size);
    }
    static int Lock(sqlite3_file* file, int level) {
        return Real(file)->pMethods->xLock(Real(file), level);
    }
    static int Unlock(sqlite3_file* file, int level) {
        return Real(file)->pMethods->xUnlock(Real(file), level);
    }
    static int CheckReservedLock(sqlite3_file* file, int* out) {
        return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
    }
    static int FileControl(sqlite3_file* file, int op, void* argument) {
        return Real(file)->pMethods->xFileControl(Real(file), op, argument);
    }
    static int SectorSize(sqlite3_file* file) {
        return Real(file)->pMethods->xSectorSize(Real(file));
    }
    static int DeviceCharacteristics(sqlite3_file* file) {
        return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
    }
    static int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** map) {
        return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, map);
    }
    static int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
        return Real(file)->pMethods->xShmLock(Real(file), offset, count, flags);
    }
    static void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
    static int ShmUnmap(sqlite3_file* file, int remove) {
        return Real(file)->pMethods->xShmUnmap(Real(file), remove);
    }
    // No memory-mapped reads: every read goes through Read.
    static int Fetch(sqlite3_file*, sqlite3_int64, int, void** page) {
        *page = nullptr;
        return SQLITE_OK;
    }
    static int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

    // Version 3 tells SQLite that the shared-memory and fetch entries are present. Close, Read,
    // Fetch and Unfetch add behaviour of their own; every other entry forwards to the system file
    // unchanged.
    static constexpr sqlite3_io_methods kMethods = {
        3,
        Close,
        Read,
        Write,
        Truncate,
        Sync,
        FileSize,
        Lock,
        Unlock,
        CheckReservedLock,
        FileControl,
        SectorSize,
        DeviceCharacteristics,
        ShmMap,
        ShmLock,
        ShmBarrier,
        ShmUnmap,
        Fetch,
        Unfetch,
    };

    std::string name_;
    Fault fault_;
    sqlite3_vfs* system_ = nullptr;
    sqlite3_vfs vfs_{};
};

} // namespace daemon_test
