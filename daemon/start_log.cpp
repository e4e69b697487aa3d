// Appends with one write per start, so two lines of one start are never split apart.
#include "daemon/start_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "foundation/console/log_time_stamp.h"

void ReportStart(const std::filesystem::path& userData, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    // One stamp is taken for the whole call, so every line of a start carries the same time.
    const std::string stamp = LogTimeStamp(LogStampClock::System()).Now();
    std::string text;
    for (const std::string& line : lines) {
        std::fprintf(stderr, "kavdaemon: %s\n", line.c_str());
        text += stamp + line + "\n";
    }
    const std::filesystem::path log = userData / kStartLogName;
    // O_APPEND places each write at the end of the file, even when another process appends too.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    for (size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        // An error or a zero-byte write stops the loop, and the rest is dropped, since the log is
        // only a report.
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
    ::close(fd);
}
