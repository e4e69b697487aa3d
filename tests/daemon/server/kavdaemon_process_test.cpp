// The built bin/kavdaemon as a process, in a private copy of the installation tree and a
// private IPC folder: it publishes its port, ends after request 270, after its idle time or
// on SIGTERM, clearing the block each time, and a second one stands down. Every test kills
// and reaps its daemons in clean-up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/temp_folder.h"
#include "foundation/ipc/ipc_file_lock.h"
#include "foundation/ipc/ipc_names.h"
#include "foundation/soup/binary_file.h"
#include "foundation/streams/buffer_stream.h"
#include "support/test_paths.h"
#include "tests/daemon/support/daemon_test_support.h"

namespace {

using namespace daemon_test;
namespace fs = std::filesystem;

constexpr int kNotEnded = -2;

class KavdaemonProcessTest : public ::testing::Test {
  protected:
    KavdaemonProcessTest() {
        folder_.MakeFolder("inst/bin");
        folder_.MakeFolder("inst/UserData");
        folder_.MakeFolder("ipc");
        fs::copy_file(test_support::BuiltInstallation() / "bin" / "kavdaemon", Daemon());
        // The database path as the client writes it for this installation.
        std::string install = fs::canonical(folder_.Path("inst")).string();
        for (char& c : install)
            c = c == '/' ? '\\' : c;
        databasePath_ = install + "\\UserData\\assets.tdx";
    }
    ~KavdaemonProcessTest() override {
        for (pid_t pid : running_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    std::string Daemon() const { return folder_.Path("inst/bin/kavdaemon"); }
    std::string RecordPath() const { return folder_.Path("record.txt"); }
    std::string ErrorsPath() const { return folder_.Path("errors.txt"); }

    pid_t Launch(const std::string& idleMs, std::vector<std::string> arguments = {},
                 const std::string& script = "") {
        std::vector<std::string> environment = {
            "KODRIN_IPC_DIR=" + folder_.Path("ipc"), "KAVDAEMON_RECORD=" + RecordPath(),
            "KAVDAEMON_IDLE_MS=" + idleMs, "KAVDAEMON_SCRIPT=" + script};
        arguments.insert(arguments.begin(), Daemon());
        std::vector<char*> argv, envp;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string bin = folder_.Path("inst/bin");
        posix_spawn_file_actions_addchdir_np(&actions, bin.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string errors = ErrorsPath();
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return 0;
        running_.push_back(pid);
        return pid;
    }

    // The exit status a parent sees, or kNotEnded when the process still runs after 10 s.
    int WaitForEnd(pid_t pid) {
        for (int i = 0; i < 2000; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(running_, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return kNotEnded;
    }

    BlockFields Block() const { return ReadBlockFile(folder_.Path("ipc"), databasePath_); }

    std::string UserDataFile(const std::string& name) const {
        return folder_.ReadFile("inst/UserData/" + name);
    }

    // Whether the file of UserData holds text within 5 s.
    bool WaitForUserDataFile(const std::string& name, const std::string& text) const {
        for (int i = 0; i < 1000; ++i) {
            if (UserDataFile(name) == text) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The port once the daemon has published it (0 after 5 s).
    int32_t WaitForPort() const {
        for (int i = 0; i < 1000; ++i) {
            if (const int32_t port = Block().port) return port;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    }

    TempFolder folder_;
    std::string databasePath_;
    std::vector<pid_t> running_;
};

TEST_F(KavdaemonProcessTest, CloseRequestEndsTheProcessAndClearsTheBlock) {
    const pid_t pid = Launch("0");
    ASSERT_GT(pid, 0);
    const int32_t port = WaitForPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(Block().owner, pid);

    RawClient client(port);
    EXPECT_EQ(client.Handshake(databasePath_), kHandshakeReply);
    EXPECT_EQ(client.Transact(270, 1, ""), ReplyFrame(1, ""));
    EXPECT_TRUE(client.SeesEnd());
    EXPECT_EQ(WaitForEnd(pid), 0);

    const BlockFields ended = Block();
    EXPECT_EQ(ended.owner, -1);
    EXPECT_EQ(ended.port, 0);
    EXPECT_EQ(ended.holder, -1);
    EXPECT_EQ(ReadLines(RecordPath()).back(), "end reason=close-request");
    EXPECT_FALSE(folder_.Exists("inst/UserData/kavdaemon.holder"));
}

// A withdrawal of the port that cannot be written into the holder file (a folder in the way
// of its temporary name) is told in kavdaemon.log, and the daemon ends as ever.
TEST_F(KavdaemonProcessTest, AWithdrawalThatCannotBeWrittenIsLogged) {
    const pid_t pid = Launch("0");
    ASSERT_GT(pid, 0);
    const int32_t port = WaitForPort();
    ASSERT_NE(port, 0);
    const std::string published = "\n" + std::to_string(port) + "\n";
    for (int i = 0; i < 1000 && !UserDataFile("kavdaemon.holder").ends_with(published); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(UserDataFile("kavdaemon.holder").ends_with(published));
    folder_.MakeFolder("inst/UserData/kavdaemon.holder.new");

    RawClient client(port);
    EXPECT_EQ(client.Handshake(databasePath_), kHandshakeReply);
    EXPECT_EQ(client.Transact(270, 1, ""), ReplyFrame(1, ""));
    EXPECT_EQ(WaitForEnd(pid), 0);
    const fs::path holder = fs::canonical(folder_.Path("inst/UserData")) / "kavdaemon.holder";
    EXPECT_NE(UserDataFile("kavdaemon.log")
                  .find("cannot take the withdrawn port out of the holder file " + holder.string() +
                        ": Is a directory; the file is removed instead, so the daemon reads "
                        "as one passing, not as serving"),
              std::string::npos)
        << UserDataFile("kavdaemon.log");
    EXPECT_EQ(Block().port, 0);
}

TEST_F(KavdaemonProcessTest, IdleTimeEndsTheProcess) {
    const pid_t pid = Launch("100");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
    EXPECT_EQ(Block().owner, -1);
    EXPECT_EQ(Block().port, 0);
    EXPECT_EQ(ReadLines(RecordPath()).back(), "end reason=idle");
}

TEST_F(KavdaemonProcessTest, TerminationSignalClearsTheBlock) {
    const pid_t pid = Launch("0");
    ASSERT_GT(pid, 0);
    ASSERT_NE(WaitForPort(), 0);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(pid), 0);
    EXPECT_EQ(Block().owner, -1);
    EXPECT_EQ(Block().port, 0);
}

TEST_F(KavdaemonProcessTest, SecondDaemonStandsDown) {
    const pid_t first = Launch("0");
    ASSERT_GT(first, 0);
    const int32_t port = WaitForPort();
    ASSERT_NE(port, 0);

    // The holder file says who serves, where, and that the port is published.
    const std::string ipc = folder_.Path("ipc");
    EXPECT_TRUE(WaitForUserDataFile("kavdaemon.holder", std::to_string(first) + "\n" + ipc + "\n" +
                                                            std::to_string(port) + "\n"))
        << UserDataFile("kavdaemon.holder");
    EXPECT_EQ(UserDataFile("kavdaemon.lock"), std::to_string(first) + "\n");

    const pid_t second = Launch("0");
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForEnd(second), 0);
    const std::string userData = fs::canonical(folder_.Path("inst")).string() + "/UserData";
    EXPECT_EQ(UserDataFile("kavdaemon.failed"),
              std::to_string(second) + "\nthe database in " + userData + " is served by process " +
                  std::to_string(first) + " (IPC folder " + ipc + ")\n");
    EXPECT_EQ(Block().owner, first);
    EXPECT_EQ(Block().port, port);
    RawClient client(port);
    EXPECT_EQ(client.Handshake(databasePath_), kHandshakeReply);

    // With the holder file gone, the lock file still names the process, and the reason
    // says why the IPC folder is not known.
    fs::remove(folder_.Path("inst/UserData/kavdaemon.holder"));
    const pid_t third = Launch("0");
    ASSERT_GT(third, 0);
    EXPECT_EQ(WaitForEnd(third), 0);
    EXPECT_EQ(UserDataFile("kavdaemon.failed"),
              std::to_string(third) + "\nthe database in " + userData + " is locked by process " +
                  std::to_string(first) + ", whose holder file " + userData +
                  "/kavdaemon.holder cannot be read (No such file or directory)\n");
}

TEST_F(KavdaemonProcessTest, AScriptSetsReplies) {
    folder_.WriteFile("script.txt", "requests\n{\n  0\n  {\n    request 58\n"
                                    "    reply \"0200000001000000\"\n  }\n}\n");
    const pid_t pid = Launch("0", {}, folder_.Path("script.txt"));
    ASSERT_GT(pid, 0);
    const int32_t port = WaitForPort();
    ASSERT_NE(port, 0);
    RawClient client(port);
    EXPECT_EQ(client.Handshake(databasePath_), kHandshakeReply);
    EXPECT_EQ(client.Transact(58, 3, "", 8), ReplyFrame(3, Le32(2) + Le32(1)));
}

// A process that owns the database's entry in the IPC folder (its owner lock) keeps the
// daemon from publishing there: the daemon stands down and says why.
TEST_F(KavdaemonProcessTest, AnOwnerOfTheIpcEntryMakesTheDaemonStandDownSayingWhy) {
    KAVDiscoveryNames names;
    ASSERT_TRUE(BuildDiscoveryNames(databasePath_, names));
    const std::string ipc = folder_.Path("ipc");
    IpcFileLock owner;
    ASSERT_TRUE(owner.Open(DiscoveryFilePath(ipc, names.blockName, ".own")));
    ASSERT_TRUE(owner.TryLock());
    const pid_t pid = Launch("0");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid), 0);
    EXPECT_EQ(UserDataFile("kavdaemon.failed"),
              std::to_string(pid) +
                  "\nanother process already publishes the port of this "
                  "database in the IPC folder " +
                  ipc + "\n");
}

TEST_F(KavdaemonProcessTest, WrongSettingsEndWithStatusOne) {
    const struct {
        std::string idleMs;
        std::vector<std::string> arguments;
    } cases[] = {{"abc", {}},
                 {"0", {"--idle-ms", "-1"}},
                 {"0", {"--record"}},
                 {"0", {"-x", "1"}},
                 {"0", {"--script", "bad.txt"}}};
    folder_.WriteFile("inst/bin/bad.txt", "requests\n{\n  0\n  {\n    reply \"00\"\n  }\n}\n");
    pid_t last = 0;
    for (const auto& c : cases) {
        last = Launch(c.idleMs, c.arguments);
        ASSERT_GT(last, 0);
        EXPECT_EQ(WaitForEnd(last), 1);
    }
    // The launching client reads the last one's reason from UserData.
    EXPECT_EQ(UserDataFile("kavdaemon.failed"),
              std::to_string(last) + "\nrequests/0: \"request\" is missing\n");
    EXPECT_EQ(Block().port, 0);
    const std::vector<std::string> errors = ReadLines(ErrorsPath());
    EXPECT_EQ(errors,
              (std::vector<std::string>{"kavdaemon: idle time is not a number of milliseconds: abc",
                                        "kavdaemon: idle time is not a number of milliseconds: -1",
                                        "kavdaemon: missing value after --record",
                                        "kavdaemon: unknown argument: -x",
                                        "kavdaemon: requests/0: \"request\" is missing"}));
}

// A reason that cannot be written where the launching client reads it (a folder in the
// file's place) is said on standard error with why, after the reason itself.
TEST_F(KavdaemonProcessTest, AReasonThatCannotBeWrittenIsSaidOnStandardError) {
    folder_.MakeFolder("inst/UserData/kavdaemon.failed");
    folder_.WriteFile("inst/UserData/kavdaemon.failed/kept.txt", "kept\n");
    const pid_t pid = Launch("0", {"-x", "1"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid), 1);
    const std::vector<std::string> errors = ReadLines(ErrorsPath());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "kavdaemon: unknown argument: -x");
    const std::string failed =
        fs::canonical(folder_.Path("inst")).string() + "/UserData/kavdaemon.failed";
    EXPECT_EQ(errors[1], "kavdaemon: cannot rename the new file to " + failed +
                             ": Is a directory; a client that launched this daemon cannot tell "
                             "why it did not serve");
    EXPECT_EQ(folder_.ReadFile("inst/UserData/kavdaemon.failed/kept.txt"), "kept\n");
}

// A damaged table stops the daemon before it changes anything: it is left as it was, and
// no start-up repair moves into the trash the installed folders its lost records named.
TEST_F(KavdaemonProcessTest, ADamagedTableEndsWithStatusOneAndChangesNothing) {
    folder_.MakeFolder("inst/UserData/local/kuid_12_1_0");
    folder_.WriteFile("inst/UserData/local/kuid_12_1_0/config.txt", "kuid <kuid:12:1>\n");
    folder_.WriteFile("inst/UserData/kavtable.txt", "\x01 not a table");
    const pid_t pid = Launch("0");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid), 1);
    EXPECT_EQ(Block().port, 0);
    EXPECT_EQ(folder_.ReadFile("inst/UserData/kavtable.txt"), "\x01 not a table");
    EXPECT_EQ(folder_.ReadFile("inst/UserData/local/kuid_12_1_0/config.txt"), "kuid <kuid:12:1>\n");
    const fs::path table = fs::canonical(folder_.Path("inst")) / "UserData" / "kavtable.txt";
    EXPECT_EQ(ReadLines(ErrorsPath()),
              std::vector<std::string>{"kavdaemon: the asset table " + table.string() +
                                       " cannot be used: it is damaged: it has no checksum and "
                                       "does not end with a closing brace; nothing was changed. "
                                       "Move " +
                                       table.string() +
                                       " aside: the next start rebuilds the database from the "
                                       "asset folders"});
}

// The reply payload of one request, log notes before it passed over; empty when none came.
std::string Ask(RawClient& client, int32_t id, uint32_t transactionId, const std::string& payload) {
    if (!client.Send(RequestBytes(id, transactionId, payload))) return {};
    const auto lengthAt = [](const std::string& header) {
        uint32_t length = 0;
        for (size_t i = 12; i > 8; --i)
            length = length << 8 | static_cast<uint8_t>(header[i - 1]);
        return length;
    };
    std::string header = client.Read(12);
    while (header.size() == 12 && header.substr(0, 4) == "eton") {
        client.Read(lengthAt(header));
        header = client.Read(12);
    }
    if (header.size() != 12 || header.substr(0, 8) != "lper" + Le32(transactionId)) return {};
    return client.Read(lengthAt(header));
}

std::string PString(const std::string& text) {
    return Le32(static_cast<uint32_t>(text.size() + 1)) + text + std::string(1, '\0');
}

std::string SoupBytes(const ACSChunkRef& soup) {
    BufferStream buffer;
    TDBBinaryFile::WriteSoup(buffer.Stream(), soup);
    const auto size = static_cast<size_t>(buffer.Stream().Tell());
    return std::string(reinterpret_cast<const char*>(buffer.Buffer().GetData()), size);
}

float FloatIn(const std::string& soupBytes, const char* name) {
    BufferStream buffer;
    buffer.Stream().WriteBytes(soupBytes.data(), soupBytes.size());
    buffer.Stream().Rewind();
    ACSChunkRef soup;
    TDBBinaryFile::ReadSoup(soup, buffer.Stream());
    return soup.GetNamedTagAsFloat(Kiv::PString(name), 0);
}

// What a client stores comes back byte for byte after the daemon ends and starts again:
// a name from the asset's config (rebuilt from its folder, as a database without a table
// is), keywords, local data under keys with a space, a non-ASCII letter and a brace, soups
// holding quotes, control bytes and floats, settings texts. Every answer is the same.
TEST_F(KavdaemonProcessTest, ARestartChangesNoNameKeywordLocalDataOrSetting) {
    const std::string name = "12\" gauge \"Coal\" wagon caf\xC3\xA9 \x01";
    folder_.MakeFolder("inst/UserData/local/wagon");
    folder_.WriteFile("inst/UserData/local/wagon/config.txt",
                      "kuid <kuid:12:1>\nkind \"scenery\"\nusername " + name + "\n");
    const std::string wagon = Le32(1) + Le32(12);
    const std::string keywords = "12\" gauge;caf\xC3\xA9;a}b;\x02";
    ACSChunkRef data;
    data.SetNamedTagFloat(Kiv::PString("weight"), 1234.5678f);
    data.SetNamedTagString(Kiv::PString("Text}"), "say \"hi\"\x01 caf\xC3\xA9 }");
    const std::string keys[] = {"my key", "caf\xC3\xA9", "a}b"};
    ACSChunkRef section;
    section.SetNamedTagString(Kiv::PString("password"), "p\"w}d\x03\xC3\xA9");
    section.SetNamedTagFloat(Kiv::PString("ratio"), 0.1f);
    const std::string sectionName = "Mixed Section}";
    const std::pair<int32_t, std::string> queries[] = {
        {21, wagon + Le32(0xFFFFFFFF)},  {121, wagon + PString(keys[0])},
        {121, wagon + PString(keys[1])}, {121, wagon + PString(keys[2])},
        {100, PString(sectionName)},     {102, PString("internet") + PString("username")},
    };
    const auto answers = [&](RawClient& client) {
        std::vector<std::string> replies;
        uint32_t transaction = 100;
        for (const auto& [id, payload] : queries)
            replies.push_back(Ask(client, id, ++transaction, payload));
        return replies;
    };

    pid_t pid = Launch("0");
    ASSERT_GT(pid, 0);
    int32_t port = WaitForPort();
    ASSERT_NE(port, 0);
    std::vector<std::string> before;
    {
        RawClient client(port);
        ASSERT_EQ(client.Handshake(databasePath_), kHandshakeReply);
        uint32_t transaction = 0;
        Ask(client, 54, ++transaction,
            wagon + Le32(static_cast<uint32_t>(keywords.size())) + keywords);
        for (const std::string& key : keys)
            Ask(client, 122, ++transaction, wagon + PString(key) + SoupBytes(data));
        Ask(client, 101, ++transaction, PString(sectionName) + SoupBytes(section));
        Ask(client, 103, ++transaction,
            PString("internet") + PString("username") + PString("ann \"the\" }\x04"));
        before = answers(client);
        EXPECT_EQ(client.Transact(270, 99, ""), ReplyFrame(99, ""));
    }
    EXPECT_EQ(WaitForEnd(pid), 0);
    ASSERT_EQ(before.size(), std::size(queries));
    EXPECT_NE(before[0].find(name), std::string::npos);
    EXPECT_NE(before[0].find(keywords), std::string::npos);
    for (size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(before[i], SoupBytes(data)) << keys[i - 1];
        EXPECT_EQ(FloatIn(before[i], "weight"), 1234.5678f);
    }
    EXPECT_EQ(before[4], SoupBytes(section));
    EXPECT_EQ(before[5], PString("ann \"the\" }\x04"));

    pid = Launch("0");
    ASSERT_GT(pid, 0);
    port = WaitForPort();
    ASSERT_NE(port, 0);
    RawClient client(port);
    ASSERT_EQ(client.Handshake(databasePath_), kHandshakeReply);
    EXPECT_EQ(answers(client), before);
}

// SIGTERM ends a daemon that is still starting (held here at its scripted start gate, just
// before the start-up repair, as a long repair would hold it) at once, saying why, with no
// port ever published. The next start repairs and serves every asset: nothing was lost.
TEST_F(KavdaemonProcessTest, SigtermEndsAStartingDaemonAndTheNextStartLosesNothing) {
    constexpr int kAssets = 4;
    for (int i = 1; i <= kAssets; ++i) {
        const std::string folder = "inst/UserData/local/asset_" + std::to_string(i);
        folder_.MakeFolder(folder);
        folder_.WriteFile(folder + "/config.txt", "kuid <kuid:12:" + std::to_string(i) +
                                                      ">\nkind \"scenery\"\nusername \"Asset " +
                                                      std::to_string(i) + "\"\n");
    }
    folder_.WriteFile("script.txt", "start-gate \"" + folder_.Path("gate") + "\"\n");
    const pid_t starting = Launch("0", {}, folder_.Path("script.txt"));
    ASSERT_GT(starting, 0);
    const std::string pid = std::to_string(starting);
    ASSERT_TRUE(
        WaitForUserDataFile("kavdaemon.holder", pid + "\n" + folder_.Path("ipc") + "\nstarting\n"))
        << UserDataFile("kavdaemon.holder");
    ASSERT_EQ(kill(starting, SIGTERM), 0);
    EXPECT_EQ(WaitForEnd(starting), 0);
    EXPECT_EQ(Block().port, 0);
    EXPECT_EQ(UserDataFile("kavdaemon.failed"),
              pid + "\nended by SIGTERM during its start, before it served; nothing is lost, the "
                    "next start takes up its repair\n");

    folder_.WriteFile("gate", "");
    const pid_t next = Launch("0", {}, folder_.Path("script.txt"));
    ASSERT_GT(next, 0);
    const int32_t port = WaitForPort();
    ASSERT_NE(port, 0);
    RawClient client(port);
    ASSERT_EQ(client.Handshake(databasePath_), kHandshakeReply);
    for (int i = 1; i <= kAssets; ++i) {
        const std::string info = Ask(client, 21, static_cast<uint32_t>(i),
                                     Le32(static_cast<uint32_t>(i)) + Le32(12) + Le32(0xFFFFFFFF));
        EXPECT_NE(info.find("Asset " + std::to_string(i)), std::string::npos) << i;
    }
}

} // namespace
