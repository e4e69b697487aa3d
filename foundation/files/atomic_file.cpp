// The steps of an atomic replacement with POSIX calls, since the standard streams can
// neither flush to disk nor report which step failed.
#include "foundation/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/files/descriptor_write.h"
#include "foundation/files/flush_path.h"

namespace fs = std::filesystem;

namespace {

// Names tried for the temporary file before giving up.
constexpr int kMaxTemporaryNames = 100;

std::string Cause(const char* step, const fs::path& path, int code) {
    return std::string(step) + " " + path.string() + ": " + std::strerror(code);
}

// The mode the new file must have, when it is not simply the default one.
std::optional<mode_t> ModeFor(const fs::path& target, std::optional<mode_t> mode) {
    if (mode) return mode;
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) return std::nullopt;
    return status.st_mode & 07777;
}

// The n-th name tried for the new file: the target's name with a suffix, or the suffix
// alone when the whole name would be too long for the folder.
fs::path TemporaryName(const fs::path& target, bool shortForm, int n) {
    const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    if (shortForm) return target.parent_path() / suffix;
    return target.string() + suffix;
}

int CreateExclusive(const fs::path& path, std::optional<mode_t> mode) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode.value_or(0644));
    if (fd < 0 || !mode || ::fchmod(fd, *mode) == 0) return fd;
    const int code = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = code;
    return -1;
}

// Whether the target's own name is longer than its folder allows (false when the folder
// does not say).
bool NameTooLong(const fs::path& target) {
    const fs::path folder = target.parent_path();
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 && target.filename().string().size() > static_cast<size_t>(limit);
}

// A new file beside target, opened for writing and given its mode before any byte is in it;
// -1 with errno when none could be made. A target whose own name is too long is refused
// before a short temporary name is tried.
int CreateBeside(const fs::path& target, std::optional<mode_t> mode, fs::path& made) {
    for (const bool shortForm : {false, true}) {
        for (int n = 0; n < kMaxTemporaryNames; ++n) {
            made = TemporaryName(target, shortForm, n);
            const int fd = CreateExclusive(made, mode);
            if (fd >= 0) return fd;
            if (errno != EEXIST) break;
        }
        if (errno != ENAMETOOLONG) return -1;
        if (NameTooLong(target)) {
            errno = ENAMETOOLONG;
            return -1;
        }
    }
    return -1;
}

// Fills and flushes the open file; false with the cause, which names the target.
bool WriteFlushed(int fd, const fs::path& target, std::string_view bytes, std::string& error) {
    if (!WriteAllToDescriptor(fd, bytes)) {
        error = Cause("cannot write", target, errno);
        return false;
    }
    if (::fsync(fd) != 0) {
        error = Cause("cannot flush", target, errno);
        return false;
    }
    return true;
}

// Run as root: the old target's owner and group on the new file, then its mode again, since
// a change of owner may clear the set-user and set-group bits. True when there is nothing to
// keep (not root, no old target, the same owner); false with errno.
bool KeepOwner(int fd, const fs::path& target, std::optional<mode_t> mode) {
    struct stat old {};
    if (::geteuid() != 0 || ::stat(target.c_str(), &old) != 0) return true;
    struct stat made {};
    if (::fstat(fd, &made) != 0) return false;
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return true;
    return ::fchown(fd, old.st_uid, old.st_gid) == 0 && (!mode || ::fchmod(fd, *mode) == 0);
}

} // namespace

AtomicReplacement::~AtomicReplacement() {
    Discard();
}

void AtomicReplacement::Discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temporary_.c_str());
    fd_ = -1;
}

bool AtomicReplacement::Begin(const fs::path& target, std::string& error,
                              std::optional<mode_t> mode, bool keepOwner) {
    Discard();
    target_ = target;
    const std::optional<mode_t> wanted = ModeFor(target, mode);
    fd_ = CreateBeside(target, wanted, temporary_);
    if (fd_ < 0) {
        error = Cause("cannot write", target, errno);
        return false;
    }
    if (!keepOwner || KeepOwner(fd_, target, wanted)) return true;
    error = Cause("cannot keep the owner and group of", target, errno);
    Discard();
    return false;
}

bool AtomicReplacement::Commit(std::string_view bytes, std::string& error) {
    bool ok = WriteFlushed(fd_, target_, bytes, error);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && ok) {
        error = Cause("cannot write", target_, errno);
        ok = false;
    }
    if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = Cause("cannot rename the new file to", target_, errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary_.c_str());
        return false;
    }
    return FlushFolder(target_.parent_path(), error);
}

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, std::string& error,
                         std::optional<mode_t> mode) {
    AtomicReplacement replacement;
    return replacement.Begin(target, error, mode) && replacement.Commit(bytes, error);
}
