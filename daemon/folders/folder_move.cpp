// Folder moves with the copy fallback, and the removal of folders given up. Copies use
// POSIX calls so that every file and folder can be flushed (fsync) before the copy is
// renamed into place and the source goes.
#include "daemon/folders/folder_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "daemon/folders/daemon_log.h"
#include "daemon/folders/file_system.h"
#include "daemon/folders/kill_point.h"
#include "daemon/folders/set_aside_endings.h"
#include "foundation/cdp/cdp_archive.h"
#include "foundation/files/flush_path.h"

namespace fs = std::filesystem;

namespace {

std::atomic<FolderRenameFunction> gRename{&std::rename};

// Names of removal tried for one folder ("<folder>.<n>.deleting").
constexpr int kMaxRemovalNames = 1000;

std::string Cause(const std::string& what, const fs::path& path, int code) {
    return what + " " + path.string() + ": " + std::strerror(code);
}

fs::path WithRemovalEnding(fs::path path) {
    path += kDeletingEnding;
    return path;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

bool CopyFileDurably(const fs::path& from, const fs::path& to, std::string& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = Cause("cannot read", from, errno);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        error = Cause("cannot write", to, errno);
        ::close(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = Cause("cannot read", from, errno);
            ok = false;
            break;
        }
        if (got == 0) break;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(got))) {
            error = Cause("cannot write", to, errno);
            ok = false;
            break;
        }
    }
    if (ok && ::fsync(out) != 0) {
        error = Cause("cannot flush", to, errno);
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        error = Cause("cannot write", to, errno);
        ok = false;
    }
    ::close(in);
    return ok;
}

namespace {

bool CopyTree(const fs::path& from, const fs::path& to, int depth, std::string& error);

bool CopyEntry(const fs::directory_entry& entry, const fs::path& to, int depth,
               std::string& error) {
    std::error_code failure;
    const fs::file_status status = entry.symlink_status(failure);
    const fs::path target = to / entry.path().filename();
    if (!failure && fs::is_symlink(status)) {
        fs::copy_symlink(entry.path(), target, failure);
    } else if (!failure && fs::is_directory(status)) {
        return CopyTree(entry.path(), target, depth + 1, error);
    } else if (!failure && fs::is_regular_file(status)) {
        return CopyFileDurably(entry.path(), target, error);
    } else if (!failure) {
        failure = std::make_error_code(std::errc::not_supported);
    }
    if (failure) error = "cannot copy " + entry.path().string() + ": " + failure.message();
    return !failure;
}

bool CopyTree(const fs::path& from, const fs::path& to, int depth, std::string& error) {
    if (depth > kMaxAssetFolderDepth) {
        error = "the folders below " + from.string() + " are nested too deeply";
        return false;
    }
    if (::mkdir(to.c_str(), 0755) != 0) {
        error = Cause("cannot make the folder", to, errno);
        return false;
    }
    std::error_code failure;
    fs::directory_iterator entries(from, failure);
    for (; !failure && entries != fs::directory_iterator(); entries.increment(failure)) {
        if (!CopyEntry(*entries, to, depth, error)) return false;
    }
    if (failure) {
        error = "cannot read the folder " + from.string() + ": " + failure.message();
        return false;
    }
    return FlushFolder(to, error);
}

// A rename lasts through a power cut once the folders on both sides are flushed: before
// the record that names the folder's new place is saved. False with the cause.
bool FlushRenamed(const fs::path& source, const fs::path& target, std::string& error) {
    if (!FlushFolder(source.parent_path(), error)) return false;
    return source.parent_path() == target.parent_path() || FlushFolder(target.parent_path(), error);
}

// Removes a folder already named for removal, entry by entry, passing the kill point once
// the first entry is gone; true when nothing of it is left, else the cause is given in
// failure, and logged when logged.
bool RemoveNamedForRemoval(const fs::path& folder, std::string_view killStep,
                           GiveUpFailure* failure, bool logged) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error))) {
        fs::remove(folder, error);
    } else {
        std::vector<fs::path> entries;
        fs::directory_iterator listing(folder, error);
        for (; !error && listing != fs::directory_iterator(); listing.increment(error))
            entries.push_back(listing->path());
        for (const fs::path& entry : entries) {
            if (error) break;
            fs::remove_all(entry, error);
            KillPoint(killStep);
        }
        if (!error) fs::remove(folder, error);
    }
    if (!error) return true;
    if (logged)
        LogDaemonLine("cannot remove " + folder.string() +
                      ", a folder given up: " + error.message() +
                      "; the next start tries again to remove what is left of it");
    if (failure) *failure = {folder, error.message(), error.value()};
    return false;
}

// The name of removal a folder given up takes: "<folder>.deleting" when free (what is left
// there of an earlier removal is removed first, quietly: a step that owes it, or else the
// next start, tries again and tells), else the first free "<folder>.<n>.deleting".
fs::path RemovalName(const fs::path& folder) {
    fs::path leaving = WithRemovalEnding(folder);
    if (!PathExists(leaving) || RemoveNamedForRemoval(leaving, {}, nullptr, false)) return leaving;
    for (int n = 2; n <= kMaxRemovalNames; ++n) {
        fs::path numbered = folder;
        numbered += "." + std::to_string(n);
        leaving = WithRemovalEnding(numbered);
        if (!PathExists(leaving)) return leaving;
    }
    return {};
}

} // namespace

void SetFolderRenameForTesting(FolderRenameFunction rename) {
    gRename = rename ? rename : &std::rename;
}

bool RenameFolder(const fs::path& source, const fs::path& target, std::string& error, int* code) {
    if (PathExists(target)) {
        if (code) *code = EEXIST;
        error = Cause("cannot move to", target, EEXIST);
        return false;
    }
    if (gRename.load()(source.c_str(), target.c_str()) == 0)
        return FlushRenamed(source, target, error);
    if (code) *code = errno;
    error =
        "cannot move " + source.string() + " to " + target.string() + ": " + std::strerror(errno);
    return false;
}

fs::path CopyFolderBeside(const fs::path& source, const fs::path& target, std::string& error) {
    fs::path partial = target;
    partial += kMovingEnding;
    GiveUpFolder(partial);
    // The copy's name is on disk before anything relies on it.
    if (CopyTree(source, partial, 0, error) && FlushFolder(partial.parent_path(), error))
        return partial;
    GiveUpFolder(partial);
    return {};
}

bool CopyFolderIntoPlace(const fs::path& source, const fs::path& target, std::string& error) {
    const fs::path partial = CopyFolderBeside(source, target, error);
    if (partial.empty()) return false;
    KillPoint(kCrossingCopied);
    if (gRename.load()(partial.c_str(), target.c_str()) != 0) {
        error = Cause("cannot move the copy to", target, errno);
        GiveUpFolder(partial);
        return false;
    }
    if (!FlushFolder(target.parent_path(), error)) {
        GiveUpFolder(target);
        return false;
    }
    KillPoint(kCrossingPlaced);
    return true;
}

// A source that could not be removed afterwards (a read-only file system) is refused before
// anything is copied. Once the copy is in place the source is given up; one that cannot even
// be renamed for its removal is still whole, so the copy goes instead and the move fails: two
// whole folders of one asset are never left. What is left of a removal cut short bears a
// name of removal.
bool MoveFolderByCopy(const fs::path& source, const fs::path& target, std::string& error,
                      int* code) {
    if (::access(source.parent_path().c_str(), W_OK) != 0) {
        if (code) *code = errno;
        error = Cause("cannot remove the folder", source, errno);
        return false;
    }
    KillPoint(kCrossingBegun);
    if (!CopyFolderIntoPlace(source, target, error)) return false;
    GiveUpFailure failure;
    if (GiveUpCopiedSource(source, &failure) || failure.left != source) return true;
    if (code) *code = failure.code;
    error = "cannot remove the folder " + source.string() + ": " + failure.cause;
    GiveUpFolder(target);
    return false;
}

bool MoveFolder(const fs::path& source, const fs::path& target, std::string& error, int* code) {
    int failure = 0;
    if (RenameFolder(source, target, error, &failure)) return true;
    if (failure == EXDEV) return MoveFolderByCopy(source, target, error, code);
    if (code) *code = failure;
    return false;
}

bool CopyFolderDurably(const fs::path& source, const fs::path& target, std::string& error) {
    if (CopyTree(source, target, 0, error)) return true;
    GiveUpFolder(target);
    return false;
}

namespace {

// SetForRemoval, its failure logged when logged; a flush that fails goes to unflushed when
// given, else to the log.
fs::path SetForRemovalLogged(const fs::path& folder, GiveUpFailure* failure, bool logged,
                             std::string* unflushed = nullptr) {
    const fs::path leaving = RemovalName(folder);
    if (leaving.empty() || gRename.load()(folder.c_str(), leaving.c_str()) != 0) {
        const int code = errno;
        const std::string cause = leaving.empty() ? "every name for its removal is taken"
                                                  : std::string(std::strerror(code));
        if (logged)
            LogDaemonLine("cannot give up the folder " + folder.string() + ": " + cause +
                          "; it is left whole");
        if (failure) *failure = {folder, cause, leaving.empty() ? EEXIST : code};
        return {};
    }
    // Logged, not refused: the folder is given up either way. A caller whose record is to
    // say the folder is given up once it bears this name (the source of a move across file
    // systems, which a change renames before its save) asks for the failure instead, and
    // refuses, so no record rests on a rename that may not outlast a power cut.
    std::string flush;
    if (FlushFolder(folder.parent_path(), flush)) return leaving;
    flush += ", after " + folder.string() + " was renamed for its removal";
    if (unflushed) {
        *unflushed = flush;
    } else {
        LogDaemonLine(flush);
    }
    return leaving;
}

// GiveUpFolder, its failure logged when logged.
bool GiveUpLogged(const fs::path& folder, std::string_view killStep, GiveUpFailure* failure,
                  bool logged) {
    if (!PathExists(folder)) return true;
    if (IsRemovalName(folder.filename().string()))
        return RemoveNamedForRemoval(folder, killStep, failure, logged);
    const fs::path leaving = SetForRemovalLogged(folder, failure, logged);
    return !leaving.empty() && RemoveNamedForRemoval(leaving, killStep, failure, logged);
}

} // namespace

fs::path SetForRemoval(const fs::path& folder, GiveUpFailure* failure, std::string* unflushed) {
    return SetForRemovalLogged(folder, failure, true, unflushed);
}

bool GiveUpFolder(const fs::path& folder, std::string_view killStep, GiveUpFailure* failure) {
    return GiveUpLogged(folder, killStep, failure, true);
}

bool GiveUpStepFolder(const fs::path& folder, std::string_view killStep, GiveUpFailure& failure) {
    return GiveUpLogged(folder, killStep, &failure, false);
}

bool GiveUpCopiedSource(const fs::path& source, GiveUpFailure* failure, bool logged) {
    const fs::path leaving = SetForRemovalLogged(source, failure, logged);
    if (leaving.empty()) return false;
    KillPoint(kCrossingSourceRenamed);
    const bool removed = GiveUpLogged(leaving, {}, failure, logged);
    KillPoint(kCrossingSourceRemoved);
    return removed;
}
