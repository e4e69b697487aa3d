// The reader of the store's write-ahead log: hand-made logs (their fields and checksums
// written out here from SQLite's documented format) tell a damaged frame that a committed
// change follows, which SQLite would drop unseen, a damaged commit frame that another
// commit follows, or a frame of the log's salts after one of other salts, from a torn tail
// (counted) and from the leftovers of an earlier generation of the log; a hole is passed
// over unread and no byte is read twice; only a plain file is read; and a log SQLite itself
// wrote reads whole, across the chunks the reader takes at a time.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "daemon/store/wal_frames.h"
#include "engine/temp_folder.h"

namespace {

constexpr uint32_t kLittleEndianMagic = 0x377f0682;
constexpr uint32_t kBigEndianMagic = 0x377f0683;
constexpr uint32_t kPageSize = 512;
constexpr size_t kHeaderBytes = 32;
constexpr size_t kFrameBytes = 24 + kPageSize;
// The page size the store itself has.
constexpr uint32_t kStorePageSize = 4096;
constexpr size_t kStoreFrameBytes = 24 + kStorePageSize;

struct Salts {
    uint32_t first;
    uint32_t second;
};
constexpr Salts kSalts = {0x01020304, 0x05060708};
// The salts of an earlier generation of the log.
constexpr Salts kOlderSalts = {0x01020303, 0x7a7b7c7d};

void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift & 0xFF);
}

// The log's header: magic, version 3007000, the page size, checkpoint 0, the salts, and the
// checksum of the 24 bytes before it.
std::string Header(uint32_t magic, uint32_t sum1, uint32_t sum2, uint32_t pageSize = kPageSize) {
    std::string header;
    for (uint32_t field : {magic, 3007000u, pageSize, 0u, kSalts.first, kSalts.second, sum1, sum2})
        PutBigEndian(header, field);
    return header;
}

// A frame: its header (page, size after a commit or 0, salts, checksum) and a page whose
// byte i is fill + i.
std::string Frame(uint32_t page, uint32_t commit, uint8_t fill, uint32_t sum1, uint32_t sum2,
                  uint32_t pageSize = kPageSize) {
    std::string frame;
    for (uint32_t field : {page, commit, kSalts.first, kSalts.second, sum1, sum2})
        PutBigEndian(frame, field);
    for (uint32_t i = 0; i < pageSize; ++i)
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

// A log of the store's 4 KiB pages, of little-endian checksums: frame 1 (the commit of a
// 1-page store), frames 2 and 3 (the commit of 2 pages), then frame 4 (a commit of 2 pages),
// a change of one frame right after one whose commit frame is the frame before.
const std::string kStoreLog = Header(kLittleEndianMagic, 0xd8ea0514, 0x98d8e2be, kStorePageSize) +
                              Frame(1, 1, 0x61, 0xfe1f3e8c, 0x71d27a79, kStorePageSize) +
                              Frame(2, 0, 0x72, 0xcf4a2548, 0xbfc990f7, kStorePageSize) +
                              Frame(1, 2, 0x83, 0xbe938bc0, 0x22581df4, kStorePageSize) +
                              Frame(2, 2, 0x94, 0xaba7ad2c, 0xcca6379c, kStorePageSize);

// Where frame n (from 1) starts.
size_t FrameAt(int n, size_t frameBytes = kFrameBytes) {
    return kHeaderBytes + static_cast<size_t>(n - 1) * frameBytes;
}

std::string Flipped(std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x04);
    return bytes;
}

// The log with the frame that starts at at made one of an earlier generation: its salts,
// and a checksum that runs on in that generation's frames, not in this one's.
std::string WithOlderSalts(std::string log, size_t at) {
    std::string older;
    for (uint32_t field : {kOlderSalts.first, kOlderSalts.second, 0x6b6c6d6eu, 0x1f2e3d4cu})
        PutBigEndian(older, field);
    return log.replace(at + 8, 16, older);
}

// Frames 3 and 4 with other salts: what an earlier generation of the log left after the
// frames of the present one.
std::string WithLeftovers() {
    return WithOlderSalts(WithOlderSalts(kLog, FrameAt(3)), FrameAt(4));
}

// Reads the log's bytes as the check asks for them, counting the bytes read; with holes,
// every run of zeros a whole frame long is a hole the check may pass over unread.
struct LogReader {
    explicit LogReader(const std::string& bytes, bool holes = false) : bytes(bytes) {
        read = [this](uint64_t offset, size_t size, uint8_t* into) {
            if (offset > this->bytes.size() || size > this->bytes.size() - offset) return false;
            std::memcpy(into, this->bytes.data() + offset, size);
            bytesRead += size;
            return true;
        };
        if (!holes) return;
        nextData = [this](uint64_t offset) {
            const size_t data = this->bytes.find_first_not_of('\0', offset);
            return data == std::string::npos ? this->bytes.size() : data;
        };
    }

    const std::string& bytes;
    WalRead read;
    WalNextData nextData;
    uint64_t bytesRead = 0;
};

// The check of the log, read whole and with its runs of zeros passed over, which must agree.
WalCheck Check(const std::string& bytes) {
    LogReader whole(bytes);
    WalCheck check;
    EXPECT_TRUE(CheckWalFrames(bytes.size(), whole.read, check));
    LogReader holes(bytes, true);
    WalCheck skipping;
    EXPECT_TRUE(CheckWalFrames(bytes.size(), holes.read, skipping, holes.nextData));
    EXPECT_EQ(skipping.damaged, check.damaged);
    EXPECT_EQ(skipping.why, check.why);
    EXPECT_EQ(skipping.frames, check.frames);
    EXPECT_EQ(skipping.kept, check.kept);
    EXPECT_EQ(skipping.tornFrames, check.tornFrames);
    EXPECT_EQ(skipping.tornBytes, check.tornBytes);
    // One read of the log at most: a byte is never read twice.
    EXPECT_LE(whole.bytesRead, bytes.size());
    return check;
}

// Frames of zeros after the log's own: what "truncate -s" leaves after a kill.
std::string WithZeroFrames(std::string log, int frames) {
    return log + std::string(static_cast<size_t>(frames) * kFrameBytes, '\0');
}

TEST(WalFrames, ADamagedFrameFollowedByACommittedChangeIsDamage) {
    const struct {
        const char* what;
        std::string log;
        uint64_t frames;
        uint64_t kept;
        const char* damage; // empty: not damaged
        uint64_t tornFrames = 0;
        uint64_t tornBytes = 0;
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
        // A bit of a stored checksum: the frame after it runs on from the checksum the
        // damaged frame's own bytes give.
        {"frame 1's stored checksum", Flipped(kLog, FrameAt(1) + 19), 4, 0,
         "frame 1 does not match its checksum, and a change committed after it follows in "
         "frame 2"},
        {"the stored checksum of the frame before the last commit frame",
         Flipped(kLog, FrameAt(3) + 22), 4, 2,
         "frame 3 does not match its checksum, and a change committed after it follows in "
         "frame 4"},
        {"frame 3's salts", Flipped(kLog, FrameAt(3) + 9), 4, 2,
         "frame 3 does not carry the log's salts, and a change committed after it follows in "
         "frame 4"},
        // The last frame, torn or damaged: nothing committed after it is lost. The torn tail:
        // the frames of the log's salts after the last commit frame and a frame cut short.
        {"a bit of the last frame's page", Flipped(kLog, FrameAt(4) + 24), 4, 2, "", 2, 1072},
        {"the last frame cut short", kLog.substr(0, kLog.size() - 100), 3, 2, "", 1, 972},
        {"the last frame's header alone", kLog.substr(0, FrameAt(4) + 24), 3, 2, "", 1, 560},
        {"the last frame's header cut short", kLog.substr(0, FrameAt(4) + 10), 3, 2, "", 1, 546},
        // Frames of a change with no commit frame after the damaged one.
        {"a bit of frame 3's page, frame 4 cut short",
         Flipped(kLog, FrameAt(3) + 30).substr(0, FrameAt(4) + 100), 3, 2, "", 1, 636},
        // A damaged commit frame of the log's salts with anything of the log after it: that
        // commit was on disk before the next change began, so its change was answered.
        {"a bit of commit frame 2's page, frame 4 cut away",
         Flipped(kLog, FrameAt(2) + 30).substr(0, FrameAt(4)), 3, 0,
         "frame 2 does not match its checksum, and the log goes on after that commit frame, in "
         "frame 3"},
        {"a bit of the last frame's page, then a frame cut short",
         Flipped(kLog, FrameAt(4) + 24) + kFrame1.substr(0, 24), 4, 2,
         "frame 4 does not match its checksum, and the log goes on after that commit frame, in "
         "frame 5, cut short"},
        {"a bit of the last frame's page, then a frame cut short before its salts",
         Flipped(kLog, FrameAt(4) + 24) + kFrame1.substr(0, 10), 4, 2,
         "frame 4 does not match its checksum, and the log goes on after that commit frame, in "
         "frame 5, cut short"},
        {"a bit of the last frame's page, then a frame of zeros",
         WithZeroFrames(Flipped(kLog, FrameAt(4) + 24), 1), 5, 2,
         "frame 4 does not match its checksum, and the log goes on after that commit frame, in "
         "frame 5"},
        {"the last frame's salts changed, then a frame of zeros",
         WithZeroFrames(Flipped(kLog, FrameAt(4) + 9), 1), 5, 2,
         "frame 4 does not carry the log's salts, and the log goes on after that commit frame, in "
         "frame 5"},
        // After it, a frame of an earlier generation is not of the log: the damaged commit
        // frame ends the log, a torn tail.
        {"a bit of the last frame's page, then a frame of an earlier generation",
         Flipped(kLog, FrameAt(4) + 24) + WithOlderSalts(kFrame1, 0), 5, 2, "", 2, 1072},
        {"a bit of the last frame's page, then a frame of an earlier generation cut short",
         Flipped(kLog, FrameAt(4) + 24) + WithOlderSalts(kFrame1, 0).substr(0, 40), 4, 2, "", 2,
         1072},
        // The last commit frame's header zeroed, or a byte of its salts changed: it is no
        // commit frame of the log any more, and nothing follows it; dropped, and counted.
        {"the last frame's header zeroed", std::string(kLog).replace(FrameAt(4), 24, 24, '\0'), 4,
         2, "", 2, 1072},
        {"a byte of the last frame's salts", Flipped(kLog, FrameAt(4) + 9), 4, 2, "", 2, 1072},
        // Within one log SQLite writes no frame of its salts after a frame of other salts:
        // a frame zeroed (a failing disk's block) before a commit frame, which does not run
        // on from it, is damage, and so is any frame of the log's salts after leftovers.
        {"the frame before the last commit frame zeroed",
         kLog.substr(0, FrameAt(3)) + std::string(kFrameBytes, '\0') + kFrame4, 4, 2,
         "frame 3 does not carry the log's salts, and frame 4 after it carries them"},
        {"the header of the frame before the last commit frame zeroed",
         std::string(kLog).replace(FrameAt(3), 24, std::string(24, '\0')), 4, 2,
         "frame 3 does not carry the log's salts, and frame 4 after it carries them"},
        {"a frame of the log's salts after frames of an earlier generation",
         WithLeftovers() + kFrame1, 5, 2,
         "frame 3 does not carry the log's salts, and frame 5 after it carries them"},
        {"a frame of the log's salts after frames of zeros", WithZeroFrames(kLog, 2) + kFrame1, 7,
         4, "frame 5 does not carry the log's salts, and frame 7 after it carries them"},
        {"frames of an earlier generation after the end", WithLeftovers(), 4, 2, ""},
        {"frames of an earlier generation, the last cut short",
         WithLeftovers().substr(0, kLog.size() - 1), 3, 2, ""},
        // A log lengthened after a kill: frames of zeros name no page.
        {"frames of zeros after the end", WithZeroFrames(kLog, 3), 7, 4, ""},
        {"frames of zeros after a torn tail", WithZeroFrames(kLog.substr(0, FrameAt(4)), 2), 5, 2,
         "", 1, 536},
        {"frames of zeros, then a frame of an earlier generation cut short",
         WithZeroFrames(kLog, 2) + WithOlderSalts(kFrame1, 0).substr(0, 40), 6, 4, ""},
        {"frames of zeros, then a frame of the log's salts cut short",
         WithZeroFrames(kLog, 2) + kFrame1.substr(0, 40), 6, 4,
         "frame 5 does not carry the log's salts, and frame 7, cut short, carries them"},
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
        if (check.damaged) continue;
        EXPECT_EQ(check.tornFrames, c.tornFrames);
        EXPECT_EQ(check.tornBytes, c.tornBytes);
    }
}

// The log with a failing disk's block of zeros of size bytes (a 512-byte sector, 1 KiB,
// 4 KiB) where the disk zeroes it: the block, from a multiple of its size, that holds the
// byte at holding, up to the end of the file.
std::string ZeroedBlock(std::string log, size_t holding, size_t size) {
    const size_t at = holding / size * size;
    const size_t count = std::min(size, log.size() - at);
    return log.replace(at, count, count, '\0');
}

// The store's 4 KiB pages make frames of 4,120 bytes, so a block a disk zeroes over a
// frame's header also takes the end of the frame before it. Over the end of a commit frame
// and the header of the frame after it, or over the end of the last commit frame with a
// frame cut short after it, it is damage: that commit was on disk before anything after it
// was written, so its change was answered. Over the end of the last commit frame and nothing
// after it, or over the header of a commit frame (no commit frame any more) after a frame of
// its own change, it is what a power cut in the middle of that change's flush leaves, a torn
// tail. Over the header of a commit frame with a commit frame after it, that one follows a
// frame of other salts.
TEST(WalFrames, ABlockZeroedWhereADiskZeroesItIsDamageOnceTheLogGoesOnAfterACommitFrame) {
    const auto at = [](int n) { return FrameAt(n, kStoreFrameBytes); };
    const std::string cutAfter = kStoreLog + Frame(3, 0, 0xa5, 0, 0, kStorePageSize).substr(0, 24);
    const std::string beforeFrame4 = kStoreLog.substr(0, at(4));
    const std::string leftoverFrame4 = WithOlderSalts(kStoreLog, at(4));
    for (const size_t block : {512, 1024, 4096}) {
        const struct {
            const char* what;
            std::string log;
            uint64_t kept;
            const char* damage; // empty: not damaged
            uint64_t tornFrames = 0;
            uint64_t tornBytes = 0;
        } cases[] = {
            {"the end of commit frame 3 and the last commit frame's header",
             ZeroedBlock(kStoreLog, at(4), block), 1,
             "frame 3 does not match its checksum, and the log goes on after that commit frame, "
             "in frame 4"},
            {"the end of the last commit frame, a frame cut short after it",
             ZeroedBlock(cutAfter, at(5) - 1, block), 3,
             "frame 4 does not match its checksum, and the log goes on after that commit frame, "
             "in frame 5, cut short"},
            {"the end of the last commit frame", ZeroedBlock(kStoreLog, at(5) - 1, block), 3, "", 1,
             kStoreFrameBytes},
            {"the end of frame 2 and the header of commit frame 3, the last commit frame after it",
             ZeroedBlock(kStoreLog, at(3) + 16, block), 1,
             "frame 3 does not carry the log's salts, and frame 4 after it carries them"},
            {"the end of frame 2 and the header of commit frame 3, the last frame",
             ZeroedBlock(beforeFrame4, at(3) + 16, block), 1, "", 2, 2 * kStoreFrameBytes},
            {"the end of frame 2 and the header of commit frame 3, a frame of an earlier "
             "generation after it",
             ZeroedBlock(leftoverFrame4, at(3) + 16, block), 1, "", 2, 2 * kStoreFrameBytes},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", a block of " + std::to_string(block));
            const WalCheck check = Check(c.log);
            EXPECT_EQ(check.damaged, *c.damage != '\0');
            EXPECT_EQ(check.why, c.damage);
            EXPECT_EQ(check.frames, (c.log.size() - kHeaderBytes) / kStoreFrameBytes);
            EXPECT_EQ(check.kept, c.kept);
            if (check.damaged) continue;
            EXPECT_EQ(check.tornFrames, c.tornFrames);
            EXPECT_EQ(check.tornBytes, c.tornBytes);
        }
    }
}

// Has SQLite make t.db in folder in log mode, its own checkpoints off, and run the statements
// on it; the connection closes without folding the log, as a kill leaves it.
void LogWithSQLite(TempFolder& folder, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder.Path("t.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    std::vector<std::string> all = {"PRAGMA journal_mode = WAL", "PRAGMA wal_autocheckpoint = 0"};
    all.insert(all.end(), statements.begin(), statements.end());
    for (const std::string& sql : all)
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
}

// A log SQLite wrote: a table made in frames 1 and 2, then a row a change, each change of
// one frame, its commit, and a change of three frames, cut as a kill cuts it. With the
// store's 4 KiB pages, frame 63's header ends a 512-byte sector: a sector zeroed over its
// checksum leaves its page number, commit word and salts, and whatever the log holds after
// that commit frame (a frame of the change after it, or the first bytes of one) makes it
// damage. The last commit frame with its header zeroed, or with a byte of its salts changed,
// is no commit frame of the log any more: nothing follows it, and it is dropped as a torn
// tail, counted.
TEST(WalFrames, ASectorZeroedOverTheChecksumOfACommitFrameOfALogSQLiteWrote) {
    TempFolder folder;
    std::vector<std::string> statements = {"CREATE TABLE t(x)"};
    statements.insert(statements.end(), 61, "INSERT INTO t VALUES(1)");
    statements.push_back("INSERT INTO t VALUES(zeroblob(5000))");
    ASSERT_NO_FATAL_FAILURE(LogWithSQLite(folder, statements));
    const std::string log = folder.ReadFile("t.db-wal");
    const auto at = [](int n) { return FrameAt(n, kStoreFrameBytes); };
    ASSERT_EQ(log.size(), at(67));
    for (int n = 2; n <= 63; ++n)
        ASSERT_NE(log.compare(at(n) + 4, 4, std::string(4, '\0')), 0) << "frame " << n;
    ASSERT_EQ(log.compare(at(64) + 4, 4, std::string(4, '\0')), 0);

    const size_t sector = at(63) + 16;
    ASSERT_EQ(sector % 512, 0u);
    const std::string withFrame64 = log.substr(0, at(65));
    const std::string withCutFrame64 = log.substr(0, at(64) + 24);
    const std::string to63 = log.substr(0, at(64));
    const std::string goesOn = "frame 63 does not match its checksum, and the log goes on after "
                               "that commit frame, in frame 64";
    const struct {
        const char* what;
        std::string log;
        uint64_t kept;
        std::string damage; // empty: not damaged
        uint64_t tornFrames = 0;
        uint64_t tornBytes = 0;
    } cases[] = {
        {"a change cut after its first frame", withFrame64, 63, "", 1, kStoreFrameBytes},
        {"the sector over frame 63's checksum, a frame after it",
         ZeroedBlock(withFrame64, sector, 512), 62, goesOn},
        {"a change cut in its first frame's header", withCutFrame64, 63, "", 0, 24},
        {"the sector over frame 63's checksum, a frame cut short after it",
         ZeroedBlock(withCutFrame64, sector, 512), 62, goesOn + ", cut short"},
        {"the last commit frame's header zeroed", std::string(to63).replace(at(63), 24, 24, '\0'),
         62, "", 1, kStoreFrameBytes},
        {"a byte of the last commit frame's salts", Flipped(to63, at(63) + 12), 62, "", 1,
         kStoreFrameBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WalCheck check = Check(c.log);
        EXPECT_EQ(check.why, c.damage);
        EXPECT_EQ(check.kept, c.kept);
        if (check.damaged) continue;
        EXPECT_EQ(check.tornFrames, c.tornFrames);
        EXPECT_EQ(check.tornBytes, c.tornBytes);
    }
}

// A log SQLite started again after a checkpoint, over the frames of the generation before:
// those frames run on from each other and hold commit frames, but none is of the log. Its
// one change, its commit frame damaged, is a torn tail: the leftovers after it do not follow
// it, and are not counted.
TEST(WalFrames, TheFramesOfAnEarlierGenerationAreNeverOfTheLog) {
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(
        LogWithSQLite(folder, {"CREATE TABLE t(x)", "INSERT INTO t VALUES(zeroblob(5000))",
                               "INSERT INTO t VALUES(zeroblob(5000))", "PRAGMA wal_checkpoint",
                               "INSERT INTO t VALUES(1)"}));
    const std::string log = folder.ReadFile("t.db-wal");
    const auto at = [](int n) { return FrameAt(n, kStoreFrameBytes); };
    ASSERT_GE(log.size(), at(6));
    ASSERT_NE(log.compare(at(1) + 4, 4, std::string(4, '\0')), 0) << "one change of one frame";
    ASSERT_NE(log.compare(at(2) + 8, 8, log, 16, 8), 0) << "the earlier generation after it";

    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "its commit frame damaged" : "whole");
        const WalCheck check = Check(damaged ? Flipped(log, at(2) - 1) : log);
        EXPECT_FALSE(check.damaged) << check.why;
        EXPECT_EQ(check.kept, damaged ? 0u : 1u);
        EXPECT_EQ(check.tornFrames, damaged ? 1u : 0u);
        EXPECT_TRUE(check.pastKept);
    }
}

// Whether anything lies after the frames SQLite keeps, which the start empties.
TEST(WalFrames, WhatLiesAfterTheKeptFramesIsTold) {
    const struct {
        const char* what;
        std::string log;
        bool pastKept;
    } cases[] = {
        {"whole", kLog, false},
        {"a header alone", kHeader, false},
        {"a torn tail", kLog.substr(0, FrameAt(4)), true},
        {"the last frame cut short", kLog.substr(0, kLog.size() - 1), true},
        {"frames of an earlier generation", WithLeftovers(), true},
        {"frames of zeros", WithZeroFrames(kLog, 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WalCheck check = Check(c.log);
        EXPECT_FALSE(check.damaged) << check.why;
        EXPECT_EQ(check.pastKept, c.pastKept);
    }
}

// A log of 4 GiB whose frames after the first four are a hole (a log lengthened by truncate
// after a kill): the hole is passed over unread, and what is read is read once.
TEST(WalFrames, AHoleAfterTheFramesIsPassedOverUnread) {
    const uint64_t size = uint64_t{4} << 30;
    uint64_t bytesRead = 0;
    uint64_t lastEnd = 0;
    bool inOrder = true;
    const WalRead read = [&](uint64_t offset, size_t count, uint8_t* into) {
        inOrder = inOrder && offset >= lastEnd;
        lastEnd = offset + count;
        bytesRead += count;
        for (size_t i = 0; i < count; ++i)
            into[i] = offset + i < kLog.size() ? static_cast<uint8_t>(kLog[offset + i]) : 0;
        return offset + count <= size;
    };
    const WalNextData nextData = [&](uint64_t offset) {
        return offset < kLog.size() ? offset : size;
    };
    WalCheck check;
    ASSERT_TRUE(CheckWalFrames(size, read, check, nextData));
    EXPECT_FALSE(check.damaged) << check.why;
    EXPECT_EQ(check.frames, (size - kHeaderBytes) / kFrameBytes);
    EXPECT_EQ(check.kept, 4u);
    EXPECT_EQ(check.tornFrames, 0u);
    EXPECT_TRUE(inOrder);
    // The header, then the chunk of whole frames read from the first frame on, which ends
    // within a megabyte (and the hole's first frames it takes in).
    EXPECT_LE(bytesRead, kHeaderBytes + (uint64_t{1} << 20));

    // The same through the file: a log file lengthened by truncate.
    TempFolder folder;
    folder.WriteFile("t.db-wal", kLog);
    ASSERT_EQ(truncate(folder.Path("t.db-wal").c_str(), static_cast<off_t>(size)), 0);
    std::string error;
    ASSERT_TRUE(CheckWalFile(folder.Path("t.db-wal"), check, error)) << error;
    EXPECT_FALSE(check.damaged) << check.why;
    EXPECT_EQ(check.kept, 4u);
    EXPECT_EQ(check.frames, (size - kHeaderBytes) / kFrameBytes);
}

// Only a plain file is read as the log: a named pipe would hang the reading, and a link
// may lead anywhere.
TEST(WalFrames, ALogThatIsNotAPlainFileIsRefusedUnread) {
    TempFolder folder;
    folder.WriteFile("elsewhere", kLog);
    ASSERT_EQ(mkfifo(folder.Path("pipe.db-wal").c_str(), 0600), 0);
    ASSERT_EQ(symlink(folder.Path("elsewhere").c_str(), folder.Path("link.db-wal").c_str()), 0);
    for (const char* name : {"pipe.db-wal", "link.db-wal"}) {
        SCOPED_TRACE(name);
        WalCheck check;
        std::string error;
        EXPECT_FALSE(CheckWalFile(folder.Path(name), check, error));
        EXPECT_EQ(error, "its log " + folder.Path(name) + " cannot be read: " +
                             (name[0] == 'p' ? "it is not a plain file" : "it is a link"));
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

// A log SQLite wrote: three changes, each committed, the second over more pages than the
// reader takes at a time, read whole; one changed bit in its first frame, or in a frame the
// reader reaches in a later chunk, is damage.
TEST(WalFrames, ALogSQLiteWroteReadsWhole) {
    TempFolder folder;
    const std::string path = folder.Path("t.db");
    ASSERT_NO_FATAL_FAILURE(
        LogWithSQLite(folder, {"CREATE TABLE t(x)", "INSERT INTO t VALUES(randomblob(2000000))",
                               "INSERT INTO t VALUES(2)"}));

    WalCheck check;
    std::string error;
    ASSERT_TRUE(CheckWalFile(path + "-wal", check, error)) << error;
    EXPECT_FALSE(check.damaged) << check.why;
    EXPECT_GE(check.frames, 400u);
    EXPECT_EQ(check.kept, check.frames);
    EXPECT_EQ(check.tornFrames, 0u);

    const std::string log = folder.ReadFile("t.db-wal");
    const size_t frameBytes = 24 + 4096;
    for (const size_t frame : {1, 300}) {
        SCOPED_TRACE(frame);
        std::string damaged = log;
        damaged[kHeaderBytes + (frame - 1) * frameBytes + 24 + 40] ^= 0x01;
        folder.WriteFile("t.db-wal", damaged);
        ASSERT_TRUE(CheckWalFile(path + "-wal", check, error)) << error;
        EXPECT_TRUE(check.damaged);
        const std::string start = "frame " + std::to_string(frame) +
                                  " does not match its checksum, and a change committed after "
                                  "it follows in frame ";
        EXPECT_EQ(check.why.substr(0, start.size()), start);
    }

    ASSERT_TRUE(CheckWalFile(folder.Path("none.db-wal"), check, error)) << error;
    EXPECT_FALSE(check.damaged);
    EXPECT_EQ(check.frames, 0u);
}

} // namespace
