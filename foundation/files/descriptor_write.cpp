// The write loop shared by the atomic and the in-place writers. SIGPIPE is blocked on the
// calling thread for the loop; one that a write raised is taken off again before the mask
// is restored, one that was pending before is left alone.
#include "foundation/files/descriptor_write.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool IsPending(int signal) {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, signal) == 1;
}

bool WriteLoop(int fd, std::string_view bytes) {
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

} // namespace

bool WriteAllToDescriptor(int fd, std::string_view bytes) {
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const bool wasPending = IsPending(SIGPIPE);
    const bool ok = WriteLoop(fd, bytes);
    const int code = errno;
    if (!ok && code == EPIPE && !wasPending) {
        const timespec noWait{};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = code;
    return ok;
}
