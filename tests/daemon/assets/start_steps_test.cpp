// Each change a start makes is one step with its line in the start log (StartSteps): a
// signal that ends the start takes the step first, so no change it saved is left without its
// line. Here the log is a named pipe kept full, so the start stops in the write of its first
// line, after the change is made: the step must be held there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <thread>

#include "daemon/folders/start_log.h"
#include "tests/daemon/support/wagon_table.h"

namespace {

using daemon_test::WagonTable;

// What the pipe holds now, read without waiting.
std::string Drain(int pipe) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(pipe, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

TEST(StartSteps, AChangeOfTheStartAndItsLineAreOneStep) {
    const struct {
        const char* what;
        void (*leave)(const WagonTable&); // the folder the start changes
        const char* line;                 // in the change's line
    } cases[] = {
        {"an adoption",
         [](const WagonTable& wagon) { wagon.MakeCopy("local/lamp", "lamp", "<kuid:12:9>"); },
         " is adopted, installed"},
        {"a folder a restored record takes",
         [](const WagonTable& wagon) { wagon.Rename("local/wagon", "local/wagon_b"); },
         ": the asset takes it"},
        {"a folder kept in the trash",
         [](const WagonTable& wagon) { wagon.MakeCopy("local/stray", "stray", "-"); },
         ", kept as "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        c.leave(wagon);
        const std::string log = wagon.folder.Path(WagonTable::UserData("kavdaemon.log"));
        ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
        // A reader of the test's own, so the start's open goes through, and the pipe full,
        // so its write waits until the test reads.
        const int pipe = open(log.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(pipe, 0);
        const std::string fill(4096, 'x');
        while (write(pipe, fill.data(), fill.size()) > 0) {
        }
        while (write(pipe, "x", 1) == 1) {
        }
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, log.c_str(), IN_OPEN), 0);

        std::thread start([&wagon] { wagon.table.RecoverLocalFolders(); });
        char event[sizeof(inotify_event) + NAME_MAX + 1];
        const bool opened = read(watch, event, sizeof event) > 0;
        const bool free = StartSteps().try_lock();
        if (free) StartSteps().unlock();
        std::string written = Drain(pipe);
        start.join();
        written += Drain(pipe);
        close(watch);
        close(pipe);
        EXPECT_TRUE(opened);
        EXPECT_FALSE(free);
        EXPECT_NE(written.find(c.line), std::string::npos) << written;
    }
}

} // namespace
