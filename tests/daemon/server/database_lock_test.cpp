// The database lock that keeps a second daemon off a database: the first to ask takes it and
// says who it is beside it (and in the lock file), a second (another open file, as another
// process would be) is turned away and reads who holds it, a look never takes it, and it is
// free once released. A lock that cannot be taken, or whose file cannot be written, says
// which file and why; a withdrawal of the port that cannot be written removes the holder
// file; a lock file of this user that its mode shuts out is given back its owner's access.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "engine/temp_folder.h"
#include "foundation/ipc/database_lock.h"

namespace {

namespace fs = std::filesystem;

const std::string kPid = std::to_string(getpid());

// open(2) as a user whom the mode binds (the tests may run as root, whom no mode stops).
int OpenAsUser(const char* path, int flags, mode_t mode) {
    struct stat status {};
    if (stat(path, &status) == 0 && S_ISREG(status.st_mode)) {
        const bool own = status.st_uid == geteuid();
        const mode_t needed = own ? (S_IRUSR | S_IWUSR) : (S_IROTH | S_IWOTH);
        if ((status.st_mode & needed) != needed) {
            errno = EACCES;
            return -1;
        }
    }
    return open(path, flags, mode);
}

TEST(DatabaseLock, OneHolderAtATimeNamedBesideTheLock) {
    TempFolder folder;
    const std::string userData = folder.Path("UserData");
    folder.MakeFolder("UserData");
    EXPECT_FALSE(FindDatabaseHolder(userData));

    std::string failure;
    DatabaseLock first;
    ASSERT_EQ(first.Acquire(userData, "/run/ipc-one", failure), DatabaseLock::Result::kTaken);
    std::optional<DatabaseHolder> holder = FindDatabaseHolder(userData);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->processId, getpid());
    EXPECT_EQ(holder->ipcFolder, "/run/ipc-one");
    EXPECT_EQ(holder->port, 0);
    EXPECT_EQ(holder->holderFault, "");
    EXPECT_EQ(folder.ReadFile("UserData/kavdaemon.holder"), kPid + "\n/run/ipc-one\nstarting\n");
    EXPECT_EQ(folder.ReadFile("UserData/kavdaemon.lock"), kPid + "\n");

    DatabaseLock second;
    EXPECT_EQ(second.Acquire(userData, "/run/ipc-two", failure), DatabaseLock::Result::kHeld);
    holder = FindDatabaseHolder(userData);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->ipcFolder, "/run/ipc-one");

    first.Release();
    EXPECT_FALSE(FindDatabaseHolder(userData));
    EXPECT_FALSE(folder.Exists("UserData/kavdaemon.holder"));
    EXPECT_EQ(second.Acquire(userData, "/run/ipc-two", failure), DatabaseLock::Result::kTaken);
    EXPECT_EQ(FindDatabaseHolder(userData)->ipcFolder, "/run/ipc-two");
}

// The holder file says the holder is starting until its port is published, the port while
// it is published, and neither once the port is withdrawn.
TEST(DatabaseLock, TheHolderFileSaysWhileThePortIsPublished) {
    TempFolder folder;
    const std::string userData = folder.Path("UserData");
    folder.MakeFolder("UserData");
    std::string failure;
    DatabaseLock lock;
    ASSERT_EQ(lock.Acquire(userData, "/run/ipc", failure), DatabaseLock::Result::kTaken);

    EXPECT_EQ(folder.ReadFile("UserData/kavdaemon.holder"), kPid + "\n/run/ipc\nstarting\n");
    EXPECT_TRUE(FindDatabaseHolder(userData)->starting);
    EXPECT_EQ(FindDatabaseHolder(userData)->port, 0);

    ASSERT_TRUE(lock.SetPublishedPort(40123));
    EXPECT_EQ(folder.ReadFile("UserData/kavdaemon.holder"), kPid + "\n/run/ipc\n40123\n");
    EXPECT_EQ(FindDatabaseHolder(userData)->port, 40123);
    EXPECT_FALSE(FindDatabaseHolder(userData)->starting);
    ASSERT_TRUE(lock.SetPublishedPort(0));
    EXPECT_EQ(folder.ReadFile("UserData/kavdaemon.holder"), kPid + "\n/run/ipc\n");
    EXPECT_EQ(FindDatabaseHolder(userData)->port, 0);
    EXPECT_FALSE(FindDatabaseHolder(userData)->starting);
}

// A withdrawal that cannot be written (a folder in the way of the holder file's temporary
// name) removes the holder file: left naming the port, it would read as serving while the
// daemon ends; without it, the holder reads as one passing, and the lock file names it.
TEST(DatabaseLock, AWithdrawalThatCannotBeWrittenRemovesTheHolderFile) {
    TempFolder folder;
    const std::string userData = folder.Path("UserData");
    folder.MakeFolder("UserData");
    std::string failure;
    DatabaseLock lock;
    ASSERT_EQ(lock.Acquire(userData, "/run/ipc", failure), DatabaseLock::Result::kTaken);
    ASSERT_TRUE(lock.SetPublishedPort(40123));
    folder.MakeFolder("UserData/kavdaemon.holder.new");

    errno = 0;
    EXPECT_FALSE(lock.SetPublishedPort(0));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(folder.Exists("UserData/kavdaemon.holder"));
    const std::optional<DatabaseHolder> holder = FindDatabaseHolder(userData);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->port, 0);
    EXPECT_EQ(holder->holderFault, "No such file or directory");
    EXPECT_EQ(holder->processId, getpid());
}

// A holder file left by a killed daemon names nobody once the lock is free. One that is
// missing or does not read under a held lock gives its fault, and the lock file still
// names the process.
TEST(DatabaseLock, AHolderFileThatDoesNotReadLeavesTheLockFilesProcess) {
    TempFolder folder;
    const std::string userData = folder.Path("UserData");
    folder.MakeFolder("UserData");
    folder.WriteFile("UserData/kavdaemon.lock", "");
    folder.WriteFile("UserData/kavdaemon.holder", "4242\n/run/old\n");
    EXPECT_FALSE(FindDatabaseHolder(userData));

    std::string failure;
    DatabaseLock lock;
    ASSERT_EQ(lock.Acquire(userData, "/run/ipc", failure), DatabaseLock::Result::kTaken);
    const std::string notAHolder = "it does not name a process and an IPC folder";
    const struct {
        const char* text; // nullptr: no holder file
        std::string fault;
    } cases[] = {
        {nullptr, "No such file or directory"},
        {"", notAHolder},
        {"12", notAHolder},
        {"12\n", notAHolder},
        {"x\n/run\n", notAHolder},
        {"-5\n/run\n", notAHolder},
        {"99999999999\n/r\n", notAHolder},
        {"12\n\n", notAHolder},
        {"12\n/run\nport\n", notAHolder},
        {"12\n/run\n80\nmore\n", notAHolder},
    };
    for (const auto& c : cases) {
        fs::remove(folder.Path("UserData/kavdaemon.holder"));
        if (c.text) folder.WriteFile("UserData/kavdaemon.holder", c.text);
        const std::optional<DatabaseHolder> holder = FindDatabaseHolder(userData);
        const std::string name = c.text ? c.text : "(none)";
        ASSERT_TRUE(holder) << name;
        EXPECT_EQ(holder->processId, getpid()) << name;
        EXPECT_EQ(holder->ipcFolder, "") << name;
        EXPECT_EQ(holder->holderFault, c.fault) << name;
    }
}

// Each failure names the file and the system's reason, and holds nothing.
TEST(DatabaseLock, ALockThatCannotBeTakenSaysWhichFileAndWhy) {
    const struct {
        const char* name;
        void (*arrange)(const TempFolder& folder);
        std::string failure; // after the UserData folder's path
    } cases[] = {
        {"lock is a folder", [](const TempFolder& f) { f.MakeFolder("UserData/kavdaemon.lock"); },
         "cannot open the lock file $/kavdaemon.lock: Is a directory"},
        {"lock is a link",
         [](const TempFolder& f) {
             fs::create_symlink(f.Path("elsewhere"), f.Path("UserData/kavdaemon.lock"));
         },
         "cannot open the lock file $/kavdaemon.lock: Too many levels of symbolic links"},
        {"lock is a pipe",
         [](const TempFolder& f) { mkfifo(f.Path("UserData/kavdaemon.lock").c_str(), 0600); },
         "the lock file $/kavdaemon.lock is not a plain file"},
        {"holder is a folder",
         [](const TempFolder& f) { f.MakeFolder("UserData/kavdaemon.holder"); },
         "cannot write the holder file $/kavdaemon.holder: Is a directory"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        folder.MakeFolder("UserData");
        c.arrange(folder);
        const std::string userData = folder.Path("UserData");
        std::string failure;
        DatabaseLock lock;
        EXPECT_EQ(lock.Acquire(userData, "/run/ipc", failure), DatabaseLock::Result::kFailed)
            << c.name;
        std::string expected = c.failure;
        expected.replace(expected.find('$'), 1, userData);
        EXPECT_EQ(failure, expected) << c.name;
        EXPECT_FALSE(FindDatabaseHolder(userData)) << c.name;
    }
}

// A lock file that cannot be written would name an earlier process as the holder: the lock
// is not kept, and the failure says which file and why (a file size limit stands in for a
// full disk).
TEST(DatabaseLock, ALockFileThatCannotBeWrittenFailsTheLock) {
    TempFolder folder;
    folder.MakeFolder("UserData");
    folder.WriteFile("UserData/kavdaemon.lock", "1\n");
    const std::string userData = folder.Path("UserData");
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    struct rlimit oneByte = limit;
    oneByte.rlim_cur = 1;
    const sighandler_t earlier = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &oneByte), 0);
    std::string failure;
    DatabaseLock lock;
    const DatabaseLock::Result result = lock.Acquire(userData, "/run/ipc", failure);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    signal(SIGXFSZ, earlier);
    EXPECT_EQ(result, DatabaseLock::Result::kFailed);
    EXPECT_EQ(failure,
              "cannot write the lock file " + userData + "/kavdaemon.lock: File too large");
    EXPECT_FALSE(folder.Exists("UserData/kavdaemon.holder"));
    DatabaseLock next;
    EXPECT_EQ(next.Acquire(userData, "/run/ipc", failure), DatabaseLock::Result::kTaken);
}

// A lock file of this user's whose mode shuts the user out is opened again with the owner's
// read and write bits back, the other bits kept; another user's is left as it is.
TEST(DatabaseLock, AnOwnLockFileOfTheWrongModeIsReopened) {
    for (const mode_t mode : {0000, 0444, 0404, 0200}) {
        TempFolder folder;
        folder.MakeFolder("UserData");
        folder.WriteFile("UserData/kavdaemon.lock", "");
        const std::string lockPath = folder.Path("UserData/kavdaemon.lock");
        ASSERT_EQ(chmod(lockPath.c_str(), mode), 0);
        std::string failure;
        DatabaseLock lock(OpenAsUser);
        EXPECT_EQ(lock.Acquire(folder.Path("UserData"), "/run/ipc", failure),
                  DatabaseLock::Result::kTaken)
            << mode << " " << failure;
        EXPECT_EQ(fs::status(lockPath).permissions(),
                  static_cast<fs::perms>(mode | S_IRUSR | S_IWUSR))
            << mode;
    }
    if (geteuid() != 0) return; // only root can give a file to another user
    TempFolder folder;
    folder.MakeFolder("UserData");
    folder.WriteFile("UserData/kavdaemon.lock", "");
    const std::string lockPath = folder.Path("UserData/kavdaemon.lock");
    ASSERT_EQ(chown(lockPath.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(lockPath.c_str(), 0444), 0);
    std::string failure;
    DatabaseLock lock(OpenAsUser);
    EXPECT_EQ(lock.Acquire(folder.Path("UserData"), "/run/ipc", failure),
              DatabaseLock::Result::kFailed);
    EXPECT_EQ(failure, "cannot open the lock file " + lockPath + ": Permission denied");
    EXPECT_EQ(fs::status(lockPath).permissions(), static_cast<fs::perms>(0444));
}

} // namespace
