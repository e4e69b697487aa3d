// An asset's config file: which file of a folder the rule chooses (config.chump when there
// is one, else config.txt, and the chosen file even when it does not read), and the code
// page a text config without a byte-order mark is read in (UTF-8 when the whole file is
// valid UTF-8, else Windows-1252).
#include "foundation/soup/asset_config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class AssetConfigFileTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(temp_.Ok()); }

    std::string Folder(const std::string& name) const { return temp_.Path(name); }
    void Write(const std::string& relative, const std::string& bytes) const {
        fs::create_directories(fs::path(temp_.Path(relative)).parent_path());
        std::ofstream(temp_.Path(relative), std::ios::binary) << bytes;
    }
    void WriteBinary(const std::string& relative, const char* username) const {
        fs::create_directories(fs::path(temp_.Path(relative)).parent_path());
        ACSChunkRef soup;
        soup.SetNamedTagString("username", username);
        ASSERT_TRUE(soup.SaveToFile("", temp_.Path(relative).c_str(), "chump"));
    }
    // The username of the folder's config; "<none>" when nothing loads.
    static std::string Username(const Kiv::PString& base, const std::string& folder) {
        ACSChunkRef config;
        config.SetNamedTagString("stale", "x");
        if (!LoadAssetConfig(base, Kiv::File::Path(folder.c_str()), config))
            return config.IsNull() ? "<none>" : "<not null>";
        return config.GetNamedTag("username").Std();
    }

    test_support::TempFolder temp_{"kodrin-asset-config"};
};

TEST_F(AssetConfigFileTest, TheBinaryConfigIsChosenWhenPresentEvenWhenItDoesNotRead) {
    const std::string text = "username \"text\"\r\n";
    const struct {
        const char* folder;
        const char* chosen; // the file name chosen; "" for none
        const char* username;
    } cases[] = {
        {"both", "config.chump", "binary"},
        {"binary", "config.chump", "binary"},
        {"text", "config.txt", "text"},
        // A damaged or empty config.chump is the config: the config.txt beside it (a stub,
        // an older text) is never read in its place.
        {"damaged", "config.chump", "<none>"},
        {"empty", "config.chump", "<none>"},
        {"upper", "config.chump", "binary"}, // CONFIG.CHUMP, found ignoring case
        {"neither", "", "<none>"},
    };
    WriteBinary("both/config.chump", "binary");
    Write("both/config.txt", text);
    WriteBinary("binary/config.chump", "binary");
    Write("text/config.txt", text);
    Write("damaged/config.chump", "ACS$ damaged");
    Write("damaged/config.txt", text);
    Write("empty/config.chump", "");
    Write("empty/config.txt", text);
    WriteBinary("upper/CONFIG.CHUMP", "binary");
    Write("upper/config.txt", text);
    fs::create_directories(Folder("neither"));
    Write("neither/notes.txt", text);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const Kiv::File::Path file =
            AssetConfigFile(Kiv::PString(), Kiv::File::Path(Folder(c.folder).c_str()));
        EXPECT_EQ(file.GetFileName().Std(), c.chosen);
        EXPECT_EQ(Username(Kiv::PString(), Folder(c.folder)), c.username);
        // The same folder named under a base folder.
        EXPECT_EQ(Username(Kiv::PString(temp_.Path().c_str()), c.folder), c.username);
    }
}

// Text configs, hand-written: the same name in UTF-8 and in Windows-1252, with and without
// a byte-order mark, all read as the UTF-8 text "Bahnhof Straße".
TEST_F(AssetConfigFileTest, AnUnmarkedTextConfigIsUTF8WhenValidElseWindows1252) {
    const std::string strasse = "Bahnhof Straße"; // UTF-8, as this file is written
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8 without a mark", "username \"Bahnhof Straße\"\r\n"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF\r\nusername \"Bahnhof Straße\"\r\n"},
        {"Windows-1252 without a mark", "username \"Bahnhof Stra\337e\"\r\n"}, // ß is DF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("asset/config.txt", c.bytes);
        EXPECT_EQ(Username(Kiv::PString(), Folder("asset")), strasse);
    }
}

// The whole file decides, not each value: one byte that is not UTF-8 at the end of a long
// file makes the file Windows-1252, so the valid UTF-8 pair near its start is read as two
// Windows-1252 characters. A sequence that crosses the 64 KB pieces the check reads is
// still one character.
TEST_F(AssetConfigFileTest, TheCodePageIsTheWholeFilesNotEachValues) {
    const std::string line = "username \"Straße\"\r\n";
    std::string filler;
    while (filler.size() < 65000)
        filler += "filler                                  1\r\n";
    // Blanks up to where the "ß" (C3 9F) of the line crosses the 65,536th byte.
    filler += std::string(65535 - line.find('\xC3') - 2 - filler.size(), ' ') + "\r\n";
    ASSERT_EQ((filler + line).find("\xC3\x9F"), 65535u);

    Write("valid/config.txt", filler + line + "tail \"end\"\r\n");
    Write("mixed/config.txt", filler + line + "tail \"\xE9t\xE9\"\r\n");

    EXPECT_EQ(Username(Kiv::PString(), Folder("valid")), "Straße");
    // C3 is "Ã" and 9F is "Ÿ" in Windows-1252.
    EXPECT_EQ(Username(Kiv::PString(), Folder("mixed")), "StraÃŸe");
}

// The text ends at its first zero byte, for the reader and for the code page alike: what
// lies after it (here a Windows-1252 byte) is never read and decides nothing.
TEST_F(AssetConfigFileTest, TheCodePageIsThatOfTheTextBeforeAZeroByte) {
    Write("asset/config.txt",
          std::string("username \"Straße\"\r\n") + '\0' + "tail \"\xE9t\xE9\"\r\n");
    EXPECT_EQ(Username(Kiv::PString(), Folder("asset")), "Straße");
}

} // namespace
