// The reader of the store's write-ahead log: hand-made logs (their fields and checksums
// written out here from SQLite's documented format) tell a damaged frame that a committed
// change follows, which SQLite would drop unseen, from a torn tail and from the leftovers of
// an earlier generation of the log; and a log SQLite itself wrote reads whole.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <filesystem>

#include "daemon/wal_frames.h"
#include "engine/temp_folder.h"

namespace {

constexpr uint32_t kLittleEndianMagic = 0x377f0682;
constexpr uint32_t kBigEndianMagic = 0x377f0683;
constexpr uint32_t kPageSize = 512;
constexpr size_t kHeaderBytes = 32;
constexpr size_t kFrameBytes = 24 + kPageSize;

struct Salts {
    uint32_t first;
    uint32_t second;
};
constexpr Salts kSalts = {0x01020304, 0x05060708};

void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift & 0xFF);
}

// The log's header: magic, version 3007000, page size 512, checkpoint 0, the salts, and the
// checksum of the 24 bytes before it.
std::string Header(uint32_t magic, uint32_t sum1, uint32_t sum2) {
    std::string header;
    for (uint32_t field : {magic, 3007000u, kPageSize, 0u, kSalts.first, kSalts.second, sum1, sum2})
        PutBigEndian(header, field);
    return header;
}

// A frame: its header (page, size after a commit or 0, salts, checksum) and a page whose
// byte i is fill + i.
std::string Frame(uint32_t page, uint32_t commit, uint8_t fill, uint32_t sum1, uint32_t sum2,
                  Salts salts = kSalts) {
    std::string frame;
    for (uint32_t field : {page, commit, salts.first, salts.second, sum1, sum2})
        PutBigEndian(frame, field);
    for (uint32_t i = 0; i < kPageSize; ++i)
        frame += static_cast<char>((fill + i) & 0xFF);
    return frame;
}

// Two changes of little-endian checksums: frames 1 and 2 (the commit of a 2-page store),
// then frames 3 and 4 (the commit of 3 pages). Each checksum runs on from the one before.
const std::string kHeader = Header(kLittleEndianMagic, 0xd8ce0514, 0x98aee2be);
const std::string kFrame1 = Frame(1, 0, 0x11, 0x2a747623, 0x0326cedc);
const std::string kFrame2 = Frame(2, 2, 0x22, 0x4a5536e4, 0x33bdebb9);
const std::string kFrame3 = Frame(3, 0, 0x33, 0xb0c4bf62, 0x57f7cdeb);
const std::string kFrame4 = Frame(1, 3, 0x44, 0x67c21c2d, 0x4dd633e5);
const std::string kLog = kHeader + kFrame1 + kFrame2 + kFrame3 + kFrame4;

// Where frame n (from 1) starts.
size_t FrameAt(int n) {
    return kHeaderBytes + static_cast<size_t>(n - 1) * kFrameBytes;
}

std::string Flipped(std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x04);
    return bytes;
}

// Frames 3 and 4 with other salts: what an earlier generation of the log left after the
// frames of the present one.
std::string WithLeftovers() {
    std::string log = kLog;
    const Salts older = {0x01020303, 0x7a7b7c7d};
    for (int n : {3, 4}) {
        std::string salts;
        PutBigEndian(salts, older.first);
        PutBigEndian(salts, older.second);
        log.replace(FrameAt(n) + 8, 8, salts);
    }
    return log;
}

WalCheck Check(const std::string& bytes) {
    const WalRead read = [&bytes](uint64_t offset, size_t size, uint8_t* into) {
        if (offset > bytes.size() || size > bytes.size() - offset) return false;
        std::memcpy(into, bytes.data() + offset, size);
        return true;
    };
    WalCheck check;
    EXPECT_TRUE(CheckWalFrames(bytes.size(), read, check));
    return check;
}

TEST(WalFrames, ADamagedFrameFollowedByACommittedChangeIsDamage) {
    const struct {
        const char* what;
        std::string log;
        uint64_t frames;
        uint64_t kept;
        const char* damage; // empty: not damaged
    } cases[] = {
        {"whole", kLog, 4, 4, ""},
        {"a bit of frame 1's page", Flipped(kLog, FrameAt(1) + 24 + 100), 4, 0,
         "frame 1 does not match its checksum, and a change committed after it follows in "
         "frame 2"},
        {"a bit of frame 3's page", Flipped(kLog, FrameAt(3) + 24 + 511), 4, 2,
         "frame 3 does not match its checksum, and a change committed after it follows in "
         "frame 4"},
        {"frame 1's page number", Flipped(kLog, FrameAt(1) + 3), 4, 0,
         "frame 1 does not match its checksum, and a change committed after it follows in "
         "frame 2"},
        {"frame 1's stored checksum", Flipped(kLog, FrameAt(1) + 19), 4, 0,
         "frame 1 does not match its checksum, and a change committed after it follows in "
         "frame 4"},
        {"frame 3's salts", Flipped(kLog, FrameAt(3) + 9), 4, 2,
         "frame 3 does not carry the log's salts, and a change committed after it follows in "
         "frame 4"},
        // The last frame, torn or damaged: nothing committed after it is lost.
        {"a bit of the last frame's page", Flipped(kLog, FrameAt(4) + 24), 4, 2, ""},
        {"the last frame cut short", kLog.substr(0, kLog.size() - 100), 3, 2, ""},
        {"the last frame's header alone", kLog.substr(0, FrameAt(4) + 24), 3, 2, ""},
        // Frames of a change with no commit frame after the damaged one.
        {"a bit of frame 2, frame 4 cut away", Flipped(kLog, FrameAt(2) + 30).substr(0, FrameAt(4)),
         3, 0, ""},
        {"frames of an earlier generation after the end", WithLeftovers(), 4, 2, ""},
        {"a bit of the header, with frames", Flipped(kLog, 17), 0, 0,
         "its header does not match its checksum"},
        {"another magic number, with frames", Flipped(kLog, 3), 0, 0,
         "its header is not a log's header"},
        {"a bit of a header alone", Flipped(kHeader, 17), 0, 0, ""},
        {"shorter than a header", kHeader.substr(0, 31), 0, 0, ""},
        {"empty", "", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WalCheck check = Check(c.log);
        EXPECT_EQ(check.damaged, *c.damage != '\0');
        EXPECT_EQ(check.why, c.damage);
        EXPECT_EQ(check.frames, c.frames);
        EXPECT_EQ(check.kept, c.kept);
    }
}

// The checksums of a log whose magic number is 0x377f0683 read as big-endian words.
TEST(WalFrames, BigEndianChecksums) {
    const std::string log =
        Header(kBigEndianMagic, 0x1706cddb, 0xc2e5ae9c) + Frame(1, 1, 0x55, 0x2e1042b1, 0x401a410e);
    const WalCheck check = Check(log);
    EXPECT_FALSE(check.damaged) << check.why;
    EXPECT_EQ(check.kept, 1u);
    // Read as little-endian words, the same bytes do not check.
    EXPECT_EQ(Check(Header(kLittleEndianMagic, 0x1706cddb, 0xc2e5ae9c)).why, "");
    EXPECT_TRUE(Check(Header(kLittleEndianMagic, 0x1706cddb, 0xc2e5ae9c) +
                      Frame(1, 1, 0x55, 0x2e1042b1, 0x401a410e))
                    .damaged);
}

// A log SQLite wrote: three changes, each committed, read whole; one changed bit in its
// first frame is damage.
TEST(WalFrames, ALogSQLiteWroteReadsWhole) {
    TempFolder folder;
    const std::string path = folder.Path("t.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    for (const char* sql : {"PRAGMA journal_mode = WAL", "CREATE TABLE t(x)",
                            "INSERT INTO t VALUES(randomblob(3000))", "INSERT INTO t VALUES(2)"})
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);

    WalCheck check;
    std::string error;
    ASSERT_TRUE(CheckWalFile(path + "-wal", check, error)) << error;
    EXPECT_FALSE(check.damaged) << check.why;
    EXPECT_GE(check.frames, 3u);
    EXPECT_EQ(check.kept, check.frames);

    std::string log = folder.ReadFile("t.db-wal");
    log[kHeaderBytes + 24 + 40] ^= 0x01;
    folder.WriteFile("t.db-wal", log);
    ASSERT_TRUE(CheckWalFile(path + "-wal", check, error)) << error;
    EXPECT_TRUE(check.damaged);
    EXPECT_EQ(check.why.substr(0, 35), "frame 1 does not match its checksum");

    ASSERT_TRUE(CheckWalFile(folder.Path("none.db-wal"), check, error)) << error;
    EXPECT_FALSE(check.damaged);
    EXPECT_EQ(check.frames, 0u);
}

} // namespace
