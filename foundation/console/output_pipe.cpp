// The FIFO is checked with lstat before it is opened (a regular file, device or link of
// that name is never opened) and again with fstat after. It is opened non-blocking, so a
// FIFO without a reader fails at once instead of hanging, then switched to blocking
// writes. A write to a pipe whose reader went away fails instead of raising SIGPIPE
// (WriteAllToDescriptor); a failed write loses the line, as a console write that fails does.
#include "foundation/console/output_pipe.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/console/console_lock.h"
#include "foundation/console/console_text.h"
#include "foundation/files/descriptor_write.h"

namespace {

// Guarded by the console critical section; constant-initialised, so usable from any
// static initialiser.
int g_pipe = -1;
bool g_opened = false;

bool IsOurFifo(const struct stat& status) {
    return S_ISFIFO(status.st_mode) && status.st_uid == geteuid();
}

int OpenParentPipe() {
    const std::string path = ParentPipePath();
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !IsOurFifo(status)) return -1;
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &status) != 0 || !IsOurFifo(status) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void EnsureOpened() {
    std::lock_guard<std::recursive_timed_mutex> lock(ConsoleCriticalSection());
    if (!g_opened) RedirectStdoutToParentPipe();
}

std::string UTF16LittleEndian(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

[[maybe_unused]] const bool kOpenedBeforeEntry = (EnsureOpened(), true);

} // namespace

std::string ParentPipePath() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || *folder == '\0') folder = "/tmp";
    return std::string(folder) + "/" + std::to_string(getpid()) + "cout";
}

void RedirectStdoutToParentPipe() {
    std::lock_guard<std::recursive_timed_mutex> lock(ConsoleCriticalSection());
    if (g_pipe >= 0) close(g_pipe);
    g_pipe = OpenParentPipe();
    g_opened = true;
}

bool IsOutputRedirected() {
    EnsureOpened();
    std::lock_guard<std::recursive_timed_mutex> lock(ConsoleCriticalSection());
    return g_pipe >= 0;
}

void WriteConsoleOutput(std::string_view line) {
    std::lock_guard<std::recursive_timed_mutex> lock(ConsoleCriticalSection());
    EnsureOpened();
    if (g_pipe >= 0) {
        WriteAllToDescriptor(g_pipe, UTF16LittleEndian(NarrowToWideText(line)));
        return;
    }
    std::fflush(stdout);
    WriteAllToDescriptor(STDOUT_FILENO, line);
}
