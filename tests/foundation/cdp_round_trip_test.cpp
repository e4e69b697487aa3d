// CDP archives through the binary soup file: two assets, one with stored files and one with
// LZSS files, saved as ".cdp", opened again and extracted byte for byte; the open checks on
// saved files; an asset entry written to a stream and read back.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cdp_test_support.h"
#include "foundation/cdp/cdp_archive.h"
#include "foundation/lzss/lzss_compress.h"
#include "foundation/streams/t_buffer.h"

namespace {

using cdp_test::Bytes;
using cdp_test::BytesOf;

// Four zero bytes stand where a file blob holds its length. Compressed() puts them before every
// LZSS stream of the packed asset.
const Bytes kPrefix = {0, 0, 0, 0};

// A repeatable filler byte is (i*7+seed) XOR (i>>5), cut to a byte. Seed 3 gives 3, 10, 17 for i 0
// to 2. At i 32 the XOR term starts to count: 227 XOR 1 gives 226.
Bytes SeededPattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + seed) ^ (i >> 5));
    return bytes;
}

// The blob is the zero prefix followed by the stream LZSSCompress makes at the given level.
Bytes Compressed(const Bytes& bytes, int level) {
    return cdp_test::Concat({kPrefix, Kiv::LZSSCompress().Compress(bytes, level)});
}

std::string ErrorText(const Kiv::PString& error) {
    return error.c_str();
}

class CDPRoundTrip : public cdp_test::ScratchFolder {};

TEST_F(CDPRoundTrip, SavedAssetsOpenAndExtractByteForByte) {
    const Bytes config = BytesOf("kind \"mesh\"\r\nkuid <kuid:1:1>\r\n");
    const Bytes mesh = SeededPattern(5000, 3);
    const Bytes texture = SeededPattern(70000, 9);

    ACSChunkRef stored = cdp_test::Config(KUID(1, 1, 0));
    // An empty compression tag makes this asset's blobs extract as raw bytes. A zero-length blob
    // stands for the empty file.
    stored.SetNamedTagString("compression", "");
    ACSChunkRef storedFiles = cdp_test::AddFolder(stored, "files");
    cdp_test::AddBlob(storedFiles, "config.txt", config);
    cdp_test::AddBlob(cdp_test::AddFolder(storedFiles, "mesh"), "body.pm", mesh);
    cdp_test::AddBlob(storedFiles, "empty.txt", {});
    // SetChecksum is called only after the files tree is complete, and VerifyChecksum on the
    // opened copy expects it to hold.
    CDPAsset(stored).SetChecksum();

    CDPAsset packed;
    ACSChunkRef packedConfig = packed.GetConfig();
    packedConfig.SetNamedTagKUID("kuid", KUID(1, 2, 3));
    packedConfig.SetNamedTagString("kind", "traincar");
    packedConfig.SetNamedTagInt("engine", 1);
    ACSChunkRef packedFiles = cdp_test::AddFolder(packedConfig, "files");
    // Levels 0, 9 and 3 give each packed file a different compressed form.
    cdp_test::AddBlob(packedFiles, "config.txt", Compressed(config, 0));
    cdp_test::AddBlob(cdp_test::AddFolder(packedFiles, "art"), "paint.texture",
                      Compressed(texture, 9));
    cdp_test::AddBlob(packedFiles, "mesh.pm", Compressed(mesh, 3));
    // The empty file here is the stored header 0x00 with no data bytes, the earlier form that must
    // still extract to an empty file.
    cdp_test::AddBlob(packedFiles, "empty.txt", cdp_test::Concat({kPrefix, {0x00}}));
    packed.SetChecksum();

    CDPArchive archive;
    ASSERT_EQ(ErrorText(archive.AddAsset(stored)), "");
    ASSERT_EQ(ErrorText(archive.AddAsset(packedConfig)), "");
    ACSChunkRef root = archive.GetRoot();
    // A blob placed at the archive root, beside the assets, must come back unchanged after save
    // and open.
    cdp_test::AddBlob(root, "thumbnail", {0xFF, 0xD8, 0xFF, 0xE0});
    ASSERT_EQ(ErrorText(archive.Save(At("pair.cdp").c_str())), "");

    CDPArchive opened;
    ASSERT_EQ(ErrorText(opened.Open(root_.c_str(), "pair.cdp")), "");
    ASSERT_EQ(opened.CountAssets(), 2);
    EXPECT_EQ(soup_test::BytesOf(opened.GetNamedData("thumbnail")),
              Bytes({0xFF, 0xD8, 0xFF, 0xE0}));
    // The saved root gains a "kuid-table" whose only entry is expected to be exactly this pair.
    EXPECT_EQ(cdp_test::KUIDTags(opened.GetRoot().GetNamedSoup("kuid-table")),
              (std::vector<std::pair<std::string, std::string>>{{"0", "<kuid:-10:172>"}}));

    const struct {
        KUID kuid;
        const char* folder;
    } assets[] = {{KUID(1, 1, 0), "stored"}, {KUID(1, 2, 3), "packed"}};
    for (const auto& entry : assets) {
        SCOPED_TRACE(entry.folder);
        // FindAsset gives a negative index for an unlisted KUID, and ASSERT_GE stops the test
        // before GetAsset is called with it.
        const int32_t index = opened.FindAsset(entry.kuid);
        ASSERT_GE(index, 0);
        const CDPAsset asset = opened.GetAsset(index);
        EXPECT_TRUE(asset.VerifyChecksum());
        const Kiv::PString folder((root_ + "/" + entry.folder).c_str());
        // Each asset extracts into its own folder, and its own compression tag decides how the
        // blobs are read.
        EXPECT_EQ(ErrorText(CDPArchive::ExtractFiles(asset.GetFiles(), folder, "",
                                                     asset.GetCompression())),
                  "");
        const std::string at = std::string(entry.folder) + "/";
        EXPECT_EQ(Read(at + "config.txt"), config);
        // Existence is checked apart from the contents, because Read of a missing file also yields
        // no bytes.
        EXPECT_TRUE(Exists(at + "empty.txt"));
        EXPECT_EQ(Read(at + "empty.txt"), Bytes());
    }
    EXPECT_EQ(Read("stored/mesh/body.pm"), mesh);
    EXPECT_EQ(Read("packed/mesh.pm"), mesh);
    EXPECT_EQ(Read("packed/art/paint.texture"), texture);
}

// The archive is written here as a raw soup, so each case can set one root field the archive code
// would normally fill. A failed open must report the exact text and also leave the root null.
TEST_F(CDPRoundTrip, SavedFilesAreCheckedWhenOpened) {
    const struct {
        const char* what;
        int contents; // entries of "contents-table" beside one asset
        int version;
        const char* kind;
        std::string error;
    } cases[] = {
        {"valid", 1, 1, "archive", ""},
        {"a table of 2 for 1 asset", 2, 1, "archive",
         "Content could not be read, as the CDP file is damaged"},
        {"package version 2", 1, 2, "archive", "This content requires a newer Kodrin version"},
        {"another kind", 1, 1, "mesh", "Content could not be read, as the file is not a valid CDP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ACSChunkRef root;
        ACSChunkRef assets;
        ACSChunkRef config = cdp_test::Config(KUID(1, 1, 0));
        assets.SetNamedSoup("<kuid:1:1>", config);
        root.SetNamedSoup("assets", assets);
        ACSChunkRef table;
        for (int i = 0; i < c.contents; ++i)
            table.SetNamedTagKUID(Kiv::PString::Setf("%d", i), KUID(1, 1 + i, 0));
        root.SetNamedSoup("contents-table", table);
        root.SetNamedTagString("kind", c.kind);
        root.SetNamedTagInt("package-version", c.version);
        ASSERT_TRUE(root.SaveToFile(root_.c_str(), "check.cdp", nullptr));

        CDPArchive archive;
        EXPECT_EQ(ErrorText(archive.Open(root_.c_str(), "check.cdp")), c.error);
        EXPECT_EQ(archive.GetRoot().IsNull(), !c.error.empty());
    }
}

TEST_F(CDPRoundTrip, AnAssetEntryReadsBackFromAStream) {
    ACSChunkRef config = cdp_test::Config(KUID(4, 5, 6), "scenery");
    cdp_test::AddBlob(cdp_test::AddFolder(config, "files"), "a.txt", BytesOf("abc"));
    TBuffer stream(nullptr);
    // Write must succeed and leave the stream's error at 0 before the stream is rewound and read
    // back.
    EXPECT_TRUE(CDPAsset(config).Write(stream));
    EXPECT_EQ(stream.GetError(), 0);

    stream.Rewind();
    CDPAsset read;
    EXPECT_TRUE(read.Read(stream));
    EXPECT_EQ(read.GetKUID(), KUID(4, 5, 6));
    EXPECT_EQ(std::string(read.GetConfig().GetNamedTag("kind").c_str()), "scenery");
    EXPECT_EQ(soup_test::BytesOf(read.GetFiles().GetNamedTagData("a.txt")), BytesOf("abc"));

    // A stream holding no soup leaves a null config, and still reports true.
    TBuffer empty(nullptr);
    // Reading an empty buffer returns true yet leaves a null config, so callers must test the
    // config, not the result.
    CDPAsset none;
    EXPECT_TRUE(none.Read(empty));
    EXPECT_TRUE(none.GetConfig().IsNull());
}

// Writes the bytes as the archive file, opens it and extracts every asset it lists below
// "target"; whatever the bytes, nothing may land outside that folder.
class CDPHostileFile : public cdp_test::ScratchFolder {
  protected:
    // The bytes are written in full, replacing any earlier run's file. A failed Open returns at
    // once. Otherwise every listed asset has its checksum checked, its KUID read and its files
    // extracted below target, with every result ignored, since only where files land is judged.
    void OpenAndExtract(const Bytes& bytes) {
        std::ofstream(At("hostile.cdp"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        CDPArchive archive;
        if (!archive.Open(root_.c_str(), "hostile.cdp").IsEmpty()) return;
        const Kiv::PString target((root_ + "/target").c_str());
        for (int32_t i = 0; i < archive.CountAssets(); ++i) {
            const CDPAsset asset = archive.GetAsset(i);
            asset.VerifyChecksum();
            asset.GetKUID();
            CDPArchive::ExtractFiles(asset.GetFiles(), target, "", asset.GetCompression());
        }
    }
    void ExpectNothingOutsideTarget() {
        for (const std::string& entry : Listing()) {
            if (entry == "hostile.cdp") continue;
            // rfind from position 0 tests that the relative path starts with "target".
            EXPECT_EQ(entry.rfind("target", 0), 0u) << entry;
        }
    }
};

// One valid archive is saved, read back into memory and deleted, so the listing holds only the
// files written later. It is then fed whole, in every prefix and in random mutations.
TEST_F(CDPHostileFile, PrefixesAndMutationsOfAnArchiveStayInsideTheTarget) {
    ACSChunkRef config = cdp_test::Config(KUID(1, 1, 0));
    ACSChunkRef files = cdp_test::AddFolder(config, "files");
    cdp_test::AddBlob(files, "a.txt", Compressed(BytesOf("first file, first file"), 5));
    cdp_test::AddBlob(cdp_test::AddFolder(files, "sub"), "b.pm",
                      Compressed(SeededPattern(64, 1), 9));
    config.SetNamedTagString("compression", "LZSS");
    CDPArchive archive;
    ASSERT_EQ(ErrorText(archive.AddAsset(config)), "");
    ASSERT_EQ(ErrorText(archive.Save(At("valid.cdp").c_str())), "");
    std::ifstream in(At("valid.cdp"), std::ios::binary);
    const Bytes valid((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(At("valid.cdp"));
    ASSERT_GT(valid.size(), 16u);

    // Every prefix, from empty up to one byte short, is opened. The full file then has to extract
    // correctly, which the check on b.pm confirms.
    for (size_t size = 0; size < valid.size(); ++size)
        OpenAndExtract(Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size)));
    OpenAndExtract(valid);
    EXPECT_EQ(Read("target/sub/b.pm"), SeededPattern(64, 1));

    // A fixed seed makes every run produce the same mutated inputs.
    std::mt19937 random(20240601);
    for (int round = 0; round < 150; ++round) {
        Bytes mutated = valid;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c)
            mutated[16 + random() % (mutated.size() - 16)] = static_cast<uint8_t>(random());
        OpenAndExtract(mutated);
    }
    ExpectNothingOutsideTarget();
}

} // namespace
