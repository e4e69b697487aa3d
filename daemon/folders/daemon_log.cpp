// The daemon's log of folder failures (daemon_log.h), through the start log's writer.
#include "daemon/folders/daemon_log.h"

#include <cstdio>
#include <mutex>

#include "daemon/folders/start_log.h"

namespace {

std::mutex gLock;
std::filesystem::path gUserData;

} // namespace

void SetDaemonLogFolder(const std::filesystem::path& userData) {
    std::lock_guard<std::mutex> hold(gLock);
    gUserData = userData;
}

void LogDaemonLine(const std::string& line) {
    std::lock_guard<std::mutex> hold(gLock);
    if (gUserData.empty()) {
        std::fprintf(stderr, "kavdaemon: %s\n", line.c_str());
        return;
    }
    ReportStart(gUserData, {line});
}
