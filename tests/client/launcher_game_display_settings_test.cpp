// "Kodrin.cfg": the bytes Save writes (written out by hand below), and files of every
// version read back as the game's launcher reads them, including the cut and unknown ones
// that must leave the defaults.
#include "client/launcher/game_display_settings.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Each word is written low byte first, e.g. 1024 becomes 00 04 00 00.
Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes bytes;
    for (uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    return bytes;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The header of a file of that version: the four magic words, then the version.
Bytes Header(uint32_t version) {
    // Five words make a 20-byte header; with the fifteen field words (60 bytes) a version-3 file
    // is 80 bytes.
    return Words({0x2B746B3E, 0x0A80C2BE, 0x168401F7, 0x01D1EE3C, version});
}

// 32-bit float bit patterns, worked out by hand.
constexpr uint32_t kFloat0_25 = 0x3E800000;
constexpr uint32_t kFloat0_5 = 0x3F000000;
constexpr uint32_t kFloat1_25 = 0x3FA00000;
constexpr uint32_t kFloat1_5 = 0x3FC00000;

// The fields of a record other than the defaults, and their words in file order.
GameDisplaySettings Distinct() {
    // Every field differs from the defaults Save writes first (1024, 32, 0, 0, 1, 1, 0, 0, 0, 0,
    // 0.5, 768, 1, 0, 4), so a field read from the wrong slot or left alone shows up.
    GameDisplaySettings s;
    s.width = 1920;
    s.colourBits = 16;
    s.verticalSync = 2;
    s.refreshRateChoice = 5;
    s.stencilEnabled = 0;
    s.renderer = 0;
    s.noHardwareTransformAndLighting = 1;
    s.groundPolygonOffset = 1;
    s.reservedFlag = 7;
    s.vertexOffsetEnabled = 1;
    // Both floats have exact binary forms, which lets ExpectSame compare them with EXPECT_EQ.
    s.vertexOffset = 0.25f;
    s.height = 1080;
    s.fullScreen = 0;
    s.physicalScreenRatio = 1.5f;
    s.multiSampleCount = 8;
    return s;
}

// Field by field, so a failure names the field as well as the case label.
void ExpectSame(const GameDisplaySettings& a, const GameDisplaySettings& b,
                const std::string& label) {
    EXPECT_EQ(a.width, b.width) << label;
    EXPECT_EQ(a.colourBits, b.colourBits) << label;
    EXPECT_EQ(a.verticalSync, b.verticalSync) << label;
    EXPECT_EQ(a.refreshRateChoice, b.refreshRateChoice) << label;
    EXPECT_EQ(a.stencilEnabled, b.stencilEnabled) << label;
    EXPECT_EQ(a.renderer, b.renderer) << label;
    EXPECT_EQ(a.noHardwareTransformAndLighting, b.noHardwareTransformAndLighting) << label;
    EXPECT_EQ(a.groundPolygonOffset, b.groundPolygonOffset) << label;
    EXPECT_EQ(a.reservedFlag, b.reservedFlag) << label;
    EXPECT_EQ(a.vertexOffsetEnabled, b.vertexOffsetEnabled) << label;
    EXPECT_EQ(a.vertexOffset, b.vertexOffset) << label;
    EXPECT_EQ(a.height, b.height) << label;
    EXPECT_EQ(a.fullScreen, b.fullScreen) << label;
    EXPECT_EQ(a.physicalScreenRatio, b.physicalScreenRatio) << label;
    EXPECT_EQ(a.multiSampleCount, b.multiSampleCount) << label;
}

class GameDisplaySettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.Ok());
        folder_ = temp_.Path();
    }

    fs::path File() const { return folder_ / "Kodrin.cfg"; }
    // Each call truncates, so every case starts from only its own bytes.
    void Write(const Bytes& bytes) const {
        std::ofstream(File(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    Bytes Read() const {
        std::ifstream in(File(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    const char* Folder() const { return folder_.c_str(); }

    test_support::TempFolder temp_{"kodrin-cfg"};
    fs::path folder_;
};

TEST_F(GameDisplaySettingsTest, SaveWritesTheHeaderAndTheFifteenFieldsInOrder) {
    // Default settings are saved first, then Distinct overwrites the same file.
    ASSERT_TRUE(GameDisplaySettings().Save(Folder()));
    EXPECT_EQ(Read(), Joined({Header(3),
                              Words({1024, 32, 0, 0, 1, 1, 0, 0, 0, 0, kFloat0_5, 768, 1, 0, 4})}));

    ASSERT_TRUE(Distinct().Save(Folder()));
    const Bytes distinct = Joined(
        {Header(3), Words({1920, 16, 2, 5, 0, 0, 1, 1, 7, 1, kFloat0_25, 1080, 0, kFloat1_5, 8})});
    EXPECT_EQ(Read(), distinct);
    // 20 header bytes plus fifteen 4-byte fields.
    EXPECT_EQ(distinct.size(), 80u);

    GameDisplaySettings loaded;
    ASSERT_TRUE(loaded.Load(Folder()));
    ExpectSame(loaded, Distinct(), "saved and loaded");
}

TEST_F(GameDisplaySettingsTest, SaveFailsWhenTheFileCannotBeMade) {
    // The first fails because the parent folder does not exist, the second because a folder
    // occupies the file's path.
    EXPECT_FALSE(GameDisplaySettings().Save((folder_ / "missing").c_str()));
    fs::create_directory(File()); // a folder where the file should be
    EXPECT_FALSE(GameDisplaySettings().Save(Folder()));
}

// Version 1 has an extra word after the eighth field (0xDEADBEEF here) that is skipped, so
// reservedFlag comes from the next word.
TEST_F(GameDisplaySettingsTest, EveryVersionReadsItsOwnLayout) {
    // Version 0: no header, fourteen words, no multi-sample count.
    GameDisplaySettings version0 = Distinct();
    // Version 0 has no multi-sample word, so Load must set 4 itself.
    version0.multiSampleCount = 4;
    // Versions 1 and 2 carried a multi-sample count that is replaced by 4.
    GameDisplaySettings version12 = Distinct();
    version12.multiSampleCount = 4;
    const struct {
        const char* label;
        Bytes file;
        GameDisplaySettings expected;
    } cases[] = {
        {"version 0", Words({1920, 16, 2, 5, 0, 0, 1, 1, 7, 1, kFloat0_25, 1080, 0, kFloat1_5}),
         version0},
        {"version 1",
         Joined({Header(1), Words({1920, 16, 2, 5, 0, 0, 1, 1, 0xDEADBEEF, 7, 1, kFloat0_25, 1080,
                                   0, kFloat1_5, 2})}),
         version12},
        {"version 2",
         Joined({Header(2),
                 Words({1920, 16, 2, 5, 0, 0, 1, 1, 7, 1, kFloat0_25, 1080, 0, kFloat1_5, 2})}),
         version12},
        {"version 3",
         Joined({Header(3),
                 Words({1920, 16, 2, 5, 0, 0, 1, 1, 7, 1, kFloat0_25, 1080, 0, kFloat1_5, 8})}),
         Distinct()},
    };
    for (const auto& c : cases) {
        Write(c.file);
        GameDisplaySettings loaded = Distinct();
        // 99 is never expected, so a case passes only if Load sets the multi-sample count itself.
        loaded.multiSampleCount = 99;
        EXPECT_TRUE(loaded.Load(Folder())) << c.label;
        ExpectSame(loaded, c.expected, c.label);
    }
}

TEST_F(GameDisplaySettingsTest, UnknownCutAndMissingFilesLeaveTheDefaults) {
    // Fifteen field words, distinct from both the defaults and Distinct, so a half-read file would
    // leave telltale values.
    const Bytes full = Words({800, 16, 1, 3, 0, 0, 1, 1, 9, 1, kFloat0_25, 600, 0, kFloat1_25, 2});
    const Bytes version3 = Joined({Header(3), full});
    const struct {
        const char* label;
        Bytes file;
    } cases[] = {
        {"version 4", Joined({Header(4), full})},
        {"negative version", Joined({Header(0xFFFFFFFF), full})},
        {"header with half a version", Bytes(version3.begin(), version3.begin() + 18)},
        {"version 3 cut in its last field", Bytes(version3.begin(), version3.end() - 1)},
        {"version 1 without its extra word", Joined({Header(1), full})},
        {"version 0 cut", Words({800, 16, 1})},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        Write(c.file);
        GameDisplaySettings loaded = Distinct();
        // Load still returns true, and since loaded began as Distinct, matching the defaults shows
        // Load reset every field instead of keeping earlier values.
        EXPECT_TRUE(loaded.Load(Folder())) << c.label;
        ExpectSame(loaded, GameDisplaySettings(), c.label);
    }

    fs::remove(File());
    GameDisplaySettings loaded = Distinct();
    // With no file Load returns false, yet it still leaves the defaults in place of the earlier
    // values.
    EXPECT_FALSE(loaded.Load(Folder()));
    ExpectSame(loaded, GameDisplaySettings(), "missing");
}

} // namespace
