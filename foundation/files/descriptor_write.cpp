// The write loop shared by the atomic and the in-place writers.
#include "foundation/files/descriptor_write.h"

#include <unistd.h>

#include <cerrno>

bool WriteAllToDescriptor(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}
