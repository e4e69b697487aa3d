// scripts/wait-for-package-manager, the step that makes scripts/setup wait while another
// process holds the package manager, run on lock files of the test's own: free locks pass at
// once and silently, a lock still held at the end of the bound fails naming the file and the
// process, and a lock released while the step waits lets it pass after one line saying what
// it waited for. The holder is flock(1): the step reads /proc/locks, which lists its lock
// as it lists the fcntl locks of apt and dpkg.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

// Holds the lock file $2 through flock(1), which keeps this shell's process id, while the
// step waits at most 0 seconds on $2 and $3; prints the holder's id first.
constexpr const char* kHeldThroughout = R"(echo $$
exec flock "$2" "$1" 0 "$3" "$2"
)";

// Holds the lock file $2 through flock(1) running a cat that reads this shell's pipe, starts
// the step with a bound of a minute, reads the first line it writes (so the step has seen
// the lock held), closes the pipe (cat and flock end, and the lock is free), and prints the
// holder's id, that line, and the step's further output and exit status.
constexpr const char* kReleasedWhileWaiting = R"(coproc holder {
  flock "$2" bash -c 'echo $PPID; exec cat >/dev/null'
}
read -r holder_pid <&"${holder[0]}"
exec 3< <(exec {holder[1]}>&-; "$1" 60 "$2" 2>&1; echo "exit $?")
read -r waiting <&3
exec {holder[1]}>&-
echo "$holder_pid"
echo "$waiting"
cat <&3
)";

class PackageManagerWaitE2E : public testing::Test {
  protected:
    void SetUp() override {
        for (const fs::path& lock : {First(), Second()})
            std::ofstream(lock) << "";
    }

    fs::path First() const { return install_.FilesFolder() / "lock-frontend"; }
    fs::path Second() const { return install_.FilesFolder() / "lock"; }

    e2e::ToolResult Bash(const char* script, const std::vector<std::string>& args) const {
        std::vector<std::string> all = {"-c", script, "driver"};
        all.insert(all.end(), args.begin(), args.end());
        const e2e::ToolResult result = install_.RunProgram("/bin/bash", all);
        EXPECT_FALSE(result.timedOut);
        return result;
    }

    static std::string Step() {
        return (test_support::SourceTree() / "scripts" / "wait-for-package-manager").string();
    }

    e2e::Installation install_;
};

TEST_F(PackageManagerWaitE2E, FreeLocksPassAtOnceAndSilently) {
    const fs::path missing = install_.FilesFolder() / "not-made-yet";
    const e2e::ToolResult result =
        install_.RunProgram(Step(), {"0", First().string(), missing.string(), Second().string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

TEST_F(PackageManagerWaitE2E, ALockHeldPastTheBoundFailsNamingTheFileAndItsHolder) {
    const e2e::ToolResult result =
        Bash(kHeldThroughout, {Step(), Second().string(), First().string()});
    EXPECT_EQ(result.exitCode, 1);
    const std::string holder = result.out.substr(0, result.out.find('\n'));
    EXPECT_EQ(result.err, "setup: the package manager is still busy after 0 seconds: " +
                              Second().string() + " is held by process " + holder + " (flock)\n");
}

TEST_F(PackageManagerWaitE2E, ALockReleasedWhileWaitingPassesAfterSayingWhatItWaitedFor) {
    const e2e::ToolResult result = Bash(kReleasedWhileWaiting, {Step(), First().string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string holder = result.out.substr(0, result.out.find('\n'));
    EXPECT_EQ(result.out, holder + "\nsetup: waiting up to 60 seconds for the package manager: " +
                              First().string() + " is held by process " + holder +
                              " (flock)\nexit 0\n");
}

} // namespace
