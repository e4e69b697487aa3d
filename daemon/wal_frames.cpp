// Reading the frames of the store's write-ahead log, each checked as SQLite checks it
// (wal_frames.h): its salts, a page number, and its checksum run on from the one before.
#include "daemon/wal_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kMagic = 0x377f0682; // the low bit set: big-endian checksums
constexpr uint32_t kFormatVersion = 3007000;
constexpr size_t kHeaderBytes = 32;
constexpr size_t kFrameHeaderBytes = 24;
constexpr size_t kSaltBytes = 8;

uint32_t BigEndian(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

uint32_t LittleEndian(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[3]) << 24 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[1]) << 8 | bytes[0];
}

struct Checksum {
    uint32_t first = 0;
    uint32_t second = 0;
    bool operator==(const Checksum&) const = default;
};

Checksum StoredChecksum(const uint8_t* bytes) {
    return {BigEndian(bytes), BigEndian(bytes + 4)};
}

// Runs the checksum on over size bytes (a multiple of 8), as pairs of 32-bit words.
Checksum RunOn(Checksum sum, const uint8_t* bytes, size_t size, bool bigEndian) {
    for (size_t at = 0; at + 8 <= size; at += 8) {
        const uint32_t a = bigEndian ? BigEndian(bytes + at) : LittleEndian(bytes + at);
        const uint32_t b = bigEndian ? BigEndian(bytes + at + 4) : LittleEndian(bytes + at + 4);
        sum.first += a + sum.second;
        sum.second += b + sum.first;
    }
    return sum;
}

struct LogHeader {
    bool bigEndian = false;
    uint32_t pageSize = 0;
    uint8_t salts[kSaltBytes] = {};
    Checksum sum;
};

// Why the header is not one SQLite reads; empty when it is.
std::string HeaderFault(const uint8_t* bytes, LogHeader& header) {
    const uint32_t magic = BigEndian(bytes);
    if ((magic & ~1u) != kMagic) return "is not a log's header";
    if (BigEndian(bytes + 4) != kFormatVersion) return "names an unknown format version";
    header.bigEndian = (magic & 1u) != 0;
    header.pageSize = BigEndian(bytes + 8);
    const uint32_t size = header.pageSize;
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0) return "gives no page size";
    std::memcpy(header.salts, bytes + 16, kSaltBytes);
    header.sum = StoredChecksum(bytes + 24);
    if (RunOn({}, bytes, 24, header.bigEndian) != header.sum) return "does not match its checksum";
    return {};
}

bool IsCommit(const uint8_t* frame) {
    return BigEndian(frame + 4) != 0;
}

// The frames after the header, one at a time into one buffer.
class FrameReader {
  public:
    FrameReader(const WalRead& read, const LogHeader& header, uint64_t size)
        : read_(read), header_(header), frame_(kFrameHeaderBytes + header.pageSize),
          count_((size - kHeaderBytes) / frame_.size()) {}

    uint64_t Count() const { return count_; }
    const uint8_t* Frame() const { return frame_.data(); }
    // Reads the frame at index (from 0); false when its bytes cannot be read.
    bool Read(uint64_t index) {
        return read_(kHeaderBytes + index * frame_.size(), frame_.size(), frame_.data());
    }
    // Why the frame read last is not one SQLite keeps after a frame whose checksum is
    // before; empty when it is.
    std::string Fault(Checksum before) const {
        const uint8_t* frame = frame_.data();
        if (std::memcmp(frame + 8, header_.salts, kSaltBytes) != 0) {
            return "does not carry the log's salts";
        }
        if (BigEndian(frame) == 0) return "names no page";
        Checksum sum = RunOn(before, frame, 8, header_.bigEndian);
        sum = RunOn(sum, frame + kFrameHeaderBytes, header_.pageSize, header_.bigEndian);
        if (sum != Stored()) return "does not match its checksum";
        return {};
    }
    Checksum Stored() const { return StoredChecksum(frame_.data() + 16); }

  private:
    const WalRead& read_;
    const LogHeader& header_;
    std::vector<uint8_t> frame_;
    uint64_t count_;
};

// After the bad frame at index bad (the frame read last): the number (from 1) of the first
// whole commit frame of the log's salts that checks against the frame before it, 0 when
// there is none. False when the frames cannot be read.
bool CommittedAfter(FrameReader& frames, uint64_t bad, uint64_t& found) {
    found = 0;
    Checksum before = frames.Stored();
    for (uint64_t index = bad + 1; index < frames.Count(); ++index) {
        if (!frames.Read(index)) return false;
        if (IsCommit(frames.Frame()) && frames.Fault(before).empty()) {
            found = index + 1;
            return true;
        }
        before = frames.Stored();
    }
    return true;
}

// Reads the frames in order while they are valid; at the first bad one, looks for a
// committed change after it.
bool CheckFrames(FrameReader& frames, Checksum running, WalCheck& check) {
    for (uint64_t index = 0; index < frames.Count(); ++index) {
        if (!frames.Read(index)) return false;
        const std::string fault = frames.Fault(running);
        if (fault.empty()) {
            running = frames.Stored();
            if (IsCommit(frames.Frame())) check.kept = index + 1;
            continue;
        }
        uint64_t committed = 0;
        if (!CommittedAfter(frames, index, committed)) return false;
        check.damaged = committed != 0;
        if (check.damaged) {
            check.why = "frame " + std::to_string(index + 1) + " " + fault +
                        ", and a change committed after it follows in frame " +
                        std::to_string(committed);
        }
        return true;
    }
    return true;
}

} // namespace

bool CheckWalFrames(uint64_t size, const WalRead& read, WalCheck& check) {
    check = WalCheck();
    // Shorter than a header, the log holds no frame, and SQLite reads none.
    if (size < kHeaderBytes) return true;
    uint8_t bytes[kHeaderBytes];
    if (!read(0, kHeaderBytes, bytes)) return false;
    LogHeader header;
    const std::string headerFault = HeaderFault(bytes, header);
    if (!headerFault.empty()) {
        // SQLite then reads no frame of the log; a header alone loses nothing.
        check.damaged = size > kHeaderBytes;
        if (check.damaged) check.why = "its header " + headerFault;
        return true;
    }
    FrameReader frames(read, header, size);
    check.frames = frames.Count();
    return CheckFrames(frames, header.sum, check);
}

bool CheckWalFile(const std::filesystem::path& path, WalCheck& check, std::string& error) {
    check = WalCheck();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return true;
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        error = "its log " + path.string() + " cannot be read: " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    std::string failure = "it ended early";
    const auto read = [fd, &failure](uint64_t offset, size_t size, uint8_t* into) {
        while (size > 0) {
            const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) failure = std::strerror(errno);
            if (got <= 0) return false;
            into += got;
            size -= static_cast<size_t>(got);
            offset += static_cast<uint64_t>(got);
        }
        return true;
    };
    const bool checked = CheckWalFrames(static_cast<uint64_t>(status.st_size), read, check);
    ::close(fd);
    if (!checked) error = "its log " + path.string() + " cannot be read: " + failure;
    return checked;
}
