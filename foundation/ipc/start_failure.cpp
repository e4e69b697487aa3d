// The file is tiny and read whole; anything that does not have the two lines is no reason.
#include "foundation/ipc/start_failure.h"

#include <sys/stat.h>

#include <filesystem>

#include "foundation/files/atomic_file.h"
#include "foundation/files/plain_file_read.h"

namespace {

// A reason is one sentence; a longer file is not one the daemon wrote.
constexpr size_t kMaxFileSize = 64 * 1024;

} // namespace

std::string StartFailurePath(const std::string& databaseFolder) {
    return (std::filesystem::path(databaseFolder) / kStartFailureName).string();
}

bool WriteStartFailure(const std::string& databaseFolder, int32_t processId,
                       const std::string& reason, std::string* error) {
    // Carriage returns and newlines become spaces, so the reason stays the single second line that
    // ReadStartFailure requires.
    std::string line = reason;
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::string cause;
    // Written whole as "<id>\n<reason>\n"; error is filled only when the caller passed one.
    if (WriteFileAtomically(StartFailurePath(databaseFolder),
                            std::to_string(processId) + "\n" + line + "\n", cause))
        return true;
    if (error) *error = cause;
    return false;
}

std::string StartFailureStamp(const std::string& databaseFolder) {
    struct stat status {};
    if (lstat(StartFailurePath(databaseFolder).c_str(), &status) != 0) return {};
    // Device, inode, modification time to the nanosecond and size: a change to any of them makes
    // the stamp differ, and a missing file stamps empty.
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) +
           ":" + std::to_string(status.st_size);
}

std::string ReadStartFailure(const std::string& databaseFolder, int32_t processId,
                             const std::string& before) {
    // An unchanged stamp means this is the file that was already there, so it holds no new reason;
    // an empty before skips this check.
    if (!before.empty() && StartFailureStamp(databaseFolder) == before) return {};
    std::string text;
    std::string fault;
    if (!ReadPlainFile(StartFailurePath(databaseFolder), kMaxFileSize, text, fault)) return {};
    const std::string expected = std::to_string(processId) + "\n";
    if (processId <= 0 || text.size() <= expected.size() || text.rfind(expected, 0) != 0 ||
        text.back() != '\n') {
        return {};
    }
    // For process 42 and the 12-byte text "42\nno space\n", the reason is the 8 bytes from offset
    // 3: "no space".
    const std::string reason = text.substr(expected.size(), text.size() - expected.size() - 1);
    return reason.find('\n') == std::string::npos ? reason : std::string();
}

void RemoveStartFailure(const std::string& databaseFolder) {
    // A missing file or a failed removal is ignored.
    std::error_code ignored;
    std::filesystem::remove(StartFailurePath(databaseFolder), ignored);
}
