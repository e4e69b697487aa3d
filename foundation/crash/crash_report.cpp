// Writing the crash report with write(2), the unwinder's return addresses named by
// backtrace_symbols_fd, and a copy of /proc/self/maps read with read(2): no heap, no stdio,
// no locks. The one-report rule is an atomic state (none, writing, written) that a second
// faulting thread waits on, bounded.
#include "foundation/crash/crash_report.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/build_identity.h"
#include "foundation/console/console_lock.h"
#include "foundation/crash/bounded_console_lock.h"
#include "foundation/crash/fault_signals.h"
#include "foundation/crash/signal_safe_writer.h"
#include "foundation/crash/unique_file.h"
#include "foundation/crash/unwind_backtrace.h"

namespace {

// Only the thread that moves the state from kNoReport writes, and nothing sets kNoReport again, so
// a process gets at most one report.
enum ReportState { kNoReport, kWritingReport, kReportWritten };

std::atomic<int> g_reportState{kNoReport};
// CreateMiniDump runs inside signal handlers, where an atomic built on a lock could deadlock
// against the interrupted thread.
static_assert(std::atomic<int>::is_always_lock_free, "used in signal handlers");

constexpr const char* kReportFolder = ""; // the current folder
constexpr int kMaxFrames = 64;
// A second faulting thread waits at least two seconds in all (2000 tries, 1 ms apart) for the
// first report, then goes on even if it is unfinished.
constexpr int kWaitTries = 2000;
constexpr long kWaitPauseNanoseconds = 1000 * 1000;

// Built at compile time so the handler needs no heap or formatting. Example: build 4711 puts its
// digits into digits as 1, 1, 7, 4, which are copied back in reverse to give "Kodrin-4711.dmp". A
// build number of 0 or less adds no digits. The zero-filled array keeps the name terminated.
constexpr auto kReportName = [] {
    std::array<char, 32> name{};
    const char prefix[] = "Kodrin-";
    const char suffix[] = ".dmp";
    size_t used = 0;
    for (size_t i = 0; prefix[i]; ++i)
        name[used++] = prefix[i];
    char digits[12]{};
    size_t count = 0;
    for (int32_t value = BuildIdentity::kBuildNumber; value > 0; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    while (count > 0)
        name[used++] = digits[--count];
    for (size_t i = 0; suffix[i]; ++i)
        name[used++] = suffix[i];
    return name;
}();

void WriteSignal(SignalSafeWriter& out, const FaultDetails& details) {
    out.Text("signal: ").Decimal(details.signal);
    // Known fault signals get their name and description after the number; others show only the
    // number.
    if (const FaultSignal* row = FindFaultSignal(details.signal))
        out.Text(" ").Text(row->name).Text(" (").Text(row->description).Text(")");
    out.Text("\n");
    // A requested report has no real fault code; a signal sent by another process shows the
    // sender's id instead of a fault address.
    if (details.requested) {
        out.Line("code: requested (the process went on)");
    } else {
        out.Text("code: ").Decimal(details.code).Text("\n");
    }
    if (details.sender != 0) {
        out.Text("sent by process: ").Decimal(details.sender).Text("\n");
    } else {
        out.Text("address: ").Hex(details.address).Text("\n");
    }
}

void WriteBacktrace(int fd) {
    void* frames[kMaxFrames];
    int count = UnwindBacktrace(frames, kMaxFrames);
    // backtrace_symbols_fd writes the symbol lines straight to the descriptor, without allocating
    // as backtrace_symbols does.
    backtrace_symbols_fd(frames, count, fd);
}

void CopyMemoryMap(int fd) {
    int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    char buffer[4096];
    ssize_t got;
    // read returns 0 at end of file and -1 on error; either ends the copy, and each partial read
    // is written as it came.
    while ((got = read(maps, buffer, sizeof buffer)) != 0) {
        if (got < 0) break;
        WriteAllSignalSafe(fd, buffer, static_cast<size_t>(got));
    }
    close(maps);
}

void WriteReport(int fd, const FaultDetails& details) {
    SignalSafeWriter out(fd);
    out.Text("KodrinUtil crash report, build ").Decimal(BuildIdentity::kBuildNumber).Text("\n");
    WriteSignal(out, details);
    out.Text("process: ").Decimal(getpid()).Text("\n");
    out.Text("thread: ").Decimal(gettid()).Text("\n");
    out.Line("backtrace:");
    // The writer's buffered text goes out before the backtrace and the memory map are written
    // straight to fd, so the sections appear in order.
    out.Flush();
    WriteBacktrace(fd);
    out.Line("memory map:");
    out.Flush();
    CopyMemoryMap(fd);
}

void WaitForTheFirstReport() {
    for (int attempt = 0; attempt < kWaitTries; ++attempt) {
        // The state never returns to kNoReport, so any value other than kWritingReport means the
        // first report is done.
        if (g_reportState.load() != kWritingReport) return;
        timespec pause{0, kWaitPauseNanoseconds};
        nanosleep(&pause, nullptr);
    }
}

} // namespace

const char* CrashReportName() {
    return kReportName.data();
}

void CreateMiniDump(const FaultDetails& details) {
    int expected = kNoReport;
    // compare_exchange_strong lets exactly one thread claim the report; any other thread waits for
    // it and returns without writing a second file.
    if (!g_reportState.compare_exchange_strong(expected, kWritingReport)) {
        WaitForTheFirstReport();
        return;
    }
    // errno is saved because open, write and close would otherwise change it for the interrupted
    // code.
    int savedErrno = errno;
    char path[4096];
    // If no file can be created, nothing is written, but the state still becomes kReportWritten,
    // so no later fault tries again.
    int fd = CreateUniqueFile(kReportFolder, CrashReportName(), path, sizeof path);
    if (fd >= 0) {
        WriteReport(fd, details);
        close(fd);
    }
    g_reportState.store(kReportWritten);
    errno = savedErrno;
}

void RaiseAccessViolation() {
    // While the bounded lock is held, other threads' console output waits until the report is
    // written; the report is made whether or not the lock was taken, and the lock is released only
    // if it was.
    bool locked = TakeConsoleCriticalSectionBriefly();
    // Marked as requested, so the report says the process went on instead of printing a fault
    // code.
    CreateMiniDump({SIGSEGV, 0, 0, true});
    if (locked) ConsoleCriticalSection().unlock();
}

void PrepareCrashReport() {
    void* frame[1];
    // Runs the unwinder once for a single frame and drops the result, so a later call from the
    // fault path is not its first.
    UnwindBacktrace(frame, 1);
}
