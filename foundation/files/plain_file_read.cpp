// POSIX calls, so a FIFO is refused before any read could wait on it.
#include "foundation/files/plain_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ReadPlainFile(int handle, size_t limit, std::string& text, std::string& fault) {
    struct stat status {};
    if (fstat(handle, &status) != 0) {
        fault = std::strerror(errno);
        return false;
    }
    // FIFOs, devices, sockets and folders are refused before any read could wait on them.
    if (!S_ISREG(status.st_mode)) {
        fault = "it is not a plain file";
        return false;
    }
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(handle, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            fault = std::strerror(errno);
            return false;
        }
        // A read of 0 bytes is end of file; text holds the whole file.
        if (got == 0) return true;
        text.append(buffer, static_cast<size_t>(got));
        // The limit is checked after each append, so a file of exactly limit bytes passes. With
        // limit 100, a 150-byte file is refused after its first read.
        if (text.size() > limit) {
            fault = "it is longer than " + std::to_string(limit) + " bytes";
            return false;
        }
    }
}

bool ReadPlainFile(const std::string& path, size_t limit, std::string& text, std::string& fault) {
    // O_NOFOLLOW makes a link at the last step fail the open. O_NONBLOCK keeps the open of a FIFO
    // from waiting for a writer.
    const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (handle < 0) {
        fault = std::strerror(errno);
        return false;
    }
    const bool read = ReadPlainFile(handle, limit, text, fault);
    // A failure to close is ignored; the result of the read stands.
    close(handle);
    return read;
}
