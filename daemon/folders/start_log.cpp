// Appends the lines of one call with one write, so another writer never splits them apart.
#include "daemon/folders/start_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

// localtime_r fills a local tm rather than a shared static one, so calls from several threads do
// not clash.
std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

std::string StartLogStamp(const std::tm& local) {
    char stamp[96];
    // The trailing space parts the stamp from the line.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return stamp;
}

void ReportStart(const std::filesystem::path& userData, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    // Every line of one call gets the same stamp.
    const std::string stamp = StartLogStamp(LocalNow());
    std::string text;
    for (const std::string& line : lines) {
        std::fprintf(stderr, "kavdaemon: %s\n", line.c_str());
        text += stamp + line + "\n";
    }
    const std::filesystem::path log = userData / kStartLogName;
    // O_APPEND places each write at the file's end at that moment.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Retries partial writes; an error or a zero-byte write drops the rest.
    for (size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
    ::close(fd);
}

std::mutex& StartSteps() {
    // A function-local static, made on first use: one mutex for the process.
    static std::mutex steps;
    return steps;
}
