// Console lines on standard output and in the parent's pipe: the bytes written, the cut of
// long lines, the console lock, lines from many threads that must never interleave, and
// the same lines in the log-file sink and at the console listeners.
#include "foundation/console/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/temp_folder.h"
#include "foundation/console/console_listeners.h"
#include "foundation/console/console_lock.h"
#include "foundation/console/log_file_writer.h"
#include "foundation/console/output_pipe.h"
#include "support/temp_folder.h"

namespace {

// Reads a descriptor to its end on a thread of its own.
class Drain {
  public:
    // The worker thread starts inside the initializer list. This is safe only because thread_ is
    // declared after fd_ and bytes_, so both are built before Run can touch them. Moving thread_
    // above them would let Run append to a string that does not exist yet.
    explicit Drain(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    // Joining here covers a test that leaves early after a failed ASSERT. Destroying a std::thread
    // that can still be joined would call std::terminate.
    ~Drain() { Join(); }
    // Blocks until Run sees the end of the stream, which happens once every write end is closed. A
    // second call just returns the same bytes, because the thread can no longer be joined.
    const std::string& Join() {
        if (thread_.joinable()) thread_.join();
        return bytes_;
    }

  private:
    // Reads in 64 KiB chunks until end of file or an error, then closes the descriptor, which the
    // Drain owns.
    void Run() {
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            // A read cut short by a signal is not the end of the stream, so it is tried again.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            bytes_.append(buffer, static_cast<size_t>(got));
        }
        close(fd_);
    }
    int fd_;
    std::string bytes_;
    std::thread thread_;
};

// Points XDG_RUNTIME_DIR at a private folder for one test and makes sure the console
// writes to standard output again afterwards.
class ConsoleTest : public testing::Test {
  protected:
    // The fresh folder holds no FIFO, so this redirect leaves the console on standard output. The
    // first output test checks exactly that with IsOutputRedirected.
    void SetUp() override {
        ASSERT_TRUE(temp_.Ok());
        folder_ = temp_.Path();
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old != nullptr) oldRuntimeDir_ = old;
        // This flag is kept apart from the saved value because an empty oldRuntimeDir_ cannot tell
        // "unset" from "set to empty". TearDown needs that difference to restore the variable
        // exactly.
        hadRuntimeDir_ = old != nullptr;
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        RedirectStdoutToParentPipe();
    }
    void TearDown() override {
        if (hadRuntimeDir_) {
            setenv("XDG_RUNTIME_DIR", oldRuntimeDir_.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        // This runs after the variable is restored, so a FIFO redirect a test left open is looked
        // up again instead of being carried into the next test.
        RedirectStdoutToParentPipe();
    }

    // Everything written to standard output while body runs.
    template <class Body> std::string CaptureStdout(Body body) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        // Flushing before fd 1 is swapped keeps text that stdio buffered earlier out of the
        // capture.
        fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        // Closing our copy right away leaves fd 1 as the only write end. Restoring fd 1 later then
        // closes the last writer, and the Drain sees end of file.
        close(fds[1]);
        // The drain reads while body runs, so output larger than the pipe buffer, such as
        // 70000-byte lines, cannot block the writer.
        Drain drain(fds[0]);
        body();
        // Pushes what stdio still buffers into the pipe before fd 1 is pointed back.
        fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        return drain.Join();
    }

    // Everything that reaches the parent's pipe while body runs.
    template <class Body> std::string CapturePipe(Body body) {
        const std::string path = ParentPipePath();
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        // A blocking open of a FIFO would wait for a writer that does not exist yet, so the reader
        // opens non-blocking first.
        const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(reader, 0);
        // Blocking mode is restored. Otherwise a read on an empty FIFO returns EAGAIN, which Run
        // treats as the end and stops early.
        fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
        // The reader is already open, so the console's own open of the FIFO succeeds and output
        // goes there.
        RedirectStdoutToParentPipe();
        EXPECT_TRUE(IsOutputRedirected());
        Drain drain(reader);
        body();
        // With the name removed, the next redirect finds no FIFO and falls back to standard
        // output.
        unlink(path.c_str());
        RedirectStdoutToParentPipe(); // closes our end: the reader sees the end
        return drain.Join();
    }

    test_support::TempFolder temp_{"console_test"};
    std::string folder_;
    std::string oldRuntimeDir_;
    bool hadRuntimeDir_ = false;
};

// Builds a string from byte values. Values above 0x7F wrap into char through the cast.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// ParentPipePath reads the variable on every call. With pid 4242 it gives "<folder>/4242cout";
// with the variable unset it falls back to /tmp.
TEST_F(ConsoleTest, PipePathIsNamedAfterTheProcess) {
    EXPECT_EQ(ParentPipePath(), folder_ + "/" + std::to_string(getpid()) + "cout");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(ParentPipePath(), "/tmp/" + std::to_string(getpid()) + "cout");
}

TEST_F(ConsoleTest, LineGoesToStandardOutputAsNarrowBytes) {
    EXPECT_FALSE(IsOutputRedirected());
    EXPECT_EQ(CaptureStdout([] { WriteConsoleText("OK"); }), Bytes({0x4F, 0x4B, 0x0A}));
}

// Capturing standard output inside the pipe capture shows that nothing reaches fd 1 while
// redirected. Each character becomes two bytes, low byte first.
TEST_F(ConsoleTest, LineGoesIntoThePipeAsUTF16LittleEndian) {
    std::string onStdout;
    const std::string inPipe =
        CapturePipe([&] { onStdout = CaptureStdout([] { WriteConsoleText("OK"); }); });
    EXPECT_EQ(inPipe, Bytes({0x4F, 0x00, 0x4B, 0x00, 0x0A, 0x00}));
    EXPECT_EQ(onStdout, "");
}

// PrintConsoleMessage takes UTF-8. The quotes map to single narrow bytes on standard output and
// back to their wide values in the pipe. The é has no table entry, so it becomes '?' on both
// paths.
TEST_F(ConsoleTest, TypographicQuotesSurviveBothRoads) {
    const char* format = "\xE2\x80\x9C%s\xE2\x80\x9D caf\xC3\xA9 %d"; // “%s” café %d
    EXPECT_EQ(CaptureStdout([&] { PrintConsoleMessage(format, "x", 7); }), "\x93x\x94 caf? 7\n");
    EXPECT_EQ(CapturePipe([&] { PrintConsoleMessage(format, "x", 7); }),
              Bytes({0x1C, 0x20, 'x', 0,   0x1D, 0x20, ' ', 0,   'c', 0,    'a',
                     0,    'f',  0,   '?', 0,    ' ',  0,   '7', 0,   0x0A, 0}));
}

// PrintConsoleText takes narrow text. Standard output gets the bytes unchanged, while the pipe
// widens them through the table read backwards.
TEST_F(ConsoleTest, NarrowTextPassesAsItIs) {
    EXPECT_EQ(CaptureStdout([] { PrintConsoleText("%s=%d \x93\xE9", "n", -3); }),
              "n=-3 \x93\xE9\n");
    EXPECT_EQ(CapturePipe([] { PrintConsoleText("\x93\xE9"); }),
              Bytes({0x1C, 0x20, 0xE9, 0x00, 0x0A, 0x00}));
}

// Each byte of the bad sequence, a lone 0xFF and a lead byte missing its continuation, becomes one
// '?'.
TEST_F(ConsoleTest, InvalidUTF8ArgumentPrintsAsQuestionMarks) {
    EXPECT_EQ(CaptureStdout([] { PrintConsoleMessage("[%s]", "\xFF\xC3"); }), "[??]\n");
}

TEST_F(ConsoleTest, LongLinesPrintWholeUpTo65535Characters) {
    const std::string tenThousand(10000, 'a');
    EXPECT_EQ(CaptureStdout([&] { PrintConsoleText("%s", tenThousand.c_str()); }),
              tenThousand + "\n");
    EXPECT_EQ(CaptureStdout([&] { PrintConsoleMessage("%s", tenThousand.c_str()); }),
              tenThousand + "\n");

    // The cut is 65535 characters plus the newline, on both the narrow and the UTF-8 entry point.
    const std::string seventyThousand(70000, 'b');
    EXPECT_EQ(CaptureStdout([&] { PrintConsoleText("%s", seventyThousand.c_str()); }),
              std::string(65535, 'b') + "\n");
    EXPECT_EQ(CaptureStdout([&] { PrintConsoleMessage("%s", seventyThousand.c_str()); }),
              std::string(65535, 'b') + "\n");

    // 70000 left double quotes: three UTF-8 bytes each, one character each.
    std::string quotes;
    for (int i = 0; i < 70000; ++i)
        quotes += "\xE2\x80\x9C";
    // 210000 bytes of input give exactly 65535 narrow bytes, so the limit counts characters, not
    // input bytes.
    EXPECT_EQ(CaptureStdout([&] { PrintConsoleMessage("%s", quotes.c_str()); }),
              std::string(65535, '\x93') + "\n");
}

TEST_F(ConsoleTest, ThePipeIsOpenedOnlyWhenItIsAFifoWithAReader) {
    const std::string path = ParentPipePath();

    // A FIFO that nobody reads: the non-blocking open fails at once.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    RedirectStdoutToParentPipe();
    EXPECT_FALSE(IsOutputRedirected());
    unlink(path.c_str());

    // A regular file of that name is never written.
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("keep", file);
    fclose(file);
    RedirectStdoutToParentPipe();
    EXPECT_FALSE(IsOutputRedirected());
    EXPECT_EQ(CaptureStdout([] { WriteConsoleText("x"); }), "x\n");
    // Four bytes, "keep": the redirect left the regular file untouched.
    EXPECT_EQ(std::filesystem::file_size(path), 4u);
    unlink(path.c_str());

    // Nor a link to a FIFO.
    const std::string target = folder_ + "/target";
    ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    // The target FIFO has a reader, so the refusal that follows can only come from the path being
    // a link.
    const int reader = open(target.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    RedirectStdoutToParentPipe();
    EXPECT_FALSE(IsOutputRedirected());
    close(reader);
}

// A write to a FIFO whose last reader has gone fails with EPIPE and can raise SIGPIPE. The test
// passes only if the process survives both writes and no SIGPIPE is left pending.
TEST_F(ConsoleTest, AVanishedReaderLosesTheLineButNotTheProcess) {
    const std::string path = ParentPipePath();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    RedirectStdoutToParentPipe();
    ASSERT_TRUE(IsOutputRedirected());
    close(reader);
    WriteConsoleText("nobody reads this");
    WriteConsoleText("nor this");
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST_F(ConsoleTest, TheConsoleLockIsReentrantAndCanBeTriedWithATimeLimit) {
    std::recursive_timed_mutex& section = ConsoleCriticalSection();
    std::string out = CaptureStdout([&] {
        std::lock_guard<std::recursive_timed_mutex> held(section);
        // The same thread already holds the lock through held, so this write must take it a second
        // time. A non-recursive lock would deadlock here.
        WriteConsoleText("inside");
        bool tookIt = true;
        std::thread other([&] { tookIt = section.try_lock_for(std::chrono::milliseconds(20)); });
        // The join orders the other thread's write of tookIt before it is read.
        other.join();
        EXPECT_FALSE(tookIt);
    });
    EXPECT_EQ(out, "inside\n");
}

// Runs threads that each print lines longer than the kernel's atomic pipe write and checks
// that every line arrived whole.
void ExpectWholeLines(const std::string& output, size_t lineLength, int threads, int lines) {
    // Lines are counted by their letter. A missing final newline, a wrong length or a spliced line
    // fails at once.
    std::map<char, int> counts;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = output.substr(start, end - start);
        ASSERT_EQ(line.size(), lineLength);
        // npos means every character equals the first. A line spliced from two threads would hold
        // two letters.
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "mixed line";
        ++counts[line[0]];
        start = end + 1;
    }
    ASSERT_EQ(counts.size(), static_cast<size_t>(threads));
    for (const auto& [letter, count] : counts)
        EXPECT_EQ(count, lines) << letter;
}

void PrintFromThreads(size_t lineLength, int threads, int lines) {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value, so each worker keeps its own letter: 8 threads print 'a' to 'h'.
        workers.emplace_back([=] {
            const std::string line(lineLength, static_cast<char>('a' + t));
            for (int i = 0; i < lines; ++i)
                PrintConsoleText("%s", line.c_str());
        });
    }
    for (std::thread& worker : workers)
        worker.join();
}

TEST_F(ConsoleTest, LinesFromManyThreadsNeverInterleave) {
    // 9000 characters is more than PIPE_BUF (4096 on Linux), so the kernel alone would not keep a
    // line's write atomic. In the pipe each line is 18002 bytes.
    constexpr size_t kLength = 9000;
    constexpr int kThreads = 8;
    constexpr int kLines = 40;
    const std::string onStdout = CaptureStdout([] { PrintFromThreads(kLength, kThreads, kLines); });
    ExpectWholeLines(onStdout, kLength, kThreads, kLines);

    const std::string inPipe = CapturePipe([] { PrintFromThreads(kLength, kThreads, kLines); });
    // Every character is ASCII, so each UTF-16 unit has a zero high byte. Dropping it gives narrow
    // lines for the same check.
    ASSERT_EQ(inPipe.size() % 2, 0u);
    std::string narrow;
    for (size_t i = 0; i < inPipe.size(); i += 2) {
        ASSERT_EQ(inPipe[i + 1], '\0');
        narrow.push_back(inPipe[i]);
    }
    ExpectWholeLines(narrow, kLength, kThreads, kLines);
}

// Keeps the lines it is told of; prints one line of its own for each when asked to.
class RecordingListener : public ConsoleListener {
  public:
    // heard_ is a reference, so the vector must outlive the listener's registration.
    RecordingListener(std::vector<std::string>& heard, std::string name, bool echo = false)
        : heard_(heard), name_(std::move(name)), echo_(echo) {}
    void OnConsoleLine(std::string_view line) override {
        heard_.push_back(name_ + ":" + std::string(line));
        // Writes a console line from inside the callback, to show what listeners receive while a
        // line is being delivered.
        if (echo_) WriteConsoleText("echo " + std::string(line));
    }

  private:
    std::vector<std::string>& heard_;
    std::string name_;
    bool echo_;
};

TEST_F(ConsoleTest, ListenersHearEveryLineInKeyOrderButNotTheirOwn) {
    std::vector<std::string> heard;
    // Registered as 20 then 10, yet heard lists 10 first, so listeners run in ascending key order.
    // The echo reaches standard output but no listener, not even the other one.
    RecordingListener second(heard, "second", true), first(heard, "first");
    AddConsoleListener(20, second);
    AddConsoleListener(10, first);
    const std::string out = CaptureStdout([] { WriteConsoleText("OK"); });
    // Listeners are removed by key before these stack objects go out of scope.
    RemoveConsoleListener(20);
    RemoveConsoleListener(10);
    EXPECT_EQ(CaptureStdout([] { WriteConsoleText("after"); }), "after\n");

    EXPECT_EQ(out, "OK\necho OK\n") << "the listener's own line is written";
    EXPECT_EQ(heard, (std::vector<std::string>{"first:OK", "second:OK"}));
}

TEST_F(ConsoleTest, TheLogFileSinkGetsEachLineWithACarriageReturn) {
    TempFolder logs;
    LogFileWriter writer;
    ASSERT_TRUE(writer.Open(logs.Root(), "console.log"));
    // The sink is held by pointer, so it is cleared before Close and before writer is destroyed.
    SetLogFileSink(&writer);
    const std::string out = CaptureStdout([] {
        WriteConsoleText("one");
        PrintConsoleText("%d", 2);
    });
    SetLogFileSink(nullptr);
    CaptureStdout([] { WriteConsoleText("not logged"); });
    writer.Close();
    EXPECT_EQ(out, "one\n2\n");
    // The file gets CR LF after each line while standard output gets LF alone. The line written
    // after clearing the sink is absent.
    EXPECT_EQ(logs.ReadFile("console.log"), "one\r\n2\r\n");
}

} // namespace
