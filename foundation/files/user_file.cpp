// The writer of user-named files: the path's links are followed by hand, one at a time, so
// that a dangling link still yields the file it names and a loop ends; then the kind of file
// found decides between the atomic replacement and a write in place. The right to write a
// plain file is asked of access(2) before it is replaced, since the rename over it needs only
// the folder's; a write in place meets the file's own mode when it is opened. An input is
// the same file as the one found when both have one device and inode number, so a link and
// a second name of the file are caught alike; an input folder holds it when it is one of the
// folders above it, so compared. The asset database's own files are refused before the
// inputs are looked at (database_files.h).
#include "foundation/files/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/files/atomic_file.h"
#include "foundation/files/database_files.h"
#include "foundation/files/descriptor_write.h"
#include "foundation/files/file_identity.h"

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows in one path before it gives up (ELOOP).
constexpr int kMaxLinksFollowed = 40;

std::string Cause(const char* step, const fs::path& path, const std::string& reason) {
    return std::string(step) + " " + path.string() + ": " + reason;
}

// What the path names once every link at its end is followed.
struct Followed {
    fs::path path;
    bool exists = false;
    mode_t type = 0; // S_IFMT bits, when it exists
    FileIdentity identity;
};

bool FollowLinks(const fs::path& given, Followed& found, std::string& error) {
    fs::path at = given;
    for (int followed = 0; followed <= kMaxLinksFollowed; ++followed) {
        struct stat status {};
        if (::lstat(at.c_str(), &status) != 0) {
            found = {at, false, 0, {}};
            if (errno == ENOENT) return true;
            error = Cause("cannot write", at, std::strerror(errno));
            return false;
        }
        if (!S_ISLNK(status.st_mode)) {
            found = {at,
                     true,
                     static_cast<mode_t>(status.st_mode & S_IFMT),
                     {status.st_dev, status.st_ino}};
            return true;
        }
        std::error_code failure;
        const fs::path target = fs::read_symlink(at, failure);
        if (failure) {
            error = Cause("cannot read the link", at, failure.message());
            return false;
        }
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    error = Cause("cannot write", given, std::strerror(ELOOP));
    return false;
}

// False, with the reason in error, when an input is the file found, by whatever name (cp's
// words), or is a folder the file found lies in, however deep.
bool IsNoneOf(const fs::path& given, const Followed& found, const UserFileInputs& inputs,
              std::string& error) {
    if (!found.exists) return true;
    std::optional<std::vector<FileIdentity>> holding;
    for (const fs::path& input : inputs) {
        struct stat status {};
        if (::stat(input.c_str(), &status) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            if (!holding) holding = HoldingFolders(found.path);
            if (!IsInChain(*holding, input)) continue;
            error = "'" + given.string() + "' lies in '" + input.string() +
                    "', a folder read to make it";
            return false;
        }
        if (FileIdentity{status.st_dev, status.st_ino} != found.identity) continue;
        error = "'" + given.string() + "' and '" + input.string() + "' are the same file";
        return false;
    }
    return true;
}

// The file an open writer holds: its descriptor's when it writes in place, else the file at
// the path (missing when the replacement makes a new one).
Followed HeldFile(const fs::path& path, int fd) {
    struct stat status {};
    const int got = fd >= 0 ? ::fstat(fd, &status) : ::stat(path.c_str(), &status);
    if (got != 0) return {path, false, 0, {}};
    return {
        path, true, static_cast<mode_t>(status.st_mode & S_IFMT), {status.st_dev, status.st_ino}};
}

bool IsWrittenInPlace(mode_t type, bool append) {
    return type == S_IFIFO || type == S_IFCHR || (append && type == S_IFREG);
}

// A FIFO or a character device, to be written as it stands; with append also a plain file,
// made when missing. A FIFO without a reader fails to open (ENXIO) instead of waiting for
// one. The descriptor, or -1 with the cause.
int OpenInPlace(const Followed& found, bool append, std::string& error) {
    const fs::path& path = found.path;
    const int extra = append ? O_APPEND | O_CREAT : 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra, 0666);
    if (fd < 0) {
        error =
            errno == ENXIO && found.type == S_IFIFO
                ? Cause("cannot write", path, "it is a FIFO that no process has open for reading")
                : Cause("cannot write", path, std::strerror(errno));
        return -1;
    }
    // What was opened is checked again: a plain file swapped in since is not written over.
    struct stat status {};
    const bool inPlace = ::fstat(fd, &status) == 0 &&
                         IsWrittenInPlace(static_cast<mode_t>(status.st_mode & S_IFMT), append);
    const int flags = ::fcntl(fd, F_GETFL);
    if (inPlace && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
    error = inPlace ? Cause("cannot write", path, std::strerror(errno))
                    : Cause("cannot write", path, "it changed while it was opened");
    ::close(fd);
    return -1;
}

// Why a file of a kind that is neither replaced nor written in place is refused.
const char* RefusedKind(mode_t type) {
    switch (type) {
    case S_IFDIR:
        return "it is a folder";
    case S_IFBLK:
        return "it is a block device, which is never written to";
    case S_IFSOCK:
        return "it is a socket";
    default:
        return "it is neither a plain file, a FIFO nor a character device";
    }
}

} // namespace

UserFileWriter::~UserFileWriter() {
    if (fd_ >= 0) ::close(fd_);
}

bool UserFileWriter::Open(const fs::path& path, Mode mode, const UserFileInputs& inputs,
                          std::string& error) {
    Followed found;
    if (!FollowLinks(path, found, error) || !IsNotTheDatabasesOwn(path, found.path, error) ||
        !IsNoneOf(path, found, inputs, error))
        return false;
    given_ = path;
    path_ = found.path;
    const bool append = mode == Mode::kAppend;
    const mode_t type = found.exists ? found.type : S_IFREG;
    if (type == S_IFREG && !append) {
        if (found.exists && ::access(path_.c_str(), W_OK) != 0) {
            error = Cause("cannot write", path_, std::strerror(errno));
            return false;
        }
        return replacement_.Begin(path_, error, std::nullopt, true);
    }
    if (!IsWrittenInPlace(type, append)) {
        error = Cause("cannot write", path_, RefusedKind(type));
        return false;
    }
    fd_ = OpenInPlace(found, append, error);
    return fd_ >= 0;
}

bool UserFileWriter::IsNotAnInput(const UserFileInputs& inputs, std::string& error) const {
    return IsNoneOf(given_, HeldFile(path_, fd_), inputs, error);
}

bool UserFileWriter::Finish(std::string_view bytes, std::string& error) {
    if (fd_ < 0) return replacement_.Commit(bytes, error);
    bool ok = WriteAllToDescriptor(fd_, bytes);
    if (!ok) error = Cause("cannot write", path_, std::strerror(errno));
    if (::close(fd_) != 0 && ok) {
        error = Cause("cannot write", path_, std::strerror(errno));
        ok = false;
    }
    fd_ = -1;
    return ok;
}

bool WriteUserFile(const fs::path& path, std::string_view bytes, const UserFileInputs& inputs,
                   std::string& error) {
    UserFileWriter writer;
    return writer.Open(path, UserFileWriter::Mode::kReplace, inputs, error) &&
           writer.Finish(bytes, error);
}
