// The frames of the write-ahead log SQLite keeps beside the table store ("kavtable.db-wal"),
// read before SQLite opens the store. SQLite takes a frame that fails its checksum for the
// end of the log and drops it with every frame after it, so one changed byte in an early
// frame would silently take back changes that were answered. This reader tells that apart
// from what a kill leaves: a torn last frame, or frames of a change that has no commit
// frame yet, are a torn tail, dropped as SQLite drops them; frames of other salts after the
// end are the leftovers of an earlier generation of the log. A bad frame followed by a
// whole commit frame of the log's own salts, which checks against the frame before it, is
// damage: a change committed after it would be lost.
//
// The format is SQLite's documented one: a 32-byte header (magic 0x377f0682 or 0x377f0683,
// which gives the checksums' byte order, the format version, the page size, the checkpoint
// sequence, two salts and the header's checksum), then frames of a 24-byte header (page
// number, the database's size in pages after a commit or 0, the salts, the checksum) and a
// page. Every other field is big-endian. The checksums run on from the header's over each
// frame header's first 8 bytes and its page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// Reads size bytes at offset into into; false when they cannot be read.
using WalRead = std::function<bool(uint64_t offset, size_t size, uint8_t* into)>;

struct WalCheck {
    bool damaged = false;
    // When damaged: what is wrong and what follows it ("frame 1 does not match its
    // checksum, and a change committed after it follows in frame 3").
    std::string why;
    // The whole frames in the file, and those SQLite keeps: the valid frames up to the last
    // commit frame among them.
    uint64_t frames = 0;
    uint64_t kept = 0;
};

// Checks a log of size bytes read through read; false when its bytes cannot be read.
bool CheckWalFrames(uint64_t size, const WalRead& read, WalCheck& check);
// The same for the log file at path; a missing file is an empty log. False with the cause
// when it cannot be read.
bool CheckWalFile(const std::filesystem::path& path, WalCheck& check, std::string& error);
