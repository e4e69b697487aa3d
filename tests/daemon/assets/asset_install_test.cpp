// The daemon's installs through a raw-socket client that writes the payloads by hand:
// request 39 copies an asset folder into "local" and request 40 extracts every asset of an
// archive there, both registered so that request 21 knows them, their findings sent as a
// log note before the reply. An installed asset is replaced (the old folder to the trash)
// when the caller has no question handler; with one the daemon asks, keeps the new copy
// and obeys the answer of request 150; the trash keeps one earlier copy of each asset.
// Damaged folders, configs and archives are refused with an error entry and change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/write_failure.h"
#include "daemon/assets/asset_install_run.h"
#include "foundation/cdp/cdp_messages.h"
#include "foundation/lzss/lzss_compress.h"
#include "foundation/results/results_log.h"
#include "foundation/streams/buffer_stream.h"
#include "tests/daemon/support/asset_test_fixture.h"
#include "tests/daemon/support/wagon_steps.h"
#include "tests/support/asset_install_test_support.h"

namespace {

using namespace asset_test;
namespace fs = std::filesystem;

// The KUID <kuid:12:n> on the wire: content id, then version << 25 | user id.
std::string Kuid12(int content) {
    // Packs <kuid:12:n> as two little-endian words with version 0: the content id, then 12 as the
    // user id. For example, Kuid12(7) gives the bytes 07 00 00 00 0C 00 00 00. Replies and
    // question payloads are compared against this byte for byte.
    return Le32(static_cast<uint32_t>(content)) + Le32(12);
}
// Eight 0xFF bytes. Every refused folder install replies with this KUID and a 0 byte.
const std::string kNullKuid = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});

// Assets 1 (in "coal_wagon") and 11 to 15 are installed with notes.txt "old"; asset 2 is
// only open for editing.
std::string Seed() {
    // The seed is the text form the fixture starts the daemon from: a localuser block, then one
    // entry per asset inside "assets".
    std::string seed = "localuser\n{\n  user 12\n  next 50\n}\nassets\n{\n";
    // Appends one asset entry keyed by its content id. The extra lines go before the config, which
    // holds the kuid and the name "Asset <n>". Each entry has one file, notes.txt, whose text is
    // "old". Later tests read "old" and "Asset <n>" as the sign that the first copy was kept.
    const auto asset = [&seed](int content, const char* extra) {
        seed += "  " + std::to_string(content) + "\n  {\n" + extra + "    config\n    {\n" +
                "      kuid <kuid:12:" + std::to_string(content) + ">\n" +
                "      username \"Asset " + std::to_string(content) + "\"\n    }\n" +
                "    files\n    {\n      0\n      {\n        name \"notes.txt\"\n" +
                "        text \"old\"\n      }\n    }\n  }\n";
    };
    // Asset 1 sits in a folder not named after its KUID. The replace test relies on this to show
    // that the new copy lands in kuid_12_1_0 and the old folder goes.
    asset(1, "    folder \"coal_wagon\"\n");
    // Asset 2 exists only as an edit copy, so an install of <kuid:12:2> meets the open-for-edit
    // prompt.
    asset(2, "    location \"editing\"\n");
    // Five installed assets, 11 to 15. The answer test installs over 11 + answer for answers 0 to
    // 4, so every answer meets its own untouched asset.
    for (int content = 11; content <= 15; ++content)
        asset(content, "");
    return seed + "}\n";
}

// The payload has three parts: the path as a string field, a 32-bit zero, and one byte that says
// whether the caller can answer questions. Dropping that last byte is what the cut-request case
// uses to get "incomplete".
std::string InstallPayload(const std::string& path, bool hasHandler) {
    return StringField(path) + Le32(0) + Bytes({hasHandler ? 1 : 0});
}

// Builds a traincar config with CRLF line ends. The class code "XT" gives the category the first
// test expects, and name is what the table's record must then hold.
std::string ConfigText(int content, const std::string& name) {
    return "kuid <kuid:12:" + std::to_string(content) + ">\r\nkind \"traincar\"\r\nusername \"" +
           name + "\"\r\ncategory-class \"XT\"\r\n";
}

// What came back for one request: the notes before the reply, then the reply.
struct Exchange {
    // The transaction id that Send gives this request. Notes and the reply count only when they
    // carry it.
    uint32_t tid = 0;
    std::vector<std::pair<uint32_t, std::string>> notes; // kind, payload
    std::string reply;
    bool replied = false;

    // The entries of the log notes, each as "<kind> <asset> <text>".
    std::vector<std::string> Entries() const {
        std::vector<std::string> lines;
        for (const auto& [kind, payload] : notes) {
            // Only kind-3 notes are read here, and only those whose first four bytes are this
            // exchange's tid. The rest of the payload is a results log.
            if (kind != 3 || payload.substr(0, 4) != Le32(tid)) continue;
            BufferStream stream;
            // The bytes after the tid are copied into a buffer. The buffer is rewound before Read,
            // or the log would be read from its end and come back empty.
            stream.Stream().WriteBytes(payload.data() + 4, payload.size() - 4);
            stream.Stream().Rewind();
            ResultsLog log;
            log.Read(stream.Stream());
            for (const ResultsLogEntry& entry : log.Entries()) {
                // An entry with no asset has an empty subject, so it reads as "<kind>  <text>"
                // with two spaces. ErrorText depends on that.
                lines.push_back(std::to_string(entry.kind) + " " +
                                entry.subject.GetValueText().c_str() + " " + entry.text.Std());
            }
        }
        return lines;
    }
    std::vector<std::string> Questions() const {
        std::vector<std::string> found;
        for (const auto& [kind, payload] : notes) {
            // Kind-2 notes are the daemon's questions. They are kept whole (tid, prompt key, KUID)
            // so tests can compare them to the expected bytes.
            if (kind == 2) found.push_back(payload);
        }
        return found;
    }
};

// The text of the exchange's one entry when it is an error about no asset; else what the
// entries were, to show the difference.
std::string ErrorText(const Exchange& exchange) {
    // The happy case is exactly one error entry with an empty subject. For example, "3  The folder
    // X holds ..." yields "The folder X holds ...".
    const std::vector<std::string> entries = exchange.Entries();
    const std::string lead = "3  ";
    // Anything else (no entries, several, or one with an asset) comes back as all entries in
    // brackets. The failing EXPECT_EQ then shows what really arrived.
    if (entries.size() != 1 || entries[0].rfind(lead, 0) != 0) {
        std::string all;
        for (const std::string& entry : entries)
            all += "[" + entry + "]";
        return all;
    }
    return entries[0].substr(lead.size());
}

uint32_t LoadLe32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // Reads a little-endian word, building it from the highest byte down. For example, the bytes
    // 01 02 00 00 give 0x0201, which is 513.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

class AssetInstallTest : public AssetDaemonTest {
  protected:
    // Every test starts from a daemon seeded with the assets above.
    void SetUp() override { StartWith(Seed()); }

    Exchange Send(int32_t id, const std::string& payload) {
        Exchange exchange;
        // Each Send takes a fresh tid, so notes left over from an earlier request never match this
        // one.
        exchange.tid = ++transaction_;
        // If the request cannot be written, the exchange comes back with replied false and no
        // notes.
        if (!client_->Send(RequestBytes(id, exchange.tid, payload))) return exchange;
        for (;;) {
            // Each frame has a 12-byte header: a four-byte tag, a word at offset 4, and the body
            // length at offset 8. A short read means the connection ended, and the loop stops
            // without a reply.
            const std::string header = client_->Read(12);
            if (header.size() != 12) return exchange;
            const std::string body = client_->Read(LoadLe32(header, 8));
            // Frames with this tag are notes. Their offset-4 word is the note kind. The loop keeps
            // reading, because notes come before the reply.
            if (header.substr(0, 4) == Bytes({0x65, 0x74, 0x6F, 0x6E})) {
                exchange.notes.emplace_back(LoadLe32(header, 4), body);
                continue;
            }
            // Any other frame ends the exchange. It counts as the reply only with the reply tag
            // and this request's tid, yet its body is kept either way.
            exchange.replied = header.substr(0, 4) == Bytes({0x6C, 0x70, 0x65, 0x72}) &&
                               LoadLe32(header, 4) == exchange.tid;
            exchange.reply = body;
            return exchange;
        }
    }

    // An asset folder under "src" with its config.txt (when given) and files.
    std::string MakeSource(const std::string& name, const std::string& config,
                           const std::map<std::string, std::string>& files = {}) {
        folder_.MakeFolder("src/" + name);
        // An empty config writes no config.txt. The compiled-config and no-config cases build
        // folders this way.
        if (!config.empty()) folder_.WriteFile("src/" + name + "/config.txt", config);
        for (const auto& [file, bytes] : files) {
            // Nested names such as "art/paint.texture" need their folders made before the file is
            // written.
            fs::create_directories(
                fs::path(folder_.Path("src/" + name + "/" + file)).parent_path());
            folder_.WriteFile("src/" + name + "/" + file, bytes);
        }
        return folder_.Path("src/" + name);
    }

    // Whether the daemon knows the asset: the valid byte that ends the reply of request 21.
    bool Known(int content) {
        // Asks request 21 about the KUID with an all-ones word after it. Only the reply's final
        // byte is read; an empty reply counts as unknown.
        const std::string reply = Ask(21, Kuid12(content) + Le32(0xFFFFFFFF));
        return !reply.empty() && reply.back() == 1;
    }

    // Whatever is left in the staging folder: nothing once no install waits for an answer.
    std::vector<std::string> Staging() { return install_test::Listing(UserData("installing")); }

    // The files of staged copies still kept.
    size_t StagedFiles() {
        // Counts only regular files, so a staged copy left behind shows up even if its folders are
        // gone. Staging() checks that the folders are gone too.
        size_t files = 0;
        for (const std::string& entry : install_test::Listing(UserData("installing"))) {
            if (fs::is_regular_file(UserData("installing/" + entry))) ++files;
        }
        return files;
    }
};

TEST_F(AssetInstallTest, FolderInstallsIntoLocalAndTheDaemonKnowsIt) {
    const std::string source = MakeSource("tank", ConfigText(7, "Tank car"),
                                          {{"body.pm", "mesh"}, {"art/paint.texture", "tex"}});

    // A plain folder install with no question handler, so nothing is asked.
    const Exchange exchange = Send(39, InstallPayload(source, false));
    ASSERT_TRUE(exchange.replied);
    // The reply is the installed KUID followed by 1.
    EXPECT_EQ(exchange.reply, Kuid12(7) + Bytes({1}));
    // Kind 4 is the success entry, filed under the asset's KUID.
    EXPECT_EQ(exchange.Entries(), std::vector<std::string>{"4 <kuid:12:7> Installed."});

    // The copy is named after the KUID, not the source folder "tank". The listing shows relative
    // paths with folders included, in sorted order.
    EXPECT_EQ(install_test::Listing(UserData("local/kuid_12_7_0")),
              (std::vector<std::string>{"art", "art/paint.texture", "body.pm", "config.txt"}));
    EXPECT_EQ(folder_.ReadFile("inst/UserData/local/kuid_12_7_0/config.txt"),
              ConfigText(7, "Tank car"));
    EXPECT_EQ(folder_.ReadFile("inst/UserData/local/kuid_12_7_0/art/paint.texture"), "tex");
    EXPECT_TRUE(Known(7));
    const std::optional<AssetRecord> record = table_->Find(KUID(12, 7, 0));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "Tank car");
    // Traincar with class "XT" maps through the legacy table to this category.
    EXPECT_EQ(record->category, "TR;TV;FRT;TANK");
    EXPECT_EQ(record->location, "local");
    // The install marks the record installed in the first flag byte.
    EXPECT_TRUE(record->flags[0] & kFlagInstalled);
    // A finished install leaves no staged files and no staging entries.
    EXPECT_EQ(StagedFiles(), 0u);
    EXPECT_EQ(Staging(), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(source + "/body.pm")); // the source stays as it was
}

TEST_F(AssetInstallTest, CompiledConfigServesWhenTheTextOneIsMissing) {
    const std::string source = MakeSource("hopper", "", {{"body.pm", "mesh"}});
    ACSChunkRef config;
    config.SetNamedTagKUID("kuid", KUID(12, 8, 0));
    config.SetNamedTagString("username", "Hopper");
    // The folder has no config.txt, only this compiled config, so the install must read the chump.
    ASSERT_TRUE(config.SaveToFile("", (source + "/config.chump").c_str(), "chump"));

    const Exchange exchange = Send(39, InstallPayload(source, false));
    EXPECT_EQ(exchange.reply, Kuid12(8) + Bytes({1}));
    // The installed folder holds the config as text only, so every reader sees one config.
    EXPECT_EQ(install_test::Listing(UserData("local/kuid_12_8_0")),
              (std::vector<std::string>{"body.pm", "config.txt"}));
    EXPECT_TRUE(Known(8));
    EXPECT_EQ(table_->Find(KUID(12, 8, 0))->name, "Hopper");
}

// A folder holding anything but folders and plain files is refused, naming the entry below
// the folder: the config or another file as a link, a link to a folder (a loop), a FIFO.
// Nothing is installed and no staged copy is left.
TEST_F(AssetInstallTest, LinksAndSpecialFilesInAnAssetFolderAreRefusedByName) {
    // These targets lie outside the source folder. A link into them must be refused, not followed.
    folder_.WriteFile("outside.txt", "secret");
    folder_.WriteFile("outside-config.txt", ConfigText(9, "Linked"));
    // The shared end of the message for links. A FIFO's message drops the "put a copy" advice,
    // since there is nothing to copy.
    const std::string kLink = ": an asset folder holds only folders and plain files; put a copy "
                              "of what it names in its place, or remove it.";
    const struct {
        const char* name;
        std::function<void(const std::string& source)> make;
        std::string error; // after "The folder <source> holds "
    } cases[] = {
        {"config-link",
         [&](const std::string& source) {
             // The real config is removed first, so the link takes its exact name.
             fs::remove(source + "/config.txt");
             fs::create_symlink(folder_.Path("outside-config.txt"), source + "/config.txt");
         },
         "the link config.txt" + kLink},
        {"file-link",
         [&](const std::string& source) {
             fs::create_symlink(folder_.Path("outside.txt"), source + "/art/secret.txt");
         },
         "the link art/secret.txt" + kLink},
        {"loop",
         [](const std::string& source) { fs::create_directory_symlink(source, source + "/loop"); },
         "the link loop" + kLink},
        {"fifo",
         [](const std::string& source) {
             // A named pipe. Reading it as a file would block.
             ASSERT_EQ(mkfifo((source + "/pipe.txt").c_str(), 0600), 0);
         },
         "the FIFO pipe.txt: an asset folder holds only folders and plain files; remove it."},
    };
    for (const auto& c : cases) {
        // Each case builds its own folder, all with KUID 9. Every case is refused, so Known(9)
        // must stay false after each one.
        const std::string source =
            MakeSource(c.name, ConfigText(9, "Linked"), {{"real.txt", "r"}, {"art/a.txt", "a"}});
        // The bad entry is added after MakeSource, because MakeSource only writes plain files.
        c.make(source);
        const Exchange exchange = Send(39, InstallPayload(source, false));
        // Refused: the null KUID and a 0 byte.
        EXPECT_EQ(exchange.reply, kNullKuid + Bytes({0})) << c.name;
        // The error names the entry by its path below the source folder, such as "art/secret.txt",
        // not by its full path.
        EXPECT_EQ(ErrorText(exchange), "The folder " + source + " holds " + c.error) << c.name;
        EXPECT_FALSE(Known(9)) << c.name;
        EXPECT_EQ(StagedFiles(), 0u) << c.name;
    }
}

// Beside a config.chump, the stub config.txt the daemon writes for a created asset is left
// out of the copy; a config.txt of the creator's is refused, as a commit refuses it.
TEST_F(AssetInstallTest, AConfigTextBesideAChumpIsLeftOutOnlyWhenItIsTheStub) {
    ACSChunkRef config;
    config.SetNamedTagKUID("kuid", KUID(12, 8, 0));
    config.SetNamedTagString("username", "Hopper");
    // The stub is this exact text. It is compared as written, so any change to spacing or line
    // ends would make it count as the creator's own config.
    const std::string stub = std::string("\xEF\xBB\xBF\r\n") +
                             "kuid                                    <kuid:12:8>\r\n" +
                             "username                                \"Hopper\"\r\n";
    // This folder holds a real config.txt beside the chump, so it must be refused.
    const std::string creators = MakeSource("creators", ConfigText(8, "Hopper"));
    ASSERT_TRUE(config.SaveToFile("", (creators + "/config.chump").c_str(), "chump"));
    Exchange exchange = Send(39, InstallPayload(creators, false));
    // Refused with the null KUID, and nothing installed.
    EXPECT_EQ(exchange.reply, kNullKuid + Bytes({0}));
    EXPECT_EQ(ErrorText(exchange),
              "The folder " + creators +
                  " holds both config.chump and config.txt: config.chump is the asset's config "
                  "and config.txt would lie beside it unread; remove the one that is not the "
                  "config.");
    EXPECT_FALSE(Known(8));

    const std::string stubbed = MakeSource("stubbed", stub, {{"body.pm", "mesh"}});
    ASSERT_TRUE(config.SaveToFile("", (stubbed + "/config.chump").c_str(), "chump"));
    exchange = Send(39, InstallPayload(stubbed, false));
    EXPECT_EQ(exchange.reply, Kuid12(8) + Bytes({1}));
    // Only the stub was left out. The chump is still turned into config.txt as before.
    EXPECT_EQ(install_test::Listing(UserData("local/kuid_12_8_0")),
              (std::vector<std::string>{"body.pm", "config.txt"}));
    EXPECT_EQ(table_->Find(KUID(12, 8, 0))->name, "Hopper");
}

TEST_F(AssetInstallTest, BadFoldersAndConfigsAreRefusedAndChangeNothing) {
    struct BadSource {
        const char* what;
        std::function<std::string()> make; // the path to send
        std::string error;                 // a part of the one error entry
        // A cut payload drops the handler byte, so the request is incomplete rather than naming a
        // bad folder.
        bool cut = false;                  // send the payload without its last byte
    };
    const BadSource cases[] = {
        {"missing folder", [&] { return folder_.Path("src/none"); }, "cannot be read"},
        {"a file",
         [&] {
             folder_.WriteFile("file.txt", "x");
             return folder_.Path("file.txt");
         },
         "cannot be read"},
        {"no config", [&] { return MakeSource("empty", ""); }, "holds no config.txt"},
        {"no kuid", [&] { return MakeSource("nokuid", "username \"x\"\r\n"); }, "has no kuid"},
        {"damaged compiled config",
         [&] {
             const std::string path = MakeSource("badchump", "");
             // A chump whose content is not a valid soup makes the config unreadable.
             folder_.WriteFile("src/badchump/config.chump", "ACS$\x01\x02 not a soup");
             return path;
         },
         "cannot be read"},
        {"config is a pipe",
         [&] {
             const std::string path = MakeSource("fifo", "");
             // A FIFO in the config's place is refused by kind before anything tries to read it.
             mkfifo((path + "/config.txt").c_str(), 0600);
             return path;
         },
         "holds the FIFO config.txt"},
        {"config is a folder",
         [&] {
             const std::string path = MakeSource("dirconfig", "");
             // A folder named config.txt is not a readable config.
             folder_.MakeFolder("src/dirconfig/config.txt");
             return path;
         },
         "cannot be read"},
        {"inside the database", [&] { return UserData("local/coal_wagon"); }, "overlaps"},
        {"holding the database",
         [&] {
             // The source holds the whole installation, which is just as overlapping.
             folder_.WriteFile("inst/config.txt", ConfigText(30, "Everything"));
             return folder_.Path("inst");
         },
         "overlaps"},
        {"cut request", [&] { return MakeSource("cut", ConfigText(31, "Cut")); }, "incomplete",
         true},
    };
    // A snapshot of "local" and of the record count. After every refusal, both must be unchanged.
    const std::vector<std::string> local = install_test::Listing(UserData("local"));
    const size_t records = table_->All().size();
    for (const BadSource& c : cases) {
        std::string payload = InstallPayload(c.make(), false);
        // Removes the last byte, the handler flag, so the payload is one byte short.
        if (c.cut) payload.pop_back();
        const Exchange exchange = Send(39, payload);
        EXPECT_EQ(exchange.reply, kNullKuid + Bytes({0})) << c.what;
        const std::vector<std::string> entries = exchange.Entries();
        // Each refusal yields exactly one entry, with error kind 3.
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].substr(0, 2), "3 ") << c.what;
        EXPECT_NE(entries[0].find(c.error), std::string::npos) << c.what << ": " << entries[0];
    }
    EXPECT_EQ(install_test::Listing(UserData("local")), local);
    EXPECT_EQ(table_->All().size(), records);
    EXPECT_EQ(StagedFiles(), 0u);
    EXPECT_EQ(Staging(), std::vector<std::string>{});
}

// A file that cannot be copied (the disk full midway) fails the asset, the entry naming
// the file and the cause.
TEST_F(AssetInstallTest, AFileThatCannotBeCopiedIsNamedWithTheCause) {
    const std::string source =
        MakeSource("big", ConfigText(31, "Big"), {{"body.pm", std::string(4096, 'm')}});
    Exchange exchange;
    {
        // The limit lasts only for this block. It is lifted before Known and the listings run, so
        // those checks are not affected by it.
        const FileSizeLimit fullDisk(1024);
        exchange = Send(39, InstallPayload(source, false));
    }
    EXPECT_EQ(exchange.reply, kNullKuid + Bytes({0}));
    // The cause is the system's text as the copy reports it.
    const std::string head = "3 <kuid:12:31> Cannot copy " + source + "/body.pm: ";
    ASSERT_EQ(exchange.Entries().size(), 1u);
    const std::string entry = exchange.Entries()[0];
    EXPECT_EQ(entry.rfind(head, 0), 0u) << entry;
    // The cause must hold at least one character past the ": " after the path.
    EXPECT_GT(entry.size(), head.size() + 1) << entry;
    EXPECT_FALSE(Known(31));
    EXPECT_EQ(StagedFiles(), 0u);
    EXPECT_EQ(Staging(), std::vector<std::string>{});
}

TEST_F(AssetInstallTest, InstalledAssetIsReplacedWhenNobodyCanBeAsked) {
    const std::string source =
        MakeSource("coal2", ConfigText(1, "Coal wagon II"), {{"notes.txt", "new"}});

    // No handler, so the installed asset 1 is replaced without a question.
    const Exchange exchange = Send(39, InstallPayload(source, false));
    EXPECT_EQ(exchange.reply, Kuid12(1) + Bytes({1}));
    EXPECT_EQ(exchange.Entries(),
              std::vector<std::string>{"4 <kuid:12:1> Installed, replacing the earlier copy."});
    EXPECT_TRUE(exchange.Questions().empty());
    // The new copy is under the KUID name. The old one went to the trash under that same name.
    EXPECT_EQ(folder_.ReadFile("inst/UserData/local/kuid_12_1_0/notes.txt"), "new");
    EXPECT_EQ(folder_.ReadFile("inst/UserData/trash/kuid_12_1_0/notes.txt"), "old");
    // The old folder name is gone, and the record now points at the KUID-named folder.
    EXPECT_FALSE(Exists("local/coal_wagon"));
    const std::optional<AssetRecord> record = table_->Find(KUID(12, 1, 0));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "Coal wagon II");
    EXPECT_EQ(record->folder, "kuid_12_1_0");
}

// Reinstalling again and again keeps one earlier copy of the asset, the one an undo of the
// last install needs; a repair deletes what older runs left beyond that.
TEST_F(AssetInstallTest, TheTrashHoldsOneEarlierCopyPerAssetAfterReinstalls) {
    // Three installs over asset 1. Each one moves the previous copy to the trash.
    for (const char* text : {"first", "second", "third"}) {
        const std::string source =
            MakeSource(text, ConfigText(1, "Coal wagon II"), {{"notes.txt", text}});
        ASSERT_EQ(Send(39, InstallPayload(source, false)).reply, Kuid12(1) + Bytes({1})) << text;
    }
    EXPECT_EQ(install_test::Listing(UserData("trash")),
              (std::vector<std::string>{"kuid_12_1_0", "kuid_12_1_0/config.txt",
                                        "kuid_12_1_0/notes.txt"}));
    // Only the copy replaced by the last install is kept: "second". The "first" copy was dropped.
    EXPECT_EQ(folder_.ReadFile("inst/UserData/trash/kuid_12_1_0/notes.txt"), "second");
    EXPECT_EQ(folder_.ReadFile("inst/UserData/local/kuid_12_1_0/notes.txt"), "third");

    // Copies of another asset beyond a gap, older than the plain name, where every move
    // leaves the copy it kept.
    for (const char* older : {"kuid_12_7_0", "kuid_12_7_0.2", "kuid_12_7_0.5"}) {
        folder_.MakeFolder(std::string("inst/UserData/trash/") + older);
        folder_.WriteFile(std::string("inst/UserData/trash/") + older + "/notes.txt", older);
    }
    // Request 3 is the repair. It trims the trash to the plain-named copy of each asset.
    Send(3, Le32(0));
    EXPECT_EQ(
        install_test::Listing(UserData("trash")),
        (std::vector<std::string>{"kuid_12_1_0", "kuid_12_1_0/config.txt", "kuid_12_1_0/notes.txt",
                                  "kuid_12_7_0", "kuid_12_7_0/notes.txt"}));
    EXPECT_EQ(folder_.ReadFile("inst/UserData/trash/kuid_12_7_0/notes.txt"), "kuid_12_7_0");
}

TEST_F(AssetInstallTest, WithAHandlerTheDaemonAsksAndObeysTheAnswer) {
    // Answers 2 and 3 replace the asset; 0, 1 and 4 keep it.
    for (int32_t answer = 0; answer <= 4; ++answer) {
        // Each answer gets its own installed asset, 11 to 15, so no earlier round affects the
        // next.
        const int content = 11 + answer;
        const std::string name = "v" + std::to_string(content);
        const std::string source =
            MakeSource(name, ConfigText(content, "New"), {{"notes.txt", "new"}});

        const Exchange exchange = Send(39, InstallPayload(source, true));
        // The reply comes before the answer. Nothing is installed yet, so the valid byte is 0.
        EXPECT_EQ(exchange.reply, Kuid12(content) + Bytes({0})) << answer;
        // One question: tid, prompt key, then the KUID that is in conflict.
        EXPECT_EQ(exchange.Questions(),
                  std::vector<std::string>{Le32(exchange.tid) +
                                           PString("$kav_prompt_alreadyinstalled") +
                                           Kuid12(content)})
            << answer;
        ASSERT_EQ(exchange.Entries().size(), 1u);
        // Kind 1 is the entry for an install left waiting on the answer.
        EXPECT_EQ(exchange.Entries()[0].substr(0, 2), "1 ");
        // The new copy stays staged while the question is open.
        EXPECT_EQ(StagedFiles(), 2u) << answer; // the kept copy: config.txt and notes.txt

        // Request 150 carries the tid and the answer, and its reply is empty. The outcome is read
        // from record.txt instead.
        EXPECT_EQ(Ask(150, Le32(exchange.tid) + Le32(static_cast<uint32_t>(answer))), "");
        const bool replace = answer == 2 || answer == 3;
        const std::string line = "install-answer 1 tid=" + std::to_string(exchange.tid) +
                                 " answer=" + std::to_string(answer) +
                                 (replace ? " replaced=1 kept=0" : " replaced=0 kept=1") +
                                 " failed=0";
        // The test waits for the daemon's line for this answer before it reads the table.
        EXPECT_TRUE(WaitForLine(folder_.Path("record.txt"), line)) << line;
        const std::optional<AssetRecord> record = table_->Find(KUID(12, content, 0));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->name, replace ? "New" : "Asset " + std::to_string(content)) << answer;
        EXPECT_EQ(folder_.ReadFile("inst/UserData/local/" + record->folder + "/notes.txt"),
                  replace ? "new" : "old")
            << answer;
        // Whatever the answer, the staged copy is gone afterwards.
        EXPECT_EQ(StagedFiles(), 0u) << answer;
        EXPECT_EQ(Staging(), std::vector<std::string>{}) << answer;
    }
}

TEST_F(AssetInstallTest, QuestionPromptFollowsTheInstalledAssetsState) {
    // Asset 2 exists only as an edit copy, so this install meets the open-for-edit prompt.
    const std::string source = MakeSource("logcar", ConfigText(2, "Log car II"));
    const Exchange exchange = Send(39, InstallPayload(source, true));
    EXPECT_EQ(exchange.Questions(),
              std::vector<std::string>{Le32(exchange.tid) + PString("$kav_prompt_openforedit") +
                                       Kuid12(2)});

    // The first state that matches names the prompt.
    struct Row {
        uint8_t first;
        uint8_t second;
        const char* prompt;
    };
    // Rows are checked in order. The last row sets the second byte's 0x01 bit along with other
    // bits, and the edit prompt still wins there.
    const Row rows[] = {
        {0x08, 0x00, "$kav_prompt_alreadyinstalled"},
        {0x08 | 0x20, 0x00, "$kav_prompt_fpx_item"},
        {0x08 | 0x10 | 0x20, 0x00, "$kav_prompt_builtin"},
        {0x08 | 0x10, 0x01, "$kav_prompt_openforedit"},
    };
    for (const Row& row : rows) {
        // A bare record with only the flag bytes set is enough for ConflictPromptKey.
        AssetRecord record;
        record.flags[0] = row.first;
        record.flags[1] = row.second;
        EXPECT_STREQ(ConflictPromptKey(record), row.prompt);
    }
}

TEST_F(AssetInstallTest, UnansweredInstallsAreBoundedAndGoWithTheDaemon) {
    const std::string source = MakeSource("again", ConfigText(1, "Again"), {{"notes.txt", "n"}});
    std::vector<uint32_t> tids;
    // One more install than the bound, all over installed asset 1 and all with a handler, so each
    // one waits.
    for (size_t i = 0; i <= kMaxWaitingInstalls; ++i) {
        tids.push_back(Send(39, InstallPayload(source, true)).tid);
    }
    // The extra install pushes out the first, oldest waiting install.
    EXPECT_TRUE(WaitForLine(folder_.Path("record.txt"),
                            "install-expired 1 tid=" + std::to_string(tids[0])));
    // kMaxWaitingInstalls copies stay staged, each holding config.txt and notes.txt.
    EXPECT_EQ(StagedFiles(), 2 * kMaxWaitingInstalls);
    // The expired install no longer waits: its answer changes nothing.
    EXPECT_EQ(Ask(150, Le32(tids[0]) + Le32(2)), "");
    EXPECT_EQ(table_->Find(KUID(12, 1, 0))->name, "Asset 1");

    // Stopping the daemon removes the staged copies of the installs still waiting.
    server_.reset();
    EXPECT_EQ(StagedFiles(), 0u);
}

TEST_F(AssetInstallTest, ArchiveInstallsEveryAssetIntoLocal) {
    ACSChunkRef packed = install_test::ArchivedAsset(KUID(12, 21, 0), "Packed", {});
    ACSChunkRef files = packed.GetNamedSoup("files");
    const std::vector<uint8_t> text(3000, 'z');
    // The blob is four zero bytes followed by the LZSS body. Its content must come out as the 3000
    // 'z' bytes.
    std::vector<uint8_t> coded = {0, 0, 0, 0};
    const std::vector<uint8_t> body = Kiv::LZSSCompress().Compress(text, 9);
    coded.insert(coded.end(), body.begin(), body.end());
    install_test::AddBlob(files, "long.txt", std::string(coded.begin(), coded.end()));
    packed.SetNamedTagString("compression", "LZSS");
    // The checksum is set after the blob is added, so it covers it. Otherwise the asset would
    // count as damaged.
    CDPAsset(packed).SetChecksum();
    const std::string archive = folder_.Path("two.cdp");
    ASSERT_EQ(install_test::SaveArchive(
                  archive,
                  {install_test::ArchivedAsset(KUID(12, 20, 0), "Stored",
                                               {{"body.pm", "mesh"}, {"art/paint.texture", "tex"}}),
                   packed}),
              "");

    const Exchange exchange = Send(40, InstallPayload(archive, false));
    // The count of installed assets, 2, and then 1.
    EXPECT_EQ(exchange.reply, Le32(2) + Bytes({1}));
    EXPECT_EQ(exchange.Entries(),
              (std::vector<std::string>{"4 <kuid:12:20> Installed.", "4 <kuid:12:21> Installed."}));
    EXPECT_EQ(install_test::Listing(UserData("local/kuid_12_20_0")),
              (std::vector<std::string>{"art", "art/paint.texture", "body.pm", "config.txt"}));
    EXPECT_EQ(folder_.ReadFile("inst/UserData/local/kuid_12_20_0/art/paint.texture"), "tex");
    // The compressed blob is installed decompressed.
    EXPECT_EQ(folder_.ReadFile("inst/UserData/local/kuid_12_21_0/long.txt"),
              std::string(3000, 'z'));
    // The installed config keeps the asset's own tags only.
    ACSChunkRef config;
    ASSERT_TRUE(
        config.LoadFromFile("", UserData("local/kuid_12_20_0/config.txt").c_str(), "txt", true));
    // Archive-only tags (files, compression, dsid) are dropped. The asset's own tags, such as
    // kind, stay.
    EXPECT_FALSE(config.HasTag("files"));
    EXPECT_FALSE(config.HasTag("compression"));
    EXPECT_FALSE(config.HasTag("dsid"));
    EXPECT_EQ(config.GetNamedTag("kind").Std(), "mesh");
    EXPECT_TRUE(Known(20));
    EXPECT_TRUE(Known(21));
    EXPECT_EQ(table_->Find(KUID(12, 21, 0))->name, "Packed");
    EXPECT_EQ(Staging(), std::vector<std::string>{});
}

// Content that fails its checksum never replaces an installed copy; a new asset still
// installs, with the warning.
TEST_F(AssetInstallTest, DamagedContentDoesNotReplaceAnInstalledAsset) {
    const auto damaged = [](int content) {
        ACSChunkRef asset =
            install_test::ArchivedAsset(KUID(12, content, 0), "Damaged", {{"notes.txt", "new"}});
        // The checksum covers the files and dsid as they are here.
        asset.SetNamedTagInt("dsid", 7);
        CDPAsset(asset).SetChecksum();
        ACSChunkRef files = asset.GetNamedSoup("files");
        // This blob is added after the checksum, so the files no longer match it.
        install_test::AddBlob(files, "extra.txt", "not covered by the checksum");
        return asset;
    };
    const std::string archive = folder_.Path("damaged.cdp");
    ASSERT_EQ(install_test::SaveArchive(archive, {damaged(1), damaged(30)}), "");

    const Exchange exchange = Send(40, InstallPayload(archive, false));
    // Only asset 30 counts as installed. The valid byte is 0 because asset 1 failed.
    EXPECT_EQ(exchange.reply, Le32(1) + Bytes({0}));
    EXPECT_EQ(exchange.Entries(),
              (std::vector<std::string>{
                  "3 <kuid:12:1> The asset's files do not match the archive's checksum: the "
                  "installed copy is kept.",
                  "2 <kuid:12:30> The asset's files do not match the archive's checksum.",
                  "4 <kuid:12:30> Installed."}));
    // Asset 1's original folder is untouched, and nothing of it was moved to the trash.
    EXPECT_EQ(folder_.ReadFile("inst/UserData/local/coal_wagon/notes.txt"), "old");
    EXPECT_FALSE(Exists("trash/kuid_12_1_0"));
    EXPECT_EQ(table_->Find(KUID(12, 1, 0))->name, "Asset 1");
    EXPECT_TRUE(Known(30));
    EXPECT_EQ(StagedFiles(), 0u);
}

TEST_F(AssetInstallTest, ArchiveFileNamesCannotLeaveTheAssetFolder) {
    ACSChunkRef asset = install_test::ArchivedAsset(KUID(12, 22, 0), "Hostile", {{"ok.txt", "k"}});
    ACSChunkRef files = asset.GetNamedSoup("files");
    // Names that climb out of the folder, name its parent, or start from the root. Each must be
    // skipped.
    install_test::AddBlob(files, "../evil.txt", "x");
    install_test::AddBlob(files, "..", "x");
    install_test::AddBlob(files, "/abs.txt", "x");
    ACSChunkRef up;
    // A nested soup named "..". Its file would land beside the asset folder if the name were
    // followed.
    up.EnsureContainer();
    install_test::AddBlob(up, "evil.txt", "x");
    files.SetNamedSoup("..", up);
    const std::string archive = folder_.Path("hostile.cdp");
    ASSERT_EQ(install_test::SaveArchive(archive, {asset}), "");
    // A listing of the whole temporary folder before the install. Anything new must lie inside the
    // allowed places.
    const std::vector<std::string> before = install_test::Listing(folder_.Root());

    const Exchange exchange = Send(40, InstallPayload(archive, false));
    // The asset still installs, but with ok.txt and its config only.
    EXPECT_EQ(exchange.reply, Le32(1) + Bytes({1}));
    EXPECT_EQ(install_test::Listing(UserData("local/kuid_12_22_0")),
              (std::vector<std::string>{"config.txt", "ok.txt"}));
    std::vector<std::string> added;
    for (const std::string& entry : install_test::Listing(folder_.Root())) {
        if (std::find(before.begin(), before.end(), entry) == before.end()) added.push_back(entry);
    }
    for (const std::string& entry : added) {
        // New entries are allowed only in the asset's own folder, staging, the table files, and
        // the record file.
        EXPECT_TRUE(entry.rfind("inst/UserData/local/kuid_12_22_0", 0) == 0 ||
                    entry.rfind("inst/UserData/installing", 0) == 0 ||
                    entry == "inst/UserData/kavtable.txt" ||
                    entry == "inst/UserData/kavtable.changes" || entry == "record.txt")
            << entry;
    }
}

TEST_F(AssetInstallTest, DamagedArchivesAreRefusedSafely) {
    const std::string good = folder_.Path("good.cdp");
    ASSERT_EQ(install_test::SaveArchive(
                  good, {install_test::ArchivedAsset(KUID(12, 23, 0), "Good", {{"a.txt", "a"}})}),
              "");
    ACSChunkRef root;
    ASSERT_TRUE(root.LoadFromFile("", good.c_str(), nullptr, false));
    // A package version above 1, which the daemon refuses as newer.
    root.SetNamedTagInt("package-version", 2);
    ASSERT_TRUE(root.SaveToFile("", folder_.Path("newer.cdp").c_str(), nullptr));
    ACSChunkRef empty;
    // A valid archive header with no assets in it.
    empty.SetNamedTagString("kind", "archive");
    empty.SetNamedTagInt("package-version", 1);
    ASSERT_TRUE(empty.SaveToFile("", folder_.Path("empty.cdp").c_str(), nullptr));
    // A text file, not an archive.
    folder_.WriteFile("text.cdp", "kind \"archive\"\r\n");
    folder_.MakeFolder("folder.cdp");
    ASSERT_EQ(mkfifo(folder_.Path("pipe.cdp").c_str(), 0600), 0);

    const std::pair<const char*, std::string> cases[] = {
        {"missing.cdp", "Cannot read the archive"}, {"folder.cdp", "Cannot read the archive"},
        {"pipe.cdp", "Cannot read the archive"},    {"text.cdp", CDPMessages::kNotACDP},
        {"newer.cdp", CDPMessages::kNewerVersion},  {"empty.cdp", "The archive holds no assets."},
    };
    for (const auto& [name, error] : cases) {
        const Exchange exchange = Send(40, InstallPayload(folder_.Path(name), false));
        // A refused archive replies with a count of 0 and a 0 byte, plus one error entry.
        EXPECT_EQ(exchange.reply, Le32(0) + Bytes({0})) << name;
        const std::vector<std::string> entries = exchange.Entries();
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_NE(entries[0].find(error), std::string::npos) << name << ": " << entries[0];
    }

    // Every cut of the archive is answered, and "local" gains no partial asset.
    const std::string bytes = folder_.ReadFile("good.cdp");
    // Every prefix of a good archive, from 0 bytes up to one short of its full size. Each one must
    // still get a 5-byte reply.
    for (size_t size = 0; size < bytes.size(); ++size) {
        folder_.WriteFile("cut.cdp", bytes.substr(0, size));
        const Exchange exchange = Send(40, InstallPayload(folder_.Path("cut.cdp"), false));
        ASSERT_TRUE(exchange.replied) << size;
        ASSERT_EQ(exchange.reply.size(), 5u) << size;
    }
    // Only top-level folders are checked, and each must hold a config.txt. A half-written asset
    // would lack one.
    for (const std::string& entry : install_test::Listing(UserData("local"))) {
        if (entry.find('/') != std::string::npos) continue;
        EXPECT_TRUE(fs::exists(UserData("local/" + entry + "/config.txt"))) << entry;
    }
    EXPECT_EQ(StagedFiles(), 0u);
}

TEST_F(AssetInstallTest, ArchiveOfInstalledAssetsAsksOnceAndTheAnswerDecidesForAll) {
    const std::string archive = folder_.Path("both.cdp");
    ASSERT_EQ(install_test::SaveArchive(
                  archive,
                  {install_test::ArchivedAsset(KUID(12, 1, 0), "One", {{"notes.txt", "new"}}),
                   install_test::ArchivedAsset(KUID(12, 11, 0), "Eleven", {{"notes.txt", "new"}})}),
              "");

    const Exchange exchange = Send(40, InstallPayload(archive, true));
    // Both assets are already installed. The reply counts 2, with 0 because they await the answer.
    EXPECT_EQ(exchange.reply, Le32(2) + Bytes({0}));
    // Only one question is sent, naming the first asset in the archive.
    EXPECT_EQ(exchange.Questions(),
              std::vector<std::string>{Le32(exchange.tid) +
                                       PString("$kav_prompt_alreadyinstalled") + Kuid12(1)});
    // Answer 3 replaces, and it applies to both assets, as replaced=2 shows.
    EXPECT_EQ(Ask(150, Le32(exchange.tid) + Le32(3)), "");
    EXPECT_TRUE(WaitForLine(folder_.Path("record.txt"),
                            "install-answer 1 tid=" + std::to_string(exchange.tid) +
                                " answer=3 replaced=2 kept=0 failed=0"));
    EXPECT_EQ(table_->Find(KUID(12, 1, 0))->name, "One");
    EXPECT_EQ(table_->Find(KUID(12, 11, 0))->name, "Eleven");
}

// Request 270 from another client while an archive of many assets installs: the install
// stops before its next asset and answers how many it settled, the rest reported as not
// installed; the daemon ends, and the table read again knows exactly the installed assets.
TEST_F(AssetInstallTest, ACloseRequestStopsALongArchiveInstallBetweenAssets) {
    constexpr int kAssets = 400;
    constexpr int kFirst = 1000;
    std::vector<ACSChunkRef> assets;
    for (int i = 0; i < kAssets; ++i) {
        assets.push_back(
            install_test::ArchivedAsset(KUID(12, kFirst + i, 0), "Bulk", {{"a.txt", "a"}}));
    }
    const std::string archive = folder_.Path("bulk.cdp");
    ASSERT_EQ(install_test::SaveArchive(archive, assets), "");

    Exchange exchange;
    // The install runs on its own thread, because the close comes from a second connection while
    // it is running.
    std::thread installing([&] { exchange = Send(40, InstallPayload(archive, false)); });
    // The test waits until the first asset is in the table, so the close arrives after at least
    // one asset is settled.
    while (!table_->Find(KUID(12, kFirst, 0)))
        std::this_thread::yield();
    // A second client shakes hands and sends request 270 with tid 1. Tids are kept per connection,
    // so 1 does not clash with the installing client's.
    RawClient closer(server_->Port());
    ASSERT_EQ(closer.Handshake(), kHandshakeReply);
    ASSERT_TRUE(closer.Send(RequestBytes(270, 1)));
    installing.join();
    EXPECT_EQ(server_->WaitForExit(), DaemonExit::kCloseRequest);

    ASSERT_TRUE(exchange.replied);
    ASSERT_EQ(exchange.reply.size(), 5u);
    // The reply's first word is how many assets were settled. The tests below require at least 1
    // and fewer than 400.
    const uint32_t settled = LoadLe32(exchange.reply, 0);
    EXPECT_GE(settled, 1u);
    EXPECT_LT(settled, static_cast<uint32_t>(kAssets));
    // The valid byte is 0 because the install was cut short.
    EXPECT_EQ(exchange.reply[4], '\0');
    const std::vector<std::string> entries = exchange.Entries();
    ASSERT_FALSE(entries.empty());
    // find(' ', 2) skips the space after the one-digit kind and lands after the subject, even when
    // the subject is empty. For example, with settled 150, the text says 250 of the archive's 400.
    EXPECT_EQ(entries.back().substr(entries.back().find(' ', 2) + 1),
              "The asset database is closing: " + std::to_string(kAssets - settled) +
                  " of the archive's 400 assets were not installed.");

    // A fresh table read from the files on disk must count exactly the settled assets.
    AssetTable reopened(folder_.Path("inst"));
    std::string error;
    ASSERT_TRUE(reopened.Open(error)) << error;
    uint32_t known = 0;
    for (int i = 0; i < kAssets; ++i)
        known += reopened.Find(KUID(12, kFirst + i, 0)) ? 1 : 0;
    EXPECT_EQ(known, settled);
    // The settled assets are the first ones in archive order, so the last of them, kFirst +
    // settled - 1, must be known.
    EXPECT_TRUE(reopened.Find(KUID(12, kFirst + static_cast<int>(settled) - 1, 0)));
}

// A step owed for one asset (asset 11's deletion, whose move into the trash fails) is tried
// again by every later request that moves folders, and told once by each, under the asset it
// concerns: an archive's first installs of two other assets, an edit of another asset, and a
// repair with its trim. Each try writes its one line to the daemon's log.
TEST_F(AssetInstallTest, AStepOwedForAnotherAssetIsToldOnceByEachRequestUnderThatAsset) {
    // Renames that involve this trash name fail. That makes the deletion's move into the trash
    // fail and leaves a step owed.
    const FailingRenames failing("kuid_12_11_0.removed");
    std::string why;
    // The delete still succeeds, and the failed move stays owed.
    ASSERT_TRUE(table_->Delete(KUID(12, 11, 0), &why)) << why;
    const std::string aside = UserData("trash/kuid_12_11_0.removed");
    // Each request must tell the step as a warning under <kuid:12:11>, whatever asset the request
    // itself is about.
    const std::string told =
        "2 <kuid:12:11> delete of <kuid:12:11>: " + aside + " could not be kept in the trash: ";
    const auto logged = [&] {
        // Counts how many times the log mentions the failed move. Each try adds exactly one line.
        const std::string log = folder_.ReadFile("inst/UserData/kavdaemon.log");
        size_t lines = 0;
        for (size_t at = log.find(aside + " could not be kept"); at != std::string::npos;
             at = log.find(aside + " could not be kept", at + 1))
            ++lines;
        return lines;
    };
    const std::string archive = folder_.Path("new.cdp");
    ASSERT_EQ(install_test::SaveArchive(
                  archive,
                  {install_test::ArchivedAsset(KUID(12, 30, 0), "Thirty", {{"a.txt", "a"}}),
                   install_test::ArchivedAsset(KUID(12, 31, 0), "Thirty-one", {{"a.txt", "a"}})}),
              "");
    const struct {
        const char* what;
        int32_t id;
        std::string payload;
    } requests[] = {
        {"an archive of two new assets", 40, InstallPayload(archive, false)},
        {"an edit of another asset", 30, Kuid12(12) + Bytes({1})},
        {"a repair", 3, Le32(0)},
    };
    size_t lines = logged();
    // The delete's own try wrote the first line.
    ASSERT_EQ(lines, 1u);
    for (const auto& request : requests) {
        SCOPED_TRACE(request.what);
        const Exchange exchange = Send(request.id, request.payload);
        ASSERT_TRUE(exchange.replied);
        std::vector<std::string> warnings;
        for (const std::string& entry : exchange.Entries()) {
            if (entry.rfind("2 ", 0) == 0) warnings.push_back(entry);
        }
        // Exactly one warning per request: the owed step is told once, not once per asset or per
        // folder moved.
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(exchange.Entries());
        EXPECT_EQ(warnings[0].rfind(told, 0), 0u) << warnings[0];
        EXPECT_EQ(logged(), ++lines);
    }
    // The archive's two new assets installed despite the owed step.
    EXPECT_TRUE(Known(30));
    EXPECT_TRUE(Known(31));
}

} // namespace
