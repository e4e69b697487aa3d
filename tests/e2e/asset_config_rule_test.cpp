// Which config every command reads, end to end: the installed tool, its stand-in daemon and
// the command host. An asset's config is its config.chump when its folder holds one, else
// its config.txt, for status (category and flags), searchbycategory, printconfig, createcdp,
// commit and validate alike; an asset open for editing is printed and validated from its
// edit copy while status keeps its installed record until the commit; a config.txt without
// a byte-order mark reads alike in the daemon and in validation, in UTF-8 or Windows-1252.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "foundation/cdp/cdp_archive.h"
#include "foundation/soup/chunk_ref.h"
#include "support/temp_folder.h"
#include "tests/content3d/lm_file_writer.h"
#include "tests/support/asset_install_test_support.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::kNoErrors;
using e2e::ToolResult;

const char kShed[] = "<kuid:414100:3101>";

// Installs the asset folder "<name>/asset" holding config.txt of these bytes.
void InstallAsset(const Installation& install, const std::string& name, const std::string& config,
                  const std::vector<std::pair<std::string, std::string>>& files = {}) {
    const fs::path folder = install.FilesFolder() / name / "asset";
    e2e::WriteFile(folder / "config.txt", config);
    for (const auto& [file, bytes] : files)
        e2e::WriteFile(folder / file, bytes);
    const ToolResult result = install.Run({"installfrompath", folder.parent_path().string()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
}

// Opens the asset for editing and answers its edit copy's folder, as `edit` prints it.
fs::path Edit(const Installation& install, const std::string& kuid) {
    const ToolResult edit = install.Run({"edit", kuid});
    const std::string prefix = "+ " + kuid + " : ";
    EXPECT_EQ(edit.out.rfind(prefix, 0), 0u) << edit.out;
    return edit.out.substr(prefix.size(), edit.out.find('\n') - prefix.size());
}

std::string Status(const Installation& install, const std::string& kuid) {
    return install.Run({"status", kuid}).out;
}

// The shed as installed: a plain scenery that validates clean.
const std::string kShedConfig =
    std::string("kuid ") + kShed + "\nkind \"scenery\"\nusername \"Shed\"\nkodrin-build 3.3\n";

// The shed's next revision, in its binary form: trackside ("TO"), and needing an asset that
// is not installed (M).
void WriteBinaryRevision(const fs::path& file) {
    ACSChunkRef config;
    config.SetNamedTagKUID("kuid", KUID(414100, 3101, 0));
    config.SetNamedTagString("kind", "scenery");
    config.SetNamedTagString("username", "Shed mark 2");
    config.SetNamedTagFloat("kodrin-build", 3.3f);
    config.SetNamedTagInt("trackside", 1);
    ACSChunkRef needs;
    needs.SetNamedTagKUID("0", KUID(414100, 3199, 0));
    config.SetNamedSoup("kuid-table", needs);
    ASSERT_TRUE(config.SaveToFile("", file.c_str(), "chump"));
}

// The revision as printconfig writes it: the text form, values at column 40.
const std::string kRevisionDump = std::string("+ Start of ") + kShed + " dump\n" +
                                  "\xEF\xBB\xBF\r\n"
                                  "kuid                                    <kuid:414100:3101>\r\n"
                                  "kind                                    \"scenery\"\r\n"
                                  "username                                \"Shed mark 2\"\r\n"
                                  "kodrin-build                            3.3\r\n"
                                  "trackside                               1\r\n"
                                  "\r\n" // a blank line before a container that is not first
                                  "kuid-table\r\n"
                                  "{\r\n"
                                  "  0                                     <kuid:414100:3199>\r\n"
                                  "}\r\n"
                                  "\n+ End of " +
                                  kShed + " dump\n" + kNoErrors;

// A commit of an edit copy whose config is a config.chump, beside the stub config.txt the
// daemon writes when it creates an asset, or alone: every command then reads the
// config.chump, the one config of the installed folder.
TEST(AssetConfigRuleE2E, ACommittedBinaryConfigIsTheConfigOfEveryCommand) {
    // The stub the daemon writes for the shed ("username" at column 40), by hand.
    const std::string stub = std::string("\xEF\xBB\xBF\r\n") +
                             "kuid                                    <kuid:414100:3101>\r\n" +
                             "username                                \"Shed\"\r\n";
    const struct {
        const char* what;
        const char* text; // the edit copy's config.txt beside the config.chump; none: nullptr
    } cases[] = {
        {"beside the stub", stub.c_str()},
        {"alone", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installation install;
        InstallAsset(install, "shed", kShedConfig);
        ASSERT_EQ(Status(install, kShed),
                  std::string("+ ") + kShed + " : eIadlmf : SY;SCEN : Shed\n" + kNoErrors);

        const fs::path copy = Edit(install, kShed);
        fs::remove(copy / "config.txt");
        if (c.text) e2e::WriteFile(copy / "config.txt", c.text);
        WriteBinaryRevision(copy / "config.chump");
        const ToolResult commit = install.Run({"commit", kShed});
        ASSERT_EQ(commit.exitCode, 0) << commit.out;

        const fs::path local = install.Root() / "UserData" / "local" / copy.filename();
        EXPECT_TRUE(fs::exists(local / "config.chump"));
        EXPECT_FALSE(fs::exists(local / "config.txt"));
        EXPECT_EQ(Status(install, kShed),
                  std::string("+ ") + kShed + " : eIadLMf : TO : Shed mark 2\n" + kNoErrors);
        EXPECT_EQ(install.Run({"searchbycategory", "TO"}).out,
                  std::string("+ 1 : assets matching the specified criteria\n+ #0 : ") + kShed +
                      "\n" + kNoErrors);
        EXPECT_EQ(install.Run({"printconfig", kShed}).out, kRevisionDump);

        const fs::path archive = install.FilesFolder() / "shed.cdp";
        const ToolResult created = install.Run({"createcdp", archive.string(), kShed});
        EXPECT_EQ(created.exitCode, 0) << created.out;
        CDPArchive read;
        ASSERT_TRUE(read.Open("", archive.c_str()).IsEmpty());
        EXPECT_EQ(read.GetAsset(0).GetConfig().GetNamedTag("username").Std(), "Shed mark 2");

        // The dependency only the config.chump names.
        const ToolResult validate = install.Run({"validate", kShed});
        EXPECT_EQ(validate.exitCode, 0);
        EXPECT_EQ(validate.out, std::string("! ") + kShed +
                                    " : The asset <kuid:414100:3199> is not in the asset "
                                    "database.\nOK (0 Errors, 1 Warnings)\n")
            << validate.err;
        EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
    }
}

// What a creator edits is what validate and printconfig read; status keeps the installed
// record (name, category, flags) until the commit, and a validation of the edit copy does
// not mark the installed asset faulty.
TEST(AssetConfigRuleE2E, AnAssetOpenForEditingIsPrintedAndValidatedFromItsEditCopy) {
    Installation install;
    InstallAsset(install, "shed", kShedConfig);
    const fs::path copy = Edit(install, kShed);
    e2e::WriteFile(copy / "config.txt", kShedConfig + "username \"Shed mark 2\"\ntrackside 1\n");
    e2e::WriteFile(copy / "roof.texture", "converted");

    const ToolResult printed = install.Run({"printconfig", kShed});
    EXPECT_NE(printed.out.find("\"Shed mark 2\""), std::string::npos) << printed.out;
    const ToolResult validate = install.Run({"validate", kShed});
    EXPECT_NE(validate.out.find(std::string("- ") + kShed + " : The converted texture"),
              std::string::npos)
        << validate.out;
    EXPECT_EQ(Status(install, kShed),
              std::string("+ ") + kShed + " : EIadlmf : SY;SCEN : Shed\n" + kNoErrors);

    fs::remove(copy / "roof.texture");
    ASSERT_EQ(install.Run({"commit", kShed}).exitCode, 0);
    EXPECT_EQ(install.Run({"validate", kShed}).out, kNoErrors);
    EXPECT_EQ(Status(install, kShed),
              std::string("+ ") + kShed + " : eIadLmf : TO : Shed mark 2\n" + kNoErrors);
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// A text config ends at its first zero byte, for the reader and for the choice of its code
// page alike: a config.txt that never ends (a link to /dev/zero in an edit copy) reads as
// empty at once. The daemon that reads it for printconfig stays free for the next command,
// a commit refuses the link, and validate says the config is not one.
TEST(AssetConfigRuleE2E, AConfigThatNeverEndsReadsAsEmptyAndHoldsNothingUp) {
    Installation install;
    InstallAsset(install, "shed", kShedConfig);
    const fs::path copy = Edit(install, kShed);
    fs::remove(copy / "config.txt");
    fs::create_symlink("/dev/zero", copy / "config.txt");

    const ToolResult printed = install.Run({"printconfig", kShed});
    EXPECT_FALSE(printed.timedOut);
    EXPECT_EQ(printed.exitCode, 255) << printed.out;
    // An asset folder holds no links, so the commit refuses it before reading the config.
    const ToolResult commit = install.Run({"commit", kShed});
    EXPECT_FALSE(commit.timedOut);
    EXPECT_NE(commit.out.find("holds the link config.txt"), std::string::npos) << commit.out;
    const ToolResult validate = install.Run({"validate", kShed});
    EXPECT_FALSE(validate.timedOut);
    EXPECT_EQ(validate.out.rfind(std::string("- ") + kShed + " : ", 0), 0u) << validate.out;
    EXPECT_EQ(Status(install, kShed),
              std::string("+ ") + kShed + " : EIadlmf : SY;SCEN : Shed\n" + kNoErrors);
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// A one-triangle mesh without textures.
std::string Mesh() {
    meshtest::MeshSpec spec;
    spec.chunks.push_back(meshtest::Triangles(1));
    return meshtest::WriteMesh(spec);
}

// The same config in three encodings: a non-ASCII name and mesh file names read alike by the
// daemon (status) and by validation, whose meshes are the files of those UTF-8 names. (This
// file is UTF-8: its literals are the UTF-8 forms.)
TEST(AssetConfigRuleE2E, AConfigWithoutAMarkReadsAlikeInStatusAndValidate) {
    // "ß" is DF and "á" E1 in Windows-1252.
    const char* const kStrasse1252 = "Stra\337e";
    const char* const kLampa1252 = "l\341mpa";
    const auto config = [](const std::string& strasse, const std::string& lampa) {
        return std::string("kuid <kuid:414100:3102>\nkind \"scenery\"\nusername \"Bahnhof ") +
               strasse + "\"\nkodrin-build 3.3\nmesh-table\n{\n  default\n  {\n    mesh \"" +
               lampa + "/" + lampa + ".im\"\n    auto-create 1\n  }\n  shadow\n  {\n    mesh \"" +
               lampa + "/shadow.im\"\n  }\n}\n";
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8 without a mark", config("Straße", "lámpa")},
        {"Windows-1252 without a mark", config(kStrasse1252, kLampa1252)},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + config("Straße", "lámpa")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installation install;
        InstallAsset(install, "station", c.bytes,
                     {{"lámpa/lámpa.im", Mesh()}, {"lámpa/shadow.im", Mesh()}});
        EXPECT_EQ(Status(install, "<kuid:414100:3102>"),
                  "+ <kuid:414100:3102> : eIadlmf : SY;SCEN : Bahnhof Straße\n" + kNoErrors);
        const ToolResult validate = install.Run({"validate", "<kuid:414100:3102>"});
        EXPECT_EQ(validate.out, kNoErrors) << validate.err;
        EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
    }
}

// The bytes of a file.
std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An archive whose entry's files hold the folder's own config files, as an archive of a
// whole asset folder may: the config.chump an archive install with a commit left there, and
// a config.txt. The entry's config stands for them, whichever command installs the archive:
// installcdp, or fpxparse (which writes the config itself and commits). Each leaves one
// config, the entry's.
TEST(AssetConfigRuleE2E, AnArchivesOwnConfigFilesGiveWayToItsEntrysConfig) {
    const KUID kuid(414100, 3103, 0);
    const std::string tag = "<kuid:414100:3103>";
    const test_support::TempFolder scratch("asset-config-rule");
    ASSERT_TRUE(scratch.Ok());
    // The asset's config under that name, in the form the extension names, as bytes.
    const auto packed = [&](const char* name, const char* file) {
        ACSChunkRef config;
        config.SetNamedTagKUID("kuid", kuid);
        config.SetNamedTagString("kind", "scenery");
        config.SetNamedTagString("username", name);
        EXPECT_TRUE(config.SaveToFile("", scratch.Path(file).c_str(), nullptr));
        return FileBytes(scratch.Path(file));
    };
    const std::string chump = packed("Old shed", "config.chump");
    const std::string text = packed("Older shed", "config.txt");
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
    } archives[] = {
        {"a config.chump among the files", {{"config.chump", chump}, {"notes.txt", "roof"}}},
        {"both config files among the files",
         {{"config.chump", chump}, {"config.txt", text}, {"notes.txt", "roof"}}},
    };
    for (const auto& a : archives) {
        for (const std::string command : {"installcdp", "fpxparse"}) {
            SCOPED_TRACE(std::string(a.what) + ", " + command);
            Installation install;
            ACSChunkRef entry = install_test::ArchivedAsset(kuid, "Shed", a.files);
            entry.SetNamedTagString("kind", "scenery");
            CDPAsset(entry).SetChecksum();
            const fs::path archive = install.FilesFolder() / "shed.cdp";
            ASSERT_EQ(install_test::SaveArchive(archive.string(), {entry}), "");

            const ToolResult installed = install.Run({command, archive.string()});
            EXPECT_EQ(installed.exitCode, 0) << installed.out;
            // fpxparse commits what it installed: the asset is locally modified (L).
            const std::string flags = command == "fpxparse" ? "eIadLmf" : "eIadlmf";
            EXPECT_EQ(Status(install, tag),
                      "+ " + tag + " : " + flags + " : SY;SCEN : Shed\n" + kNoErrors);
            const std::string printed = install.Run({"printconfig", tag}).out;
            EXPECT_NE(printed.find("\"Shed\""), std::string::npos) << printed;
            const fs::path local = install.Root() / "UserData" / "local" / "kuid_414100_3103_0";
            EXPECT_EQ(fs::exists(local / "config.chump") + fs::exists(local / "config.txt"), 1);
            EXPECT_EQ(FileBytes(local / "notes.txt"), "roof");
            EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
        }
    }
}

// A config.txt in UTF-16 with its byte-order mark (either byte order) is not read: the
// text form reads only the UTF-8 mark. An install refuses it, and a validation of an edit
// copy holding one says so, rather than that the config has no kuid or no kind.
TEST(AssetConfigRuleE2E, AConfigInUTF16IsSaidToBeUTF16) {
    const std::string said =
        "is in UTF-16, which is not read (only the UTF-8 byte-order mark is read); save it as "
        "UTF-8.";
    const auto utf16 = [](bool littleEndian) {
        std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : kShedConfig)
            bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
        return bytes;
    };
    Installation install;
    for (bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        const fs::path folder = install.FilesFolder() / (littleEndian ? "le" : "be") / "asset";
        e2e::WriteFile(folder / "config.txt", utf16(littleEndian));
        const ToolResult installed =
            install.Run({"installfrompath", folder.parent_path().string()});
        EXPECT_EQ(installed.exitCode, 255);
        EXPECT_NE(installed.out.find("- <NULL> : The config " + (folder / "config.txt").string() +
                                     " " + said + "\n"),
                  std::string::npos)
            << installed.out;
    }

    InstallAsset(install, "shed", kShedConfig);
    const fs::path copy = Edit(install, kShed);
    e2e::WriteFile(copy / "config.txt", utf16(true));
    const ToolResult validate = install.Run({"validate", kShed});
    EXPECT_EQ(validate.out, std::string("- ") + kShed + " : The config " + said + "\n" +
                                "OK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

} // namespace
