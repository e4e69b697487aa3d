// Extraction of a files tree: stored and LZSS files written byte for byte, the names,
// paths and types that are skipped, hostile trees that must not write outside the target
// folder, and the error texts with the files a failure leaves (none half-written).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cdp_test_support.h"
#include "foundation/cdp/cdp_archive.h"
#include "foundation/lzss/lzss_compress.h"

namespace {

using cdp_test::Bytes;
using cdp_test::BytesOf;
using Names = std::vector<std::string>;

const Bytes kPrefix = {0xDE, 0xAD, 0xBE, 0xEF}; // skipped by extraction

const char kDecompressFailed[] = "Failed to decompress data. Content package may be damaged";
const char kUnknownCompression[] =
    "Unknown compression type encountered. Content package may be damaged";
const char kUnknownData[] = "Unknown data type encountered. Content package may be damaged";
const char kCannotWrite[] = "Unable to write content files to disk";

// A compressed blob holding the stored form of the bytes: header 0x00, then the bytes.
Bytes StoredEntry(const Bytes& bytes) {
    // After the four skipped bytes, header 0x00 marks a stored stream, so decoding returns the
    // rest unchanged.
    return cdp_test::Concat({kPrefix, {0x00}, bytes});
}

// 200 lines cycling through 7 platform numbers repeat heavily, which lets LZSS shrink them
// (asserted in the test below).
Bytes TrainText() {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "the train leaves platform " + std::to_string(i % 7) + "\n";
    return BytesOf(text);
}

class CDPExtract : public cdp_test::ScratchFolder {
  protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        target_ = Kiv::PString((root_ + "/target").c_str());
    }
    // Extracts into target_, which lies under this test's own scratch folder.
    std::string Extract(const ACSChunkRef& files, const char* compression) {
        return CDPArchive::ExtractFiles(files, target_, "", compression).c_str();
    }
    Kiv::PString target_;
};

TEST_F(CDPExtract, StoredFilesAreWrittenAsTheyAre) {
    // With no compression name, every blob is written byte for byte, including a zero-length one.
    // A folder becomes a directory even when it holds no files, and blanks inside names are kept.
    ACSChunkRef files;
    cdp_test::AddBlob(files, "config.txt", BytesOf("kind \"mesh\"\r\n"));
    ACSChunkRef mesh = cdp_test::AddFolder(files, "Mesh Files");
    cdp_test::AddBlob(mesh, "body.pm", {0, 1, 2, 0xFF, 0x80});
    cdp_test::AddBlob(files, "empty.txt", {});
    cdp_test::AddFolder(files, "no files");

    EXPECT_EQ(Extract(files, ""), "");
    EXPECT_EQ(Read("target/config.txt"), BytesOf("kind \"mesh\"\r\n"));
    EXPECT_EQ(Read("target/Mesh Files/body.pm"), Bytes({0, 1, 2, 0xFF, 0x80}));
    EXPECT_TRUE(Exists("target/empty.txt"));
    EXPECT_EQ(Read("target/empty.txt"), Bytes());
    EXPECT_TRUE(std::filesystem::is_directory(At("target/no files")));
}

TEST_F(CDPExtract, LZSSFilesAreDecodedAfterTheirFirstFourBytes) {
    const Bytes text = TrainText();
    // The compression name applies to every blob in the tree, so a stored stream and a coded one
    // side by side both come back as their original bytes.
    const Bytes coded = Kiv::LZSSCompress().Compress(text, 9);
    ASSERT_LT(coded.size(), text.size());
    ACSChunkRef files;
    cdp_test::AddBlob(files, "stored.txt", StoredEntry(BytesOf("hello")));
    cdp_test::AddBlob(files, "coded.txt", cdp_test::Concat({kPrefix, coded}));
    // A stream that decodes to no bytes is an empty file, not a damaged one.
    cdp_test::AddBlob(files, "empty.txt", StoredEntry({}));

    EXPECT_EQ(Extract(files, "LZSS"), "");
    EXPECT_EQ(Read("target/stored.txt"), BytesOf("hello"));
    EXPECT_EQ(Read("target/coded.txt"), text);
    EXPECT_TRUE(Exists("target/empty.txt"));
    EXPECT_EQ(Read("target/empty.txt"), Bytes());
}

TEST_F(CDPExtract, LargeLZSSFilesAreDecodedStraightIntoTheFile) {
    // Many times the decoder's buffer, at every coded form and window class.
    Bytes text;
    // A byte that changes after each block keeps the blocks from being exact repeats.
    while (text.size() < 400000) {
        const Bytes more = TrainText();
        text.insert(text.end(), more.begin(), more.end());
        text.push_back(static_cast<uint8_t>(text.size()));
    }
    ACSChunkRef files;
    for (int level : {1, 4, 5, 9}) {
        const std::string name = "level" + std::to_string(level) + ".txt";
        cdp_test::AddBlob(files, name.c_str(),
                          cdp_test::Concat({kPrefix, Kiv::LZSSCompress().Compress(text, level)}));
    }
    // A Huffman stream cut short far into the file (it lacks its end symbol): the bytes
    // already written are removed again.
    Bytes cut = Kiv::LZSSCompress().Compress(text, 9);
    // Three quarters of the coded bytes plus one cuts the stream well past the decoder's first
    // buffers.
    cut.resize(cut.size() * 3 / 4 + 1);
    cdp_test::AddBlob(files, "cut.txt", cdp_test::Concat({kPrefix, cut}));

    // The cut file's error is returned, and the four whole files are still complete.
    EXPECT_EQ(Extract(files, "LZSS"), kDecompressFailed);
    for (int level : {1, 4, 5, 9}) {
        SCOPED_TRACE(level);
        EXPECT_TRUE(Read("target/level" + std::to_string(level) + ".txt") == text);
    }
    EXPECT_FALSE(Exists("target/cut.txt"));
}

TEST_F(CDPExtract, NamesPathsAndTypesOutsideTheRulesAreSkippedSilently) {
    // Skipped without error: ".", ".." and backslash climbs as folder names, an absolute folder, a
    // leading or trailing blank, ".exe", no extension, file names whose path climbs out, and an
    // absolute file path.
    ACSChunkRef files;
    cdp_test::AddBlob(cdp_test::AddFolder(files, ".."), "up.txt", BytesOf("x"));
    cdp_test::AddBlob(cdp_test::AddFolder(files, "."), "here.txt", BytesOf("x"));
    cdp_test::AddBlob(cdp_test::AddFolder(files, "..\\.."), "up.txt", BytesOf("x"));
    const std::string outside = root_ + "/outside";
    cdp_test::AddBlob(cdp_test::AddFolder(files, outside.c_str()), "abs.txt", BytesOf("x"));
    cdp_test::AddBlob(files, " lead.txt", BytesOf("x"));
    cdp_test::AddBlob(files, "trail.txt ", BytesOf("x"));
    cdp_test::AddBlob(files, "tool.exe", BytesOf("x"));
    cdp_test::AddBlob(files, "noextension", BytesOf("x"));
    cdp_test::AddBlob(files, "../escape.txt", BytesOf("x"));
    cdp_test::AddBlob(files, "..\\escape.txt", BytesOf("x"));
    cdp_test::AddBlob(files, "sub/../../escape.txt", BytesOf("x"));
    cdp_test::AddBlob(files, (root_ + "/absolute.txt").c_str(), BytesOf("x"));
    cdp_test::AddBlob(files, "kept.txt", BytesOf("kept"));

    EXPECT_EQ(Extract(files, ""), "");
    // The scratch folder holds the target folder alone: nothing landed beside it.
    EXPECT_EQ(Listing(), Names({"target", "target/kept.txt"}));
}

TEST_F(CDPExtract, OtherChildTypesAreReportedAndTheWalkGoesOn) {
    // A child that is neither a blob nor a folder sets the unknown-data text, yet later siblings
    // are still written. A Null tag counts the same.
    ACSChunkRef files;
    cdp_test::AddTag(files, "count.txt", ACSTagType::IntArray, {1, 0, 0, 0});
    cdp_test::AddBlob(files, "after.txt", BytesOf("after"));
    EXPECT_EQ(Extract(files, ""), kUnknownData);
    EXPECT_EQ(Read("target/after.txt"), BytesOf("after"));

    ACSChunkRef empty;
    cdp_test::AddTag(empty, "empty.txt", ACSTagType::Null, {});
    EXPECT_EQ(Extract(empty, ""), kUnknownData);
}

TEST_F(CDPExtract, DamagedCompressedFilesAreReportedAndNotLeftBehind) {
    struct Case {
        const char* what;
        Bytes blob;
        const char* compression;
        const char* error;
    };
    // Each case puts a good file beside the bad one. Fewer than five bytes cannot hold a stream
    // header. The byte-count check runs before the compression name is looked at, so {1,2} with
    // "ZIP" reports a decompression failure. Names are compared case-sensitively, so "lzss" is
    // unknown.
    const Case cases[] = {
        {"no bytes", {}, "LZSS", kDecompressFailed},
        {"3 bytes", {1, 2, 3}, "LZSS", kDecompressFailed},
        {"4 bytes: no stream header", kPrefix, "LZSS", kDecompressFailed},
        {"a header naming no window class", cdp_test::Concat({kPrefix, {0x35, 1, 2}}), "LZSS",
         kDecompressFailed},
        {"a stream cut short", cdp_test::Concat({kPrefix, {0x05, 0xFF}}), "LZSS",
         kDecompressFailed},
        {"short bytes come before the name check", {1, 2}, "ZIP", kDecompressFailed},
        {"another compression", StoredEntry(BytesOf("x")), "ZIP", kUnknownCompression},
        {"the name is case-sensitive", StoredEntry(BytesOf("x")), "lzss", kUnknownCompression},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ACSChunkRef files;
        cdp_test::AddBlob(files, "good.txt", StoredEntry(BytesOf("good")));
        cdp_test::AddBlob(files, "bad.txt", c.blob);
        const std::string error = Extract(files, c.compression);
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(Exists("target/bad.txt"));
        // The target is cleared so the next case's Exists check sees only its own output.
        std::filesystem::remove_all(At("target"));
    }
}

TEST_F(CDPExtract, AFailureInASubFolderReachesTheTopAndTheLastErrorWins) {
    // The bad blob inside "sub" fails, yet its sibling and the top-level file after the folder are
    // written, and the failure still reaches the caller.
    ACSChunkRef files;
    ACSChunkRef sub = cdp_test::AddFolder(files, "sub");
    cdp_test::AddBlob(sub, "bad.txt", {1, 2, 3});
    cdp_test::AddBlob(sub, "good.txt", StoredEntry(BytesOf("sub")));
    cdp_test::AddBlob(files, "top.txt", StoredEntry(BytesOf("top")));
    EXPECT_EQ(Extract(files, "LZSS"), kDecompressFailed);
    EXPECT_EQ(Read("target/sub/good.txt"), BytesOf("sub"));
    EXPECT_EQ(Read("target/top.txt"), BytesOf("top"));
    EXPECT_FALSE(Exists("target/sub/bad.txt"));

    // A later unknown-type tag at the top replaces the earlier text, so the last failure's text is
    // the one returned.
    cdp_test::AddTag(files, "later.txt", ACSTagType::FloatArray, {0, 0, 0, 0});
    EXPECT_EQ(Extract(files, "LZSS"), kUnknownData);
}

TEST_F(CDPExtract, AFileThatCannotBeOpenedIsReported) {
    // A directory standing where taken.txt goes makes opening fail. The directory is left in
    // place, and free.txt after it is still written.
    std::filesystem::create_directories(At("target/taken.txt"));
    ACSChunkRef files;
    cdp_test::AddBlob(files, "taken.txt", BytesOf("x"));
    cdp_test::AddBlob(files, "free.txt", BytesOf("free"));
    EXPECT_EQ(Extract(files, ""), kCannotWrite);
    EXPECT_TRUE(std::filesystem::is_directory(At("target/taken.txt")));
    EXPECT_EQ(Read("target/free.txt"), BytesOf("free"));
}

TEST_F(CDPExtract, AWriteThatFailsIsReportedNotTakenForSuccess) {
    // /dev/full opens but rejects every write, so both the raw path and the LZSS path must check
    // the write result itself.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const Kiv::PString devices("/dev");
    EXPECT_EQ(std::string(CDPArchive::ExtractFile(BytesOf("data"), devices, "full", "").c_str()),
              kCannotWrite);
    EXPECT_EQ(
        std::string(
            CDPArchive::ExtractFile(StoredEntry(BytesOf("data")), devices, "full", "LZSS").c_str()),
        kCannotWrite);
    EXPECT_TRUE(std::filesystem::exists("/dev/full")); // a device is never removed
}

TEST_F(CDPExtract, ExtractFileReplacesAnExistingFile) {
    // The old content is longer, so without truncation its tail would remain. The read must show
    // exactly "new".
    std::filesystem::create_directories(At("target"));
    const Bytes longer = BytesOf("a much longer old content");
    std::ofstream(At("target/a.txt"), std::ios::binary)
        .write(reinterpret_cast<const char*>(longer.data()), longer.size());
    const Bytes bytes = BytesOf("new");
    EXPECT_EQ(std::string(CDPArchive::ExtractFile(bytes, target_, "a.txt", "").c_str()), "");
    EXPECT_EQ(Read("target/a.txt"), bytes);
}

TEST_F(CDPExtract, TreesNestedTooDeeplyAreRefusedBeforeWriting) {
    const char damaged[] = "Content could not be read, as the CDP file is damaged";
    // chain(n) nests n folders named "d" and puts deep.txt in the innermost one.
    const auto chain = [](int levels) {
        ACSChunkRef files;
        files.EnsureContainer();
        ACSChunkRef folder = files;
        for (int i = 0; i < levels; ++i)
            folder = cdp_test::AddFolder(folder, "d");
        cdp_test::AddBlob(folder, "deep.txt", BytesOf("x"));
        return files;
    };
    // An empty Listing shows that not even the target folder was made, so the depth is checked
    // before anything is written.
    EXPECT_EQ(Extract(chain(513), ""), damaged);
    EXPECT_EQ(Listing(), Names());
    // One folder deeper than an archive can hold a file in (512 soup levels, less "assets",
    // the entry and "files"), so deeper than an asset folder may be.
    EXPECT_EQ(Extract(chain(510), ""), damaged);
    EXPECT_EQ(Listing(), Names());

    ACSChunkRef loop;
    loop.EnsureContainer();
    // A container added as its own child is refused with the same damaged text and leaves nothing
    // on disk.
    loop->AddChild("again", loop);
    EXPECT_EQ(Extract(loop, ""), damaged);
    EXPECT_EQ(Listing(), Names());
    loop.RemoveTag(loop); // breaks the reference cycle

    // Twenty levels pass, and the file lands at the end of twenty "/d" steps.
    EXPECT_EQ(Extract(chain(20), ""), "");
    std::string deep = "target";
    for (int i = 0; i < 20; ++i)
        deep += "/d";
    EXPECT_EQ(Read(deep + "/deep.txt"), BytesOf("x"));
}

} // namespace
