// The frames of the write-ahead log SQLite keeps beside the table store ("kavtable.db-wal"),
// read before SQLite opens the store. SQLite takes a frame that fails its checksum for the
// end of the log and drops it with every frame after it, so one changed byte in an early
// frame would silently take back changes that were answered. This reader tells that apart
// from what a kill leaves by the log's order: the daemon flushes a change's frames before it
// answers, so every byte after a commit frame was written after that change was answered
// (the daemon writes a change's frames only at its commit, and a start empties a log that
// holds anything after the frames SQLite keeps, so no frame of an earlier write lies after
// one it writes), and only what follows the last commit frame SQLite keeps can be a torn write (a
// torn last frame, the frames of a change that has no commit frame yet, a damaged commit frame that
// ends the file). Frames of other salts after the end are the leftovers of an earlier
// generation: SQLite's checkpoints start the log again from its header without shortening
// the file. Damage, which stops the start:
// - a bad frame followed by a whole commit frame of the log's salts that checks against the
//   frame before it: a change committed after it would be lost. The frame right after the
//   bad one may run on from either checksum of the bad frame, the one it stores or the one
//   its bytes give, since either may be the damaged part;
// - a commit frame of the log (its commit word not 0, the log's salts or a checksum that
//   runs on) that is not kept, followed by anything of the log: a whole frame or a frame cut
//   short, unless it carries other salts than the log's and does not run on from that
//   commit frame (a leftover; salts of zeros are no salts). That commit was on disk before
//   the next change began (a failing disk's block of zeros over a commit frame's checksum,
//   or over its end and the next frame's header, shows so);
// - a frame of the log's salts, whole or cut short, after one of other salts: SQLite writes a
//   log's frames in order from its header on, so within one log nothing of its own salts
//   follows a leftover (a block of frames zeroed by a failing disk shows so).
//
// The format is SQLite's documented one: a 32-byte header (magic 0x377f0682 or 0x377f0683,
// which gives the checksums' byte order, the format version, the page size, the checkpoint
// sequence, two salts and the header's checksum), then frames of a 24-byte header (page
// number, the database's size in pages after a commit or 0, the salts, the checksum) and a
// page. Every other field is big-endian. The checksums run on from the header's over each
// frame header's first 8 bytes and its page.
//
// The log is read once, in order, a megabyte of whole frames at a time; whole frames inside
// a hole of the file (a log lengthened by truncate reads as zeros there) are passed over
// unread: a frame of zeros names no page, so it is never one SQLite keeps nor a commit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// The log is read a chunk of whole frames at a time, up to this many bytes, one frame at
// least.
inline constexpr size_t kWalChunkBytes = size_t{1} << 20;

// Reads size bytes at offset into into; false when they cannot be read.
using WalRead = std::function<bool(uint64_t offset, size_t size, uint8_t* into)>;
// The first offset at or after offset that may hold a byte other than zero (the end of the
// hole offset is in); offset itself when that is not known.
using WalNextData = std::function<uint64_t(uint64_t offset)>;

struct WalCheck {
    bool damaged = false;
    // When damaged: what is wrong and what follows it ("frame 1 does not match its
    // checksum, and a change committed after it follows in frame 3").
    std::string why;
    // The whole frames in the file, and those SQLite keeps: the valid frames up to the last
    // commit frame among them.
    uint64_t frames = 0;
    uint64_t kept = 0;
    // The torn tail SQLite drops: the frames of the log after the last kept one, up to the
    // first that is not of the log (a frame of zeros, or of other salts that does not run on
    // from the frame before it: a frame of the log's salts, or one whose salts changed, or
    // whose header is zeros over a page that holds something, is of the log), and their
    // bytes with those of a frame cut short at the end when no such frame came before it and
    // it does not show other salts than the log's.
    uint64_t tornFrames = 0;
    uint64_t tornBytes = 0;
    // Whether the file holds anything after the frames SQLite keeps (a torn tail, frames of
    // an earlier generation, zeros): SQLite writes its next frames over them and leaves the
    // rest after those, frames of the log's salts among them.
    bool pastKept = false;
};

// Checks a log of size bytes read through read; false when its bytes cannot be read.
bool CheckWalFrames(uint64_t size, const WalRead& read, WalCheck& check,
                    const WalNextData& nextData = WalNextData());
// The same for the log file at path, which must be a plain file (a link, a named pipe or
// anything else is refused unread); a missing file is an empty log. False with the cause
// when it cannot be read.
bool CheckWalFile(const std::filesystem::path& path, WalCheck& check, std::string& error);
