// The files a user names, written end to end by the installed tool: `backupkeywords`,
// `createcdp`, `encrypt` and `listbuilds` aimed at a link to a file, a dangling link, a FIFO
// and a link to a FIFO, all in a temporary folder. The link stays a link and the file it
// names gets what a plain path gets; the FIFO stays a FIFO and its reader gets those bytes;
// a FIFO that no process reads is refused at once, with its path and the reason. A file the
// user may not write, or one in a folder the user may not write, is refused and keeps its
// bytes (the tool then runs as another user than root). A writer never writes over its own
// input, reached by a link or by a second name of the file, and run as root it keeps the
// owner of another user's file. A FIFO stands in for a device: no test aims a writer at a
// device of the machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/other_user.h"
#include "tests/support/asset_install_test_support.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::FileText;
using e2e::Installation;
using e2e::ToolResult;

const char kSeed[] = R"(assets
{
  0
  {
    folder "coal_shed"
    config
    {
      kuid <kuid:12:1>
      kind "scenery"
      username "Coal shed"
      category-keyword "coal,shed"
    }
  }
}
)";

// Everything the FIFO's reader can take now, without waiting.
std::string Drain(int reader) {
    std::string got;
    char block[4096];
    for (ssize_t n; (n = read(reader, block, sizeof block)) > 0;)
        got.append(block, static_cast<size_t>(n));
    return got;
}

// A command that writes one file the user names: its arguments for an output at out.
struct Writer {
    const char* name;
    const char* extension;
    std::function<std::vector<std::string>(const fs::path& out)> args;
};

// encrypt names its output after the source: "<name>.gs" becomes "<name>.gse".
std::vector<std::string> EncryptArgs(const fs::path& out) {
    fs::path script = out;
    script.replace_extension(".gs");
    e2e::WriteFile(script, "class Lamp { };\n");
    return {"encrypt", script.string()};
}

const Writer kWriters[] = {
    {"backupkeywords", "dat",
     [](const fs::path& out) {
         return std::vector<std::string>{"backupkeywords", out.string()};
     }},
    {"createcdp", "cdp",
     [](const fs::path& out) {
         return std::vector<std::string>{"createcdp", out.string(), "<kuid:12:1>"};
     }},
    {"encrypt", "gse", EncryptArgs},
    {"listbuilds", "txt",
     [](const fs::path& out) {
         return std::vector<std::string>{"listbuilds", out.string()};
     }},
};

class UserFileWritesE2E : public testing::Test {
  protected:
    void SetUp() override { install_.SetDaemonScript(kSeed); }

    fs::path Folder(const std::string& name) {
        const fs::path folder = install_.FilesFolder() / name;
        fs::create_directories(folder);
        return folder;
    }
    ToolResult Run(const Writer& writer, const fs::path& out) {
        const ToolResult result = install_.Run(writer.args(out));
        EXPECT_FALSE(result.timedOut) << writer.name << " " << out;
        return result;
    }

    Installation install_;
};

TEST_F(UserFileWritesE2E, LinksAndFifosKeepWhatTheyAre) {
    for (const Writer& writer : kWriters) {
        const fs::path folder = Folder(writer.name);
        const std::string ext = std::string(".") + writer.extension;
        const fs::path plain = folder / ("plain" + ext);
        ASSERT_EQ(Run(writer, plain).exitCode, 0) << writer.name;
        const std::string expected = FileText(plain);
        ASSERT_FALSE(expected.empty()) << writer.name;

        // A link to a file and a dangling link: the file named gets the bytes.
        e2e::WriteFile(folder / "kept.bin", "old bytes");
        fs::create_symlink("kept.bin", folder / ("linked" + ext));
        fs::create_symlink("made.bin", folder / ("dangling" + ext));
        for (const char* name : {"linked", "dangling"}) {
            const fs::path out = folder / (name + ext);
            const ToolResult result = Run(writer, out);
            EXPECT_EQ(result.exitCode, 0) << writer.name << " " << name << ": " << result.out;
            EXPECT_TRUE(fs::is_symlink(out)) << writer.name << " " << name;
            EXPECT_EQ(FileText(out), expected) << writer.name << " " << name;
        }
        EXPECT_EQ(FileText(folder / "kept.bin"), expected) << writer.name;
        EXPECT_EQ(FileText(folder / "made.bin"), expected) << writer.name;

        // A FIFO, named or linked, is written to while a reader holds it.
        const fs::path fifo = folder / ("pipe" + ext);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        fs::create_symlink(fifo.filename(), folder / ("to-pipe" + ext));
        for (const char* name : {"pipe", "to-pipe"}) {
            const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            const ToolResult result = Run(writer, folder / (name + ext));
            EXPECT_EQ(result.exitCode, 0) << writer.name << " " << name << ": " << result.out;
            EXPECT_EQ(Drain(reader), expected) << writer.name << " " << name;
            close(reader);
            EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo)
                << writer.name << " " << name;
        }

        // Without a reader the FIFO is refused at once and stays.
        const ToolResult refused = Run(writer, fifo);
        EXPECT_EQ(refused.exitCode, 255) << writer.name;
        EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo) << writer.name;
        EXPECT_NE(refused.out.find("cannot write " + fifo.string() +
                                   ": it is a FIFO that no process has open for reading"),
                  std::string::npos)
            << writer.name << ": " << refused.out;
    }
}

// A file the user made read-only is refused as cp refuses it, with the system's reason, and
// keeps its bytes and its mode, whether named or reached through a link; a new file in a
// folder the user may not write is refused by its own name. Root may write both, so when the
// test runs as root the tool runs as another user, in an installation made that user's own.
TEST_F(UserFileWritesE2E, AReadOnlyFileIsRefusedAndKeepsItsBytes) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    struct Attempt {
        const Writer& writer;
        fs::path refused; // the file the error must name
        std::vector<std::string> args;
    };
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms shut =
        readOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    std::vector<Attempt> attempts;
    for (const Writer& writer : kWriters) {
        const fs::path folder = Folder(writer.name);
        const std::string ext = std::string(".") + writer.extension;
        const fs::path locked = folder / ("locked" + ext);
        e2e::WriteFile(locked, "OLD\n");
        fs::create_symlink(locked.filename(), folder / ("to-locked" + ext));
        fs::create_directories(folder / "shut");
        attempts.push_back({writer, locked, writer.args(locked)});
        attempts.push_back({writer, locked, writer.args(folder / ("to-locked" + ext))});
        const fs::path fresh = folder / "shut" / ("new" + ext);
        attempts.push_back({writer, fresh, writer.args(fresh)});
        fs::permissions(locked, readOnly);
        fs::permissions(folder / "shut", shut);
    }
    test_support::GiveToOtherUser(*user, install_.Root().parent_path());
    std::string why;
    const std::optional<std::string> answers = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string all;
            for (const Attempt& attempt : attempts) {
                const ToolResult result = install_.Run(attempt.args);
                all += std::to_string(result.exitCode) + " " + result.out + '\x1e';
            }
            return all;
        },
        why);
    for (const Writer& writer : kWriters)
        fs::permissions(install_.FilesFolder() / writer.name / "shut", fs::perms::owner_all);
    if (!answers) GTEST_SKIP() << why;

    std::istringstream records(*answers);
    for (const Attempt& attempt : attempts) {
        std::string record;
        std::getline(records, record, '\x1e');
        EXPECT_EQ(record.rfind("255 ", 0), 0u) << attempt.writer.name << ": " << record;
        EXPECT_NE(
            record.find("cannot write " + attempt.refused.string() + ": " + std::strerror(EACCES)),
            std::string::npos)
            << attempt.writer.name << ": " << record;
    }
    for (const Writer& writer : kWriters) {
        const fs::path folder = install_.FilesFolder() / writer.name;
        const fs::path locked = folder / (std::string("locked.") + writer.extension);
        EXPECT_EQ(FileText(locked), "OLD\n") << writer.name;
        EXPECT_EQ(fs::status(locked).permissions(), readOnly) << writer.name;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / "shut"))
            EXPECT_EQ(entry.path().extension(), ".gs") << entry.path();
    }
}

// A writer whose output is one of its own inputs, by a link or by a second name of the file
// (a hard link), is refused in cp's words, and the input keeps its bytes: encrypt's ".gse"
// beside its source, the library compile writes beside its source (linked to the source or
// to an include), compile's "-b" log (linked to the source or to an include), and
// fpxparse's archive of one asset and its thumbnail beside the archive delivered.
TEST_F(UserFileWritesE2E, AWriterNeverWritesOverItsOwnInput) {
    struct Case {
        const char* what;
        fs::path input;  // the file that must keep its bytes
        fs::path output; // made a link to the input, or a second name of it
        std::vector<std::string> args;
        std::string said;  // the refusal's line, whole
        bool fails = true; // the command fails; fpxparse's own archives are described only
    };
    const auto same = [](const fs::path& output, const fs::path& input) {
        return "'" + output.string() + "' and '" + input.string() + "' are the same file\n";
    };
    std::vector<Case> cases;
    const fs::path scripts = Folder("encrypt");
    e2e::WriteFile(scripts / "lamp.gs", "class Lamp { };\n");
    cases.push_back({"encrypt",
                     scripts / "lamp.gs",
                     scripts / "lamp.gse",
                     {"encrypt", (scripts / "lamp.gs").string()},
                     "; <NULL> : " + same(scripts / "lamp.gse", scripts / "lamp.gs")});
    const fs::path compiles = Folder("compile");
    e2e::WriteFile(compiles / "inc.gs", "class Base { };\n");
    e2e::WriteFile(compiles / "top.gs", "include \"inc.gs\"\nclass Top isclass Base { };\n");
    e2e::WriteFile(compiles / "good.gs", "class Good { };\n");
    const std::vector<std::string> compileTop = {"compile", (compiles / "top.gs").string()};
    cases.push_back(
        {"compile over its source", compiles / "top.gs", compiles / "top.gsl", compileTop,
         "Unable to open output file.\n" + same(compiles / "top.gsl", compiles / "top.gs")});
    cases.push_back(
        {"compile over an include", compiles / "inc.gs", compiles / "top.gsl", compileTop,
         "Unable to open output file.\n" + same(compiles / "top.gsl", compiles / "inc.gs")});
    cases.push_back(
        {"compile's log",
         compiles / "good.gs",
         compiles / "build.log",
         {"compile", (compiles / "good.gs").string(), "-b" + (compiles / "build.log").string()},
         "Unable to write the compile log: " + same(compiles / "build.log", compiles / "good.gs")});
    const fs::path logged = Folder("compile-log");
    e2e::WriteFile(logged / "inc.gs", "class Base { };\n");
    e2e::WriteFile(logged / "top.gs", "include \"inc.gs\"\nclass Top isclass Base { };\n");
    cases.push_back(
        {"compile's log over an include",
         logged / "inc.gs",
         logged / "build.log",
         {"compile", (logged / "top.gs").string(), "-b" + (logged / "build.log").string()},
         "Unable to write the compile log: " + same(logged / "build.log", logged / "inc.gs")});
    const fs::path delivered = Folder("fpxparse");
    ACSChunkRef shed = install_test::ArchivedAsset(KUID(1000, 1, 0), "Shed", {{"a.txt", "roof"}});
    ASSERT_EQ(install_test::SaveArchive((delivered / "delivery.cdp").string(), {shed},
                                        "\xFF\xD8\xFF\xE0thumbnail"),
              "");
    const std::vector<std::string> parse = {"fpxparse", (delivered / "delivery.cdp").string()};
    cases.push_back({"fpxparse", delivered / "delivery.cdp", delivered / "kuid 1000 1.cdp", parse,
                     same(delivered / "kuid 1000 1.cdp", delivered / "delivery.cdp"), false});
    cases.push_back({"fpxparse's thumbnail", delivered / "delivery.cdp",
                     delivered / "kuid 1000 1.jpg", parse,
                     "! <kuid:1000:1> : Unable to write the thumbnail " +
                         (delivered / "kuid 1000 1.jpg").string() + "\n; <kuid:1000:1> : " +
                         same(delivered / "kuid 1000 1.jpg", delivered / "delivery.cdp"),
                     false});

    for (const Case& c : cases) {
        const std::string before = FileText(c.input);
        for (const bool hard : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (hard ? ", a hard link" : ", a link"));
            fs::remove(c.output);
            if (hard)
                fs::create_hard_link(c.input, c.output);
            else
                fs::create_symlink(c.input.filename(), c.output);
            const ToolResult result = install_.Run(c.args);
            EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
            if (c.fails) {
                EXPECT_EQ(result.exitCode, 255) << result.out;
            }
            EXPECT_EQ(FileText(c.input), before);
            EXPECT_EQ(fs::is_symlink(c.output), !hard);
            EXPECT_TRUE(fs::equivalent(c.input, c.output));
        }
    }
}

// No writer writes over a file the asset database keeps for itself, named by its plain path
// or through a link: the store and the daemon's files beside it, an installed asset's
// config in "local" and a new file there. Each is refused with the path, the words that it
// is the database's own and that nothing was written; the command fails (fpxparse, which
// only describes the archives it writes, says so in its log) and the file keeps its bytes.
// compresstexture is refused an installed asset's folder. The database starts again after
// all of it and still holds its asset.
TEST_F(UserFileWritesE2E, NoWriterWritesOverTheDatabasesOwnFiles) {
    ASSERT_EQ(install_.Run({"status", "<kuid:12:1>"}).exitCode, 0);
    const fs::path userData = install_.Root() / "UserData";
    const fs::path store = userData / "kavtable.db";
    const fs::path shed = userData / "local" / "coal_shed";
    const fs::path config = shed / "config.txt";
    const auto own = [&](const std::string& subject, const char* what = "a file") {
        return subject + " " + what + " the asset database in " + userData.string() +
               " keeps for itself: nothing was written";
    };
    const auto leads = [&](const fs::path& link, const fs::path& to) {
        return own(link.string() + " leads to " + to.string() + ",");
    };
    // A link in the writer's folder to the installed asset's config.
    const auto linkToConfig = [&](const char* folder, const std::string& name) {
        const fs::path link = Folder(folder) / name;
        fs::create_symlink(config, link);
        return link;
    };
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string said;   // the refusal, whole
        fs::path kept;      // the database's file that keeps its bytes; empty: none
        fs::path neverMade; // a file the writer must not make; empty: none
        bool fails = true;
    };
    std::vector<Case> cases;
    const auto add = [&](const char* what, std::vector<std::string> args, std::string said,
                         fs::path kept, fs::path neverMade = {}, bool fails = true) {
        cases.push_back(
            {what, std::move(args), std::move(said), std::move(kept), std::move(neverMade), fails});
    };

    add("backupkeywords, plainly", {"backupkeywords", "UserData/kavtable.db"},
        own("UserData/kavtable.db is"), store);
    const fs::path backup = linkToConfig("backupkeywords", "keywords.dat");
    add("backupkeywords, by a link", {"backupkeywords", backup.string()}, leads(backup, config),
        config);

    add("createcdp, plainly", {"createcdp", (shed / "shed.cdp").string(), "<kuid:12:1>"},
        own((shed / "shed.cdp").string() + " is"), {}, shed / "shed.cdp");
    const fs::path archive = linkToConfig("createcdp", "out.cdp");
    add("createcdp, by a link", {"createcdp", archive.string(), "<kuid:12:1>"},
        leads(archive, config), config);

    add("listbuilds, plainly", {"listbuilds", store.string()}, own(store.string() + " is"), store);
    const fs::path builds = linkToConfig("listbuilds", "builds.txt");
    add("listbuilds, by a link", {"listbuilds", builds.string()}, leads(builds, config), config);

    e2e::WriteFile(shed / "lamp.gs", "class Lamp { };\n");
    add("encrypt, plainly", {"encrypt", (shed / "lamp.gs").string()},
        own((shed / "lamp.gse").string() + " is"), {}, shed / "lamp.gse");
    e2e::WriteFile(Folder("encrypt") / "lamp.gs", "class Lamp { };\n");
    const fs::path encrypted = linkToConfig("encrypt", "lamp.gse");
    add("encrypt, by a link", {"encrypt", (Folder("encrypt") / "lamp.gs").string()},
        leads(encrypted, config), config);

    add("compile, plainly", {"compile", (shed / "lamp.gs").string()},
        own((shed / "lamp.gsl").string() + " is"), {}, shed / "lamp.gsl");
    e2e::WriteFile(Folder("compile") / "lamp.gs", "class Lamp { };\n");
    const fs::path library = linkToConfig("compile", "lamp.gsl");
    add("compile, by a link", {"compile", (Folder("compile") / "lamp.gs").string()},
        leads(library, config), config);
    add("compile's log, plainly",
        {"compile", (Folder("compile") / "lamp.gs").string(), "-b" + store.string()},
        own(store.string() + " is"), store);
    const fs::path log = linkToConfig("compile", "build.log");
    add("compile's log, by a link",
        {"compile", (Folder("compile") / "lamp.gs").string(), "-b" + log.string()},
        leads(log, config), config);

    // fpxparse writes its archives beside the one delivered: the first delivery lies in the
    // installed asset's folder, the second's archive is a link to the config of the asset it
    // holds, which the command installs.
    ACSChunkRef first = install_test::ArchivedAsset(KUID(1000, 1, 0), "Shed", {{"a.txt", "roof"}});
    // Saved outside and moved in: no writer of the user's files writes into "local".
    const fs::path made = Folder("fpxparse-made") / "delivery.cdp";
    ASSERT_EQ(install_test::SaveArchive(made.string(), {first}, ""), "");
    fs::rename(made, shed / "delivery.cdp");
    add("fpxparse, plainly", {"fpxparse", (shed / "delivery.cdp").string()},
        own((shed / "kuid 1000 1.cdp").string() + " is"), {}, shed / "kuid 1000 1.cdp", false);
    ACSChunkRef second = install_test::ArchivedAsset(KUID(1000, 2, 0), "Barn", {{"a.txt", "roof"}});
    const fs::path delivered = Folder("fpxparse") / "delivery.cdp";
    ASSERT_EQ(install_test::SaveArchive(delivered.string(), {second}, ""), "");
    const fs::path barnConfig = userData / "local" / "kuid_1000_2_0" / "config.txt";
    const fs::path barnLink = Folder("fpxparse") / "kuid 1000 2.cdp";
    fs::create_symlink(barnConfig, barnLink);
    add("fpxparse, by a link", {"fpxparse", delivered.string()}, leads(barnLink, barnConfig), {},
        {}, false);

    e2e::WriteFile(shed / "roof.texture.txt", "Primary=roof.tga\n");
    add("compresstexture, plainly", {"compresstexture", shed.string()},
        own(shed.string() + " lies in " + (userData / "local").string() + ",", "a folder"),
        shed / "roof.texture.txt", shed / "roof.texture");
    const fs::path shedLink = Folder("compresstexture") / "shed";
    fs::create_symlink(shed, shedLink);
    add("compresstexture, by a link", {"compresstexture", shedLink.string()},
        own(shedLink.string() + " lies in " + (userData / "local").string() + ",", "a folder"),
        shed / "roof.texture.txt", shed / "roof.texture");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = c.kept.empty() ? "" : FileText(c.kept);
        const ToolResult result = install_.Run(c.args);
        EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
        if (c.fails) {
            EXPECT_EQ(result.exitCode, 255) << result.out;
        }
        if (!c.kept.empty()) {
            EXPECT_EQ(FileText(c.kept), before);
        }
        if (!c.neverMade.empty()) {
            EXPECT_FALSE(fs::exists(c.neverMade));
        }
    }
    EXPECT_NE(FileText(barnConfig).find("Barn"), std::string::npos);
    ASSERT_TRUE(install_.StopDaemon());
    const ToolResult status = install_.Run({"status", "<kuid:12:1>"});
    EXPECT_EQ(status.exitCode, 0) << status.out;
    EXPECT_NE(status.out.find("Coal shed"), std::string::npos) << status.out;
}

// Another installation's database keeps its own files from this one's writers as from its
// own: backupkeywords aimed at its store by the plain path, through a link to that
// installation and by a second name beside the store, createcdp into the folder of one of
// its installed assets and compresstexture given that folder are refused, naming that
// database, and its store keeps its bytes.
TEST_F(UserFileWritesE2E, AnotherInstallationsDatabaseKeepsItsOwnFiles) {
    Installation other;
    other.SetDaemonScript(kSeed);
    ASSERT_EQ(other.Run({"status", "<kuid:12:1>"}).exitCode, 0);
    ASSERT_TRUE(other.StopDaemon());
    const fs::path userData = other.Root() / "UserData";
    const fs::path store = userData / "kavtable.db";
    const fs::path shed = userData / "local" / "coal_shed";
    const fs::path linked = install_.FilesFolder() / "other";
    fs::create_directory_symlink(other.Root(), linked);
    const fs::path secondName = userData / "keywords.dat";
    fs::create_hard_link(store, secondName);
    e2e::WriteFile(shed / "roof.texture.txt", "Primary=roof.tga\n");
    const std::string before = FileText(store);
    const auto own = [&](const std::string& subject, const char* what = "a file") {
        return subject + " " + what + " the asset database in " + userData.string() +
               " keeps for itself: nothing was written";
    };
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {"plainly", {"backupkeywords", store.string()}, own(store.string() + " is")},
        {"through a link",
         {"backupkeywords", (linked / "UserData" / "kavtable.db").string()},
         own((linked / "UserData" / "kavtable.db").string() + " leads to " + store.string() + ",")},
        {"by a second name",
         {"backupkeywords", secondName.string()},
         own(secondName.string() + " is another name of " + store.string() + ",")},
        {"createcdp",
         {"createcdp", (shed / "shed.cdp").string(), "<kuid:12:1>"},
         own((shed / "shed.cdp").string() + " is")},
        {"compresstexture",
         {"compresstexture", shed.string()},
         own(shed.string() + " lies in " + (userData / "local").string() + ",", "a folder")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolResult result = install_.Run(c.args);
        EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
        EXPECT_EQ(result.exitCode, 255) << result.out;
    }
    EXPECT_EQ(FileText(store), before);
    EXPECT_FALSE(fs::exists(shed / "shed.cdp"));
    EXPECT_FALSE(fs::exists(shed / "roof.texture"));
}

// An edit copy is where assets are made: a script compiled and encrypted inside one is
// written there as anywhere else.
TEST_F(UserFileWritesE2E, AScriptIsCompiledAndEncryptedInsideAnEditCopy) {
    ASSERT_EQ(install_.Run({"edit", "<kuid:12:1>"}).exitCode, 0);
    const fs::path copy = install_.UserData("editing/coal_shed");
    ASSERT_TRUE(fs::is_directory(copy));
    e2e::WriteFile(copy / "lamp.gs", "class Lamp { };\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"compile", (copy / "lamp.gs").string(),
                                   "-b" + (copy / "build.log").string()},
          std::vector<std::string>{"encrypt", (copy / "lamp.gs").string()}}) {
        const ToolResult result = install_.Run(args);
        EXPECT_EQ(result.exitCode, 0) << args[0] << ": " << result.out;
    }
    EXPECT_FALSE(FileText(copy / "lamp.gsl").empty());
    EXPECT_FALSE(FileText(copy / "lamp.gse").empty());
    EXPECT_TRUE(fs::is_regular_file(copy / "build.log")); // a clean compile logs nothing
}

// Compile's "-b" log named as a file the compile goes on to read, by its plain name, is left
// as it was and the compile fails in cp's words: an include, an include that does not
// compile, and the source read for a name typed otherwise ("top.gse" compiles "top.gs").
TEST_F(UserFileWritesE2E, ACompileLogIsNeverAFileTheCompileRead) {
    const fs::path folder = Folder("compile-read");
    e2e::WriteFile(folder / "inc.gs", "class Base { };\n");
    e2e::WriteFile(folder / "top.gs", "include \"inc.gs\"\nclass Top isclass Base { };\n");
    e2e::WriteFile(folder / "broken.gs", "class Broken {\n");
    e2e::WriteFile(folder / "uses-broken.gs", "include \"broken.gs\"\nclass Uses { };\n");
    const struct {
        const char* source; // as typed
        const char* log;    // the file the compile reads, which must keep its bytes
    } cases[] = {
        {"top.gs", "inc.gs"},
        {"uses-broken.gs", "broken.gs"},
        {"top.gse", "top.gs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -b" + c.log);
        const fs::path log = folder / c.log;
        const std::string before = FileText(log);
        const ToolResult result =
            install_.Run({"compile", (folder / c.source).string(), "-b" + log.string()});
        EXPECT_EQ(result.exitCode, 255) << result.out;
        EXPECT_NE(result.out.find("Unable to write the compile log: '" + log.string() + "' and '" +
                                  log.string() + "' are the same file\n"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(FileText(log), before);
    }
}

// Run as root over another user's file, each writer keeps that file's owner, group and mode,
// as cp does, so the user can still read and replace what is theirs.
TEST_F(UserFileWritesE2E, RootKeepsTheOwnerOfAnotherUsersFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root writes over another user's file";
    constexpr uid_t kOwner = 54321;
    constexpr gid_t kGroup = 54322;
    for (const Writer& writer : kWriters) {
        const fs::path theirs = Folder(writer.name) / (std::string("theirs.") + writer.extension);
        e2e::WriteFile(theirs, "OLD\n");
        ASSERT_EQ(chown(theirs.c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(chmod(theirs.c_str(), 0640), 0);
        const ToolResult result = Run(writer, theirs);
        EXPECT_EQ(result.exitCode, 0) << writer.name << ": " << result.out;
        struct stat status {};
        ASSERT_EQ(stat(theirs.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, kOwner) << writer.name;
        EXPECT_EQ(status.st_gid, kGroup) << writer.name;
        EXPECT_EQ(status.st_mode & 07777, 0640u) << writer.name;
        EXPECT_NE(FileText(theirs), "OLD\n") << writer.name;
    }
}

} // namespace
