// ScriptFile: the ".gse" layout against bytes written by hand, the two states and their
// conversions, the one-shot preamble, and every damaged or missing file refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "script_compiler/script_file.h"
#include "script_compiler/script_scramble_table.h"
#include "script_folder.h"

namespace {

// "int a;" saved as ".gse": format word 1, 0, payload length 11, 0, then the payload
// (plain length 6, the LZSS stored form: header byte 0 and the six bytes) XORed with the
// first 11 bytes of the table (5B C2 17 8E 39 A4 6D F0 02 9B 74).
const Bytes kIntAGse = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x5D, 0xC2, 0x17, 0x8E, 0x39, 0xCD, 0x03, 0x84, 0x22, 0xFA, 0x4F,
};

// The file's current bytes as a string, whether scrambled or not.
std::string Text(const ScriptFile& file) {
    return std::string(file.Bytes().begin(), file.Bytes().end());
}

// A ".gse" file of the given format word around a plain payload, scrambled here.
Bytes GseFile(uint32_t formatWord, Bytes payload, uint32_t lengthWord) {
    // The table repeats every 32 bytes, the same period the scramble test checks.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] ^= kScriptScrambleTable[i % 32];
    // A 16-byte header holds the format word in bytes 0 to 3 and the length word in bytes 8 to 11,
    // both little-endian, with the rest zero; the length word is given apart from the payload so
    // cases can make the two disagree.
    Bytes file(16 + payload.size(), 0);
    for (int i = 0; i < 4; ++i) {
        file[i] = static_cast<uint8_t>(formatWord >> (8 * i));
        file[8 + i] = static_cast<uint8_t>(lengthWord >> (8 * i));
    }
    for (size_t i = 0; i < payload.size(); ++i)
        file[16 + i] = payload[i];
    return file;
}

// Each test gets its own folder, and TearDown clears the static preamble so a preamble set in one
// test cannot reach the next Load.
class ScriptFileTest : public testing::Test {
  protected:
    void TearDown() override { ScriptFile::SetPreamble(Kiv::PString()); }
    ScriptFolder folder_;
};

// Saving a loaded ".gs" text as ".gse" compresses and scrambles the file's own bytes, so it is
// left scrambled after the save.
TEST_F(ScriptFileTest, SavesTheEncryptedFormByteForByte) {
    ScriptFile file;
    ASSERT_TRUE(file.Load(nullptr, folder_.Write("a.gs", "int a;").c_str()));
    ASSERT_TRUE(file.Save(nullptr, folder_.Path("a.gse").c_str()));
    EXPECT_EQ(folder_.Read("a.gse"), kIntAGse);
    EXPECT_TRUE(file.IsScrambled());
}

// The plain length reads 0 while the bytes are still scrambled; once GetLength has reported 6 the
// file is no longer scrambled and holds the text.
TEST_F(ScriptFileTest, ReadsAnEncryptedFileWrittenByHand) {
    Bytes bytes = kIntAGse;
    bytes[0] = 7; // the format word is kept, whatever it is
    ScriptFile file;
    ASSERT_TRUE(file.Load(nullptr, folder_.Write("a.gse", bytes).c_str()));
    EXPECT_TRUE(file.IsScrambled());
    EXPECT_EQ(file.GetFormatWord(), 7u);
    EXPECT_EQ(file.GetPlainLength(), 0u);
    EXPECT_EQ(file.GetLength(), 6u);
    EXPECT_FALSE(file.IsScrambled());
    EXPECT_EQ(Text(file), "int a;");
    ASSERT_TRUE(file.Save(nullptr, folder_.Path("b.gse").c_str()));
    // The hand-set format word 7 is written back by the next save.
    EXPECT_EQ(folder_.Read("b.gse")[0], 7);
}

// A one-byte text, a seven-byte text and a repetitive text of about 38,000 bytes each go from
// plain to ".gse" and back, and saving the decrypted file as ".gs" writes exactly the original
// bytes.
TEST_F(ScriptFileTest, EncryptedTextsOfEverySizeDecryptToTheSameBytes) {
    std::string large;
    for (int i = 0; i < 3000; ++i)
        large += "x = x + " + std::to_string(i % 97) + ";\r\n";
    for (const std::string& text : {std::string("i"), std::string(7, 'q'), large}) {
        ScriptFile file;
        ASSERT_TRUE(file.Load(nullptr, folder_.Write("t.gs", text).c_str()));
        ASSERT_TRUE(file.Save(nullptr, folder_.Path("t.gse").c_str()));
        ScriptFile back;
        ASSERT_TRUE(back.Load(nullptr, folder_.Path("t.gse").c_str()));
        // Save writes format word 1 for a text that was loaded plain.
        EXPECT_EQ(back.GetFormatWord(), 1u);
        ASSERT_TRUE(back.Decrypt());
        EXPECT_EQ(Text(back), text);
        ASSERT_TRUE(back.Save(nullptr, folder_.Path("u.gs").c_str()));
        EXPECT_EQ(folder_.Read("u.gs"), Bytes(text.begin(), text.end()));
    }
    // The repetitive text must compress to under a quarter of its size, so the stored form alone
    // cannot pass.
    EXPECT_LT(folder_.Read("t.gse").size(), large.size() / 4);
}

// XOR with the same table twice restores the text, and byte 32 gets the same key byte as byte 0.
TEST_F(ScriptFileTest, ScramblingTwiceGivesBackTheBytesAndRepeatsEvery32Bytes) {
    const std::string text(40, 'a');
    ScriptFile file;
    ASSERT_TRUE(file.Load(nullptr, folder_.Write("s.gs", text).c_str()));
    file.Scramble();
    EXPECT_EQ(file.Bytes()[0], 'a' ^ 0x5B);
    EXPECT_EQ(file.Bytes()[31], 'a' ^ 0x9D);
    EXPECT_EQ(file.Bytes()[32], 'a' ^ 0x5B);
    file.Scramble();
    EXPECT_EQ(Text(file), text);
}

// Each damaged file must fail Load and leave nothing held and nothing marked scrambled.
TEST_F(ScriptFileTest, DamagedEncryptedFilesDoNotLoad) {
    // Plain length 6 as four bytes, stream header byte 0, then the six bytes of "int a;", eleven
    // bytes in all; the cases below pair it with length words that do not match.
    const Bytes payload = {6, 0, 0, 0, 0, 'i', 'n', 't', ' ', 'a', ';'};
    struct Case {
        const char* name;
        Bytes bytes;
    } const cases[] = {
        {"payload length 0", GseFile(1, {}, 0)},
        {"payload length above 0x2000000", GseFile(1, payload, 0x2000001)},
        {"payload shorter than its length", GseFile(1, payload, 12)},
        {"header cut short", Bytes(kIntAGse.begin(), kIntAGse.begin() + 10)},
        {"empty file", Bytes()},
    };
    for (const Case& c : cases) {
        ScriptFile file;
        EXPECT_FALSE(file.Load(nullptr, folder_.Write("d.gse", c.bytes).c_str())) << c.name;
        EXPECT_TRUE(file.Bytes().empty()) << c.name;
        EXPECT_FALSE(file.IsScrambled()) << c.name;
    }
}

// These payloads pass Load and fail only at Decrypt; afterwards there is no data and a length of
// 0, and only a plain length of 0 keeps the scrambled payload while every other case drops it.
TEST_F(ScriptFileTest, DamagedPayloadsDoNotDecrypt) {
    struct Case {
        const char* name;
        Bytes payload;
        bool keeps; // a plain length of 0 fails without dropping the payload
    } const cases[] = {
        {"plain length 0", {0, 0, 0, 0, 0}, true},
        {"plain length above 0x4000000", {1, 0, 0, 4, 0, 'x'}, false},
        {"fewer bytes than the plain length", {7, 0, 0, 0, 0, 'i', 'n', 't'}, false},
        {"more bytes than the plain length", {2, 0, 0, 0, 0, 'i', 'n', 't'}, false},
        {"unknown stream level", {3, 0, 0, 0, 0x0F, 'a', 'b', 'c'}, false},
        {"shorter than the length word", {3, 0}, false},
    };
    for (const Case& c : cases) {
        // The length word always matches the payload, so Load accepts each case and only Decrypt
        // judges the contents.
        const Bytes bytes = GseFile(1, c.payload, static_cast<uint32_t>(c.payload.size()));
        ScriptFile file;
        ASSERT_TRUE(file.Load(nullptr, folder_.Write("p.gse", bytes).c_str())) << c.name;
        EXPECT_FALSE(file.Decrypt()) << c.name;
        EXPECT_EQ(file.GetData(), nullptr) << c.name;
        EXPECT_EQ(file.GetLength(), 0u) << c.name;
        EXPECT_EQ(file.IsScrambled(), c.keeps) << c.name;
        // A kept payload is still the scrambled form, that is the file less its 16-byte header.
        EXPECT_EQ(file.Bytes(), c.keeps ? Bytes(bytes.begin() + 16, bytes.end()) : Bytes())
            << c.name;
    }
}

// An empty text loads and saves, but its saved payload has plain length 0, which Decrypt refuses
// as in the case above.
TEST_F(ScriptFileTest, AnEmptyTextLoadsButItsEncryptedFormDoesNotDecrypt) {
    ScriptFile file;
    ASSERT_TRUE(file.Load(nullptr, folder_.Write("e.gs", "").c_str()));
    EXPECT_EQ(file.GetLength(), 0u);
    ASSERT_TRUE(file.Save(nullptr, folder_.Path("e.gse").c_str()));
    ScriptFile back;
    ASSERT_TRUE(back.Load(nullptr, folder_.Path("e.gse").c_str()));
    EXPECT_FALSE(back.Decrypt());
}

// A preamble set with SetPreamble goes before the next loaded text only and is then cleared, with
// its length reported apart: seven bytes of "// pre\n" plus the four of "text" make 11.
TEST_F(ScriptFileTest, ThePreambleGoesBeforeTheNextTextOnly) {
    ScriptFile::SetPreamble(Kiv::PString("// pre\n"));
    ScriptFile file;
    ASSERT_TRUE(file.Load(nullptr, folder_.Write("p.gs", "text").c_str()));
    EXPECT_EQ(Text(file), "// pre\ntext");
    EXPECT_EQ(file.GetPreambleLength(), 7u);
    EXPECT_EQ(file.GetLength(), 11u);
    EXPECT_TRUE(ScriptFile::GetPreamble().IsEmpty());
    // Loading the same file again gives no preamble, since the first load used it up.
    ASSERT_TRUE(file.Load(nullptr, folder_.Path("p.gs").c_str()));
    EXPECT_EQ(Text(file), "text");
    EXPECT_EQ(file.GetPreambleLength(), 0u);

    // The preamble is added even when the loaded text is empty.
    ScriptFile::SetPreamble(Kiv::PString("pre"));
    ASSERT_TRUE(file.Load(nullptr, folder_.Write("z.gs", "").c_str()));
    EXPECT_EQ(Text(file), "pre");

    // A preamble set before loading a ".gse" comes out before its decrypted text.
    ScriptFile::SetPreamble(Kiv::PString("pre "));
    ASSERT_TRUE(file.Load(nullptr, folder_.Write("a.gse", kIntAGse).c_str()));
    ASSERT_TRUE(file.Decrypt());
    EXPECT_EQ(Text(file), "pre int a;");
    EXPECT_EQ(file.GetPreambleLength(), 4u);
}

// Only ".gs" and ".gse" paths load: another extension, a missing file or no extension fails, yet
// the source path is still recorded and the format word stays 1.
TEST_F(ScriptFileTest, OtherExtensionsAndMissingFilesDoNotLoad) {
    folder_.Write("a.txt", "int a;");
    const char* const paths[] = {"a.txt", "missing.gs", "missing.gse", "a"};
    for (const char* name : paths) {
        ScriptFile file;
        const std::string path = folder_.Path(name);
        EXPECT_FALSE(file.Load(nullptr, path.c_str())) << name;
        EXPECT_EQ(file.GetSourcePath().View(), path) << name;
        EXPECT_TRUE(file.Bytes().empty()) << name;
        EXPECT_EQ(file.GetFormatWord(), 1u) << name;
    }
    ScriptFile file;
    ASSERT_TRUE(file.Load(nullptr, folder_.Write("b.gs", "x").c_str()));
    // Save needs the same extensions, and an empty path fails.
    EXPECT_FALSE(file.Save(nullptr, folder_.Path("b.txt").c_str()));
    EXPECT_FALSE(file.Save(nullptr, ""));
}

TEST_F(ScriptFileTest, ASaveReplacesTheTargetAndFailsWhenItCannotWrite) {
    ScriptFile file;
    ASSERT_TRUE(file.Load(nullptr, folder_.Write("a.gs", "int a;").c_str()));
    folder_.Write("old.gse", std::string(100, 'z'));
    // Saving over a longer existing file leaves exactly the new bytes, with nothing of the old 100
    // after them.
    ASSERT_TRUE(file.Save(nullptr, folder_.Path("old.gse").c_str()));
    EXPECT_EQ(folder_.Read("old.gse"), kIntAGse);
    // A missing parent folder is not created, so the save fails.
    EXPECT_FALSE(file.Save(nullptr, folder_.Path("no/such/folder/a.gse").c_str()));

    // A failed save says which file and why.
    std::filesystem::create_directories(folder_.Path("taken.gse"));
    folder_.Write("plain", "x");
    // The overload with an error string fills it with "cannot write <path>: <reason>"; a folder as
    // target, a path through a plain file, which gives the system's ENOTDIR text, and a wrong
    // extension each have their own reason.
    struct Case {
        std::string target;
        std::string error;
    };
    const Case cases[] = {
        {folder_.Path("taken.gse"),
         "cannot write " + folder_.Path("taken.gse") + ": it is a folder"},
        {folder_.Path("plain/a.gse"),
         "cannot write " + folder_.Path("plain/a.gse") + ": " + std::strerror(ENOTDIR)},
        {folder_.Path("a.txt"), "cannot write " + folder_.Path("a.txt") +
                                    ": a script is saved only as a .gs or .gse file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(file.Save(nullptr, c.target.c_str(), error)) << c.target;
        EXPECT_EQ(error, c.error);
    }
    // Failed saves leave the folder and the plain file as they were.
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path("taken.gse")));
    EXPECT_EQ(folder_.Read("plain"), Bytes({'x'}));
}

} // namespace
