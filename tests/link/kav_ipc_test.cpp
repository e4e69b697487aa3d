// KAVIpc against the block files of a private IPC folder. The test reads and writes the
// block file itself (pread/pwrite, little-endian by hand), so it sees what another process
// would: the exact names and their hashed files, the initial values, joining and the
// attach count's low byte, the refuse flag, the holder role and the clearing of dead ids,
// and the port lookup of one connection attempt.
#include "link/kav/kav_ipc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/ascii.h"
#include "engine/log.h"
#include "engine/options.h"
#include "kav_test_installation.h"
#include "link/kav/kav_user_data.h"
#include "support/hand_fnv1a.h"

namespace {

namespace fs = std::filesystem;

using test_support::HandFnv1a64;

// A process id that cannot exist: one above the system's largest.
int32_t DeadPid() {
    // The kernel hands out no process id above pid_max, so pidMax + 1 never names a live process.
    // Written into an id field, it makes that id look dead.
    std::ifstream in("/proc/sys/kernel/pid_max");
    int32_t pidMax = 0;
    in >> pidMax;
    return pidMax + 1;
}

// These are the byte offsets of the block's nine 4-byte little-endian fields. The last field ends
// at 36, the file size the first test checks.
constexpr int kHolder = 0, kOwner = 4, kRequester = 8, kReserved12 = 12, kVersion = 16, kCount = 20,
              kRefuse = 24, kReserved28 = 28, kPort = 32;

class KAVIpcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(installation_.Ok());
        ASSERT_TRUE(KAVUserData::SetInstallPath(installation_.Install().c_str()));
        databasePath_ = KAVUserData::GetDatabasePath();
        const std::string folder = installation_.Install();
        // The expected names are built by hand from the install folder: a fixed prefix, then the
        // folder, then /UserData. The block's name adds /-ipc2 to the mutex name, and the first
        // test checks that BuildDiscoveryNames gives exactly these.
        mutexName_ = "09731AC6-B611-4e2a-B181-578073F64F24" + folder + "/UserData";
        blockName_ = mutexName_ + "/-ipc2";
    }
    // Clears the install path, so the next test does not start with this test's installation.
    void TearDown() override { KAVUserData::Clear(); }

    // Each named object is a file kav-<hash><ending> in the installation's IPC folder. The hash is
    // the 64-bit FNV-1a of the full name, computed by the test's own implementation, so the file
    // names are checked apart from KAVIpc.
    std::string IpcFile(const std::string& name, const char* ending) const {
        return installation_.Ipc() + "/kav-" + HandFnv1a64(name) + ending;
    }
    std::string BlockFile() const { return IpcFile(blockName_, ".blk"); }

    // Opens the block file anew for each read and assembles the 4 bytes at offset as
    // little-endian. The top byte is widened to uint32_t before the 24-bit shift, so values of
    // 0x80 and up do not land in an int's sign bit: FF FF FF FF gives -1.
    int32_t Field(int offset) const {
        unsigned char bytes[4] = {};
        const int handle = open(BlockFile().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(pread(handle, bytes, 4, offset), 4);
        close(handle);
        return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                    static_cast<uint32_t>(bytes[3]) << 24);
    }
    // The inverse of Field: 5555 (0x15B3) is written as B3 15 00 00 at offset.
    void SetField(int offset, int32_t value) const {
        const uint32_t v = static_cast<uint32_t>(value);
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        const int handle = open(BlockFile().c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(pwrite(handle, bytes, 4, offset), 4);
        close(handle);
    }

    KavTestInstallation installation_;
    Kiv::File::Path databasePath_;
    std::string mutexName_;
    std::string blockName_;
};

TEST_F(KAVIpcTest, MixedCaseInstallationGivesTheExactNamesAndHashedFiles) {
    KAVDiscoveryNames names;
    ASSERT_TRUE(BuildDiscoveryNames(databasePath_.View(), names));
    EXPECT_EQ(names.mutexName, mutexName_);
    EXPECT_EQ(names.blockName, blockName_);

    KAVIpc ipc;
    ASSERT_TRUE(ipc.Attach(databasePath_));
    // Attach leaves three files: a .lock file for the mutex name, a .ref file for the block name,
    // and the 36-byte .blk file with the fields.
    EXPECT_TRUE(fs::is_regular_file(IpcFile(mutexName_, ".lock")));
    EXPECT_TRUE(fs::is_regular_file(IpcFile(blockName_, ".ref")));
    EXPECT_EQ(fs::file_size(BlockFile()), 36u);
}

TEST_F(KAVIpcTest, FirstAttachInitialisesTheBlock) {
    KAVIpc ipc;
    ASSERT_TRUE(ipc.Attach(databasePath_));
    EXPECT_TRUE(ipc.IsHolder());
    // These are the values a first attacher writes: itself as holder, -1 for no owner and for no
    // requester, version 3, one attach, and zeros elsewhere.
    const struct {
        int offset;
        int32_t value;
    } expected[] = {{kHolder, getpid()}, {kOwner, -1},     {kRequester, -1},
                    {kReserved12, 0},    {kVersion, 3},    {kCount, 1},
                    {kRefuse, 0},        {kReserved28, 0}, {kPort, 0}};
    for (const auto& field : expected)
        EXPECT_EQ(Field(field.offset), field.value) << field.offset;
}

TEST_F(KAVIpcTest, DatabasePathMustNameAssetsTdxInAnExistingFolder) {
    KAVIpc ipc;
    std::string upper = databasePath_.c_str();
    for (char& c : upper)
        c = Kiv::Ascii::ToUpper(c);
    // An upper-cased copy of the path is accepted too. It is detached again, so the refused cases
    // start unattached.
    EXPECT_TRUE(ipc.Attach(upper.c_str()));
    ipc.Detach();
    // Three paths are refused: a name repeated after a backslash, a folder that does not exist,
    // and another extension. Each refused Attach leaves the object unattached.
    const std::string refused[] = {
        std::string(databasePath_.c_str()) + "\\assets.tdx", // the name twice
        installation_.Path("Missing/assets.tdx"),
        installation_.Path("UserData/assets.tdb"),
    };
    for (const std::string& path : refused) {
        EXPECT_FALSE(ipc.Attach(path.c_str())) << path;
        EXPECT_FALSE(ipc.IsAttached()) << path;
    }
}

TEST_F(KAVIpcTest, TwoAttachersSeeOneBlock) {
    KAVIpc first;
    KAVIpc second;
    ASSERT_TRUE(first.Attach(databasePath_));
    ASSERT_TRUE(second.Attach(databasePath_));
    EXPECT_FALSE(second.IsHolder()); // the first holder is alive
    // Only the low byte of the count is compared; the second attach raised it from 1 to 2.
    EXPECT_EQ(Field(kCount) & 0xFF, 2);

    SetField(kPort, 5555);
    EXPECT_EQ(first.GetDaemonPort(), 5555);
    EXPECT_EQ(second.GetDaemonPort(), 5555);

    // This process recorded as the owner: the port is not for it.
    SetField(kOwner, getpid());
    // Both objects live in this process, so getpid() as owner makes each of them the owner, and
    // GetDaemonPort answers 0. ClearDatabaseOwner writes -1 back, after which the port is returned
    // again.
    EXPECT_TRUE(second.IsDatabaseOwner());
    EXPECT_EQ(second.GetDaemonPort(), 0);
    second.ClearDatabaseOwner();
    EXPECT_EQ(Field(kOwner), -1);
    EXPECT_EQ(first.GetDaemonPort(), 5555);
}

TEST_F(KAVIpcTest, JoiningChangesOnlyTheAttachCountsLowByte) {
    KAVIpc first;
    ASSERT_TRUE(first.Attach(databasePath_));
    const struct {
        int32_t version;
        int32_t holder;
        uint32_t count;
        uint32_t expected;
    } cases[] = {
        {3, getpid(), 0x0A0B0CFFu, 0x0A0B0C00u}, // wraps, upper bytes kept
        {3, getpid(), 0x00000005u, 0x00000006u},
        {1, getpid(), 0x7F0000FEu, 0x7F0000FFu},
        {0, getpid(), 0x11223344u, 0x112233FFu}, // nobody initialised, but a holder
    };
    // Each case forges version, holder and count, then joins. The holder is this live process, so
    // the joiner only adds one to the low byte. For example, 0x0A0B0CFF becomes 0x0A0B0C00 with no
    // carry, and a version 0 block with a live holder is joined without its count being reset.
    for (const auto& c : cases) {
        SetField(kVersion, c.version);
        SetField(kHolder, c.holder);
        SetField(kCount, static_cast<int32_t>(c.count));
        KAVIpc joiner;
        ASSERT_TRUE(joiner.Attach(databasePath_));
        EXPECT_EQ(static_cast<uint32_t>(Field(kCount)), c.expected) << std::hex << c.count;
        joiner.Detach(); // not the holder: leaves the count alone
        EXPECT_EQ(static_cast<uint32_t>(Field(kCount)), c.expected) << std::hex << c.count;
    }
}

TEST_F(KAVIpcTest, ABlockOfZerosFoundByAJoinerIsInitialisedByIt) {
    KAVIpc first;
    ASSERT_TRUE(first.Attach(databasePath_));
    // With every field zero, the holder id is 0, which names no process. The joiner therefore
    // takes the holder role and writes the first attacher's values.
    for (int offset = 0; offset < 36; offset += 4)
        SetField(offset, 0);
    KAVIpc joiner;
    ASSERT_TRUE(joiner.Attach(databasePath_));
    EXPECT_TRUE(joiner.IsHolder());
    EXPECT_EQ(Field(kHolder), getpid());
    EXPECT_EQ(Field(kOwner), -1);
    EXPECT_EQ(Field(kRequester), -1);
    EXPECT_EQ(Field(kVersion), 3);
}

TEST_F(KAVIpcTest, RefuseFlagRefusesEveryAttachUntilCleared) {
    KAVIpc first;
    ASSERT_TRUE(first.Attach(databasePath_));
    // While the refuse field is nonzero, attaches and port lookups both fail. The count stays at
    // 1, so a refused attach never joined.
    SetField(kRefuse, 1);
    for (int i = 0; i < 2; ++i) {
        KAVIpc refused;
        EXPECT_FALSE(refused.Attach(databasePath_));
        EXPECT_FALSE(refused.IsAttached());
        EXPECT_EQ(refused.LookUpDaemonPort(databasePath_), 0);
    }
    EXPECT_EQ(Field(kCount), 1);
    SetField(kRefuse, 0);
    KAVIpc later;
    EXPECT_TRUE(later.Attach(databasePath_));
}

TEST_F(KAVIpcTest, AJoinerClaimsTheHolderRoleFromNoOrADeadHolder) {
    KAVIpc first;
    ASSERT_TRUE(first.Attach(databasePath_));
    // 0 and -1 are never live processes (kill would reach a group or everything).
    for (int32_t holder : {0, -1, DeadPid()}) {
        // No forged id names a live process, so the joiner replaces it with its own id and reports
        // itself as holder.
        SetField(kHolder, holder);
        KAVIpc joiner;
        ASSERT_TRUE(joiner.Attach(databasePath_));
        EXPECT_TRUE(joiner.IsHolder()) << holder;
        EXPECT_EQ(Field(kHolder), getpid()) << holder;
    }
}

TEST_F(KAVIpcTest, TheNewHolderClearsADeadOwnerAndRequesterWithLogLines) {
    const std::string logPath = installation_.Root() + "/log.txt";
    Kiv::Options options;
    // The log goes to a file in the installation root, so its whole text can be compared
    // afterwards.
    options.ProcessRaw(("-LogFile=" + logPath).c_str());
    ASSERT_TRUE(Kiv::Log::Init(options));

    KAVIpc first;
    ASSERT_TRUE(first.Attach(databasePath_));
    const int32_t dead = DeadPid();
    SetField(kHolder, dead);
    SetField(kOwner, dead);
    // Holder and owner hold the dead id and the requester holds 0. The joiner claims the holder
    // role, sets both ids to -1 and logs exactly one line for each, owner first.
    SetField(kRequester, 0);
    SetField(kPort, 7000);
    KAVIpc joiner;
    ASSERT_TRUE(joiner.Attach(databasePath_));
    Kiv::Log::Shutdown();

    EXPECT_TRUE(joiner.IsHolder());
    EXPECT_EQ(Field(kOwner), -1);
    EXPECT_EQ(Field(kRequester), -1);
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "IPCIdle> clearing dead database owner (owner processID was " +
                              std::to_string(dead) +
                              ")\nIPCIdle> clearing dead database requester (requester "
                              "processID was 0)\n");
}

TEST_F(KAVIpcTest, HolderKeepsLiveIdsAndDropsItsOwnRequest) {
    KAVIpc holder;
    ASSERT_TRUE(holder.Attach(databasePath_));
    // The parent process is alive while the test runs, so IPCIdle keeps it as both owner and
    // requester.
    SetField(kOwner, getppid());
    SetField(kRequester, getppid());
    holder.IPCIdle();
    EXPECT_EQ(Field(kOwner), getppid());
    EXPECT_EQ(Field(kRequester), getppid());

    // With this process, the holder, in both fields, IPCIdle keeps the owner but sets the
    // requester to -1.
    SetField(kOwner, getpid());
    SetField(kRequester, getpid());
    holder.IPCIdle();
    EXPECT_EQ(Field(kOwner), getpid());
    EXPECT_EQ(Field(kRequester), -1);
}

TEST_F(KAVIpcTest, HolderDetachClearsItsRoleAndLowersTheCount) {
    KAVIpc holder;
    KAVIpc other;
    ASSERT_TRUE(holder.Attach(databasePath_));
    ASSERT_TRUE(other.Attach(databasePath_));
    // A count of 0x100 has a low byte of 0. The holder's detach takes one off that byte alone,
    // giving 0x1FF, and clears both the holder field and the owner, which was this process.
    SetField(kCount, 0x00000100);
    SetField(kOwner, getpid());
    holder.Detach();
    EXPECT_FALSE(holder.IsAttached());
    EXPECT_FALSE(holder.IsHolder());
    EXPECT_EQ(Field(kHolder), -1);
    EXPECT_EQ(static_cast<uint32_t>(Field(kCount)), 0x000001FFu);
    EXPECT_EQ(Field(kOwner), -1);
    holder.Detach(); // nothing when not attached
    EXPECT_EQ(static_cast<uint32_t>(Field(kCount)), 0x000001FFu);
}

TEST_F(KAVIpcTest, PortLookupAttachesOnlyWhileItReads) {
    KAVIpc ipc;
    // With nothing keeping the block, the lookup finds no port and leaves the object detached.
    EXPECT_EQ(ipc.LookUpDaemonPort(databasePath_), 0); // no daemon
    EXPECT_FALSE(ipc.IsAttached());

    // A daemon stand-in keeps the block with a live owner and a port.
    KAVDiscoveryNames names;
    ASSERT_TRUE(BuildDiscoveryNames(databasePath_.View(), names));
    // The block is opened as its first party (kNew), initialised with the parent process id and
    // unlocked. The parent is then recorded as owner, so lookups see a live owner.
    KAVDiscoveryObjects daemon;
    ASSERT_EQ(daemon.Open(names), KAVDiscoveryObjects::Join::kNew);
    daemon.Block().Initialise(getppid());
    daemon.Unlock();
    SetField(kOwner, getppid());
    const struct {
        int32_t port;
        int32_t found;
    } ports[] = {{6000, 6000}, {65535, 65535}, {0, 0}, {65536, 0}, {-5, 0}};
    for (const auto& p : ports) {
        SetField(kPort, p.port);
        EXPECT_EQ(ipc.LookUpDaemonPort(databasePath_), p.found) << p.port;
        EXPECT_FALSE(ipc.IsAttached());
    }
}

} // namespace
