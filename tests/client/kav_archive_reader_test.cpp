// The 'karc' archive's header and entry walk, on archives written byte by byte: the header
// the save job writes, then the checks that make a damaged file unreadable (magic, version,
// end offset, tag, next-entry offsets that do not move forward or leave the archive, a
// missing terminator) and the build test that chooses the install options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/host/kav_archive.h"
#include "client/host/kav_archive_reader.h"
#include "foundation/soup/binary_file.h"
#include "foundation/streams/buffer_stream.h"
#include "karc_test_support.h"

namespace {

using karc_test::Bytes;
using karc_test::ConfigOf;
using karc_test::Entry;

// Each pair gives the content id of the KUID <kuid:12:content> and the shift added to that entry's
// next-entry offset. Each entry's soup is a config naming its own KUID, so a walk marks a mismatch
// only when the reader hands the callback other bytes. lastShift is added on top of the last
// entry's own shift.
Bytes Archive(int32_t version, float build, int32_t tag,
              std::initializer_list<std::pair<int32_t, int32_t>> kuids, int32_t lastShift = 0,
              bool terminator = true) {
    std::vector<Entry> entries;
    for (const auto& [content, shift] : kuids) {
        const KUID kuid(12, content, 0);
        entries.push_back({kuid, ConfigOf(kuid), shift});
    }
    // The guard keeps back() off an empty list, which the entry-less version-2 archive further
    // down relies on.
    if (!entries.empty()) entries.back().nextShift += lastShift;
    return karc_test::Archive(version, build, tag, entries, terminator);
}

// One ReadKAVArchive call's outcome: the result, the header as far as it was read, and each entry
// handed to the callback, in order, as its KUID tag, with " mismatch" appended when its soup names
// another KUID.
struct Walk {
    KAVArchiveRead read;
    KAVArchiveHeader header;
    std::vector<std::string> visited;
};

// The bytes are written into a fresh stream and rewound so the reader starts at the magic; tag is
// the value the reader must find after the end offset.
Walk Read(const Bytes& bytes, int32_t tag) {
    BufferStream stream;
    stream.Stream().WriteBytes(bytes.data(), bytes.size());
    stream.Stream().Rewind();
    Walk walk;
    walk.read =
        ReadKAVArchive(stream.Stream(), tag, walk.header, [&](const KUID& kuid, TStream& entry) {
            ACSChunkRef soup;
            TDBBinaryFile::ReadSoup(soup, entry);
            const KUID inside = soup.GetNamedTagAsKUID("kuid", KUID::Null());
            walk.visited.push_back(std::string(kuid.ToTag().View()) +
                                   (inside == kuid ? "" : " mismatch"));
        });
    return walk;
}

// The 12 returned is where the end-offset placeholder starts (4 magic + 4 version + 4 build
// bytes), the spot patched once the archive's size is known.
TEST(KAVArchiveTest, TheHeaderIsMagicVersionBuildPlaceholderAndTag) {
    BufferStream stream;
    EXPECT_EQ(KAVArchive::WriteHeader(stream.Stream(), 0x12345678), 12);
    const uint8_t* data = stream.Buffer().GetData();
    EXPECT_EQ(Bytes(data, data + stream.Stream().Tell()),
              (Bytes{0x63, 0x72, 0x61, 0x6B, // "crak"
                     0x01, 0x00, 0x00, 0x00, // version 1
                     0x33, 0x33, 0x53, 0x40, // 3.3f
                     0xEB, 0xCE, 0xED, 0xFE, // end offset, patched later
                     0x78, 0x56, 0x34, 0x12}));
}

// Only a version-1 archive whose build float is exactly 3.3 sets thisBuild; version 0 has no build
// field, and build 3.4 is still walked but clears it.
TEST(KAVArchiveTest, BothVersionsAreWalkedToTheTerminator) {
    const Walk current = Read(Archive(1, 3.3f, 5, {{1, 0}, {2, 0}}), 5);
    EXPECT_EQ(current.read, KAVArchiveRead::kComplete);
    EXPECT_TRUE(current.header.thisBuild);
    EXPECT_EQ(current.visited, (std::vector<std::string>{"<kuid:12:1>", "<kuid:12:2>"}));

    const Walk older = Read(Archive(0, 0.0f, 5, {{1, 0}}), 5);
    EXPECT_EQ(older.read, KAVArchiveRead::kComplete);
    EXPECT_FALSE(older.header.thisBuild);
    EXPECT_EQ(older.visited, std::vector<std::string>{"<kuid:12:1>"});

    EXPECT_FALSE(Read(Archive(1, 3.4f, 5, {{1, 0}}), 5).header.thisBuild);
}

// visited shows how far each walk got: a bad next offset is refused before its own entry reaches
// the callback, so {2, 9} visits entry 1 only, and a missing terminator stops after the last real
// entry.
TEST(KAVArchiveTest, DamagedArchivesAreRefusedWithoutWalkingPastTheDamage) {
    const Bytes good = Archive(1, 3.3f, 5, {{1, 0}, {2, 0}});
    Bytes longer = good;
    // One byte past the terminator leaves the stored end offset one short of the file size.
    longer.push_back(0);
    Bytes wrongMagic = good;
    wrongMagic[0] = 0x64;
    struct Case {
        const char* what;
        Bytes bytes;
        KAVArchiveRead read;
        size_t visited;
    };
    const Case cases[] = {
        {"end offset one byte short of the size", longer, KAVArchiveRead::kUnreadable, 0},
        {"wrong magic", wrongMagic, KAVArchiveRead::kUnreadable, 0},
        {"next offset before the entry", Archive(1, 3.3f, 5, {{1, -1000}}),
         KAVArchiveRead::kUnreadable, 0},
        {"next offset past the end", Archive(1, 3.3f, 5, {{1, 0}, {2, 9}}),
         KAVArchiveRead::kUnreadable, 1},
        {"no terminator", Archive(1, 3.3f, 5, {{1, 0}}, 0, false), KAVArchiveRead::kUnreadable, 1},
        {"version 2", Archive(2, 0.0f, 5, {{1, 0}}), KAVArchiveRead::kVersion, 0},
    };
    for (const Case& c : cases) {
        const Walk walk = Read(c.bytes, 5);
        EXPECT_EQ(walk.read, c.read) << c.what;
        EXPECT_EQ(walk.visited.size(), c.visited) << c.what;
    }
    // The same bytes read with tag 6 against the written 5 are refused.
    EXPECT_EQ(Read(good, 6).read, KAVArchiveRead::kUnreadable); // another job's tag
    // An unsupported version is still reported in the header, even with no entries.
    EXPECT_EQ(Read(Archive(2, 0.0f, 5, {}), 5).header.version, 2);
    // Magic plus one byte of the version: the version cannot be read, and -1 is what the header
    // then reports.
    EXPECT_EQ(Read(Bytes{0x63, 0x72, 0x61, 0x6B, 0x01}, 5).header.version, -1);
}

// Every prefix of a valid archive is refused, and none is taken for complete.
TEST(KAVArchiveTest, EveryPrefixIsRefused) {
    const Bytes good = Archive(1, 3.3f, 5, {{1, 0}, {2, 0}});
    // Sizes run from 0 up to one byte short of the whole archive, so every cut point, inside the
    // header, an entry or the terminator, is tried.
    for (size_t size = 0; size < good.size(); ++size) {
        const Walk walk =
            Read(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)), 5);
        EXPECT_NE(walk.read, KAVArchiveRead::kComplete) << size;
    }
}

} // namespace
