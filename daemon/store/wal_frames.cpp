// Reading the frames of the store's write-ahead log, each checked as SQLite checks it
// (wal_frames.h): its salts, a page number, and its checksum run on from the one before.
#include "daemon/store/wal_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kMagic = 0x377f0682; // the low bit set: big-endian checksums
constexpr uint32_t kFormatVersion = 3007000;
constexpr size_t kHeaderBytes = 32;
constexpr size_t kFrameHeaderBytes = 24;
constexpr size_t kSaltBytes = 8;
// A frame's header up to the end of its salts: as much as a frame cut short must hold to
// tell whose it is.
constexpr size_t kSaltsEnd = 16;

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

// The frames after the header in order, read a chunk of whole frames at a time; whole
// frames inside a hole of the file come as one run of zero frames, unread.
class FrameStream {
  public:
    FrameStream(const WalRead& read, const WalNextData& nextData, size_t frameBytes, uint64_t count)
        : read_(read), nextData_(nextData), frameBytes_(frameBytes), count_(count),
          chunkFrames_(std::max<size_t>(1, kWalChunkBytes / frameBytes)) {}

    // Moves to the next frame, or run of zero frames; false at the end or when the bytes
    // cannot be read (Failed then tells).
    bool Next() {
        index_ += run_;
        run_ = 0;
        if (index_ >= count_) return false;
        if (++inChunk_ >= chunkCount_ && !Fill()) return false;
        if (run_ == 0) run_ = 1;
        return true;
    }
    uint64_t Index() const { return index_; }
    // The frame, when the run is not of zeros.
    const uint8_t* Frame() const { return chunk_.data() + inChunk_ * frameBytes_; }
    bool Zeros() const { return zeros_; }
    bool Failed() const { return failed_; }

  private:
    uint64_t Offset(uint64_t index) const { return kHeaderBytes + index * frameBytes_; }

    // Reads the chunk that starts at the frame at index_, or finds a run of zero frames
    // there (run_); false when the bytes cannot be read.
    bool Fill() {
        inChunk_ = 0;
        chunkCount_ = 0;
        const uint64_t at = Offset(index_);
        const uint64_t data = nextData_ ? std::max(nextData_(at), at) : at;
        run_ = std::min((data - at) / frameBytes_, count_ - index_);
        zeros_ = run_ > 0;
        if (zeros_) return true;
        chunkCount_ = static_cast<size_t>(std::min<uint64_t>(chunkFrames_, count_ - index_));
        chunk_.resize(chunkCount_ * frameBytes_);
        failed_ = !read_(at, chunk_.size(), chunk_.data());
        return !failed_;
    }

    const WalRead& read_;
    const WalNextData& nextData_;
    const size_t frameBytes_;
    const uint64_t count_;
    const size_t chunkFrames_;
    std::vector<uint8_t> chunk_;
    size_t chunkCount_ = 0;
    size_t inChunk_ = 0;
    uint64_t index_ = 0;
    uint64_t run_ = 0;
    bool zeros_ = false;
    bool failed_ = false;
};

// The checksums a frame may run on from: the one stored in the frame before it and, right
// after the first bad frame, also the one that frame's own bytes give; and whether the frame
// before carries the log's salts (frames of an earlier generation run on from each other).
struct Before {
    Checksum first;
    Checksum second;
    bool logSalts = true;
};

// The frames taken in order: the valid frames up to the first bad one, then what follows
// it, and the torn tail. Damage is a bad frame followed by a whole commit frame that runs on
// from the frame before it; a commit frame of the log that is not kept followed by anything
// of the log (Follows); or a frame of the log's salts, whole or cut short, after one of
// other salts.
class FrameCheck {
  public:
    FrameCheck(const LogHeader& header, WalCheck& check)
        : header_(header), check_(check), running_(header.sum),
          zeroFrame_(kFrameHeaderBytes + header.pageSize) {}

    // Takes the frame at index; true once it shows damage (the check is then done).
    bool Take(uint64_t index, const uint8_t* frame) {
        const Before before = BeforeOf(index);
        const bool logSalts = HasLogSalts(frame);
        if (!tornEnded_) CountTorn(OfTheLog(frame, logSalts, before));
        const std::string why = bad_ ? WhyDamaged(index, frame, logSalts, before) : "";
        // Only a frame after a bad one can follow one of other salts.
        if (!logSalts && !otherSalts_) {
            otherSalts_ = true;
            otherIndex_ = index;
        }
        if (!why.empty()) return Damaged(why);
        if (!bad_ && TakeInOrder(index, frame)) return false;
        NoteCommit(index, frame, logSalts, before);
        previous_ = StoredChecksum(frame + 16);
        previousLogSalts_ = logSalts;
        return false;
    }
    // Takes a run of frames of zeros from index: the first as it reads; the others change
    // nothing, since none is of the log or a commit, and each stores the checksum of zeros
    // the first does.
    bool TakeZeros(uint64_t index) { return Take(index, zeroFrame_.data()); }
    // After the last whole frame, at index: a frame cut short of partial bytes, whose first
    // bytes, up to the end of its salts when it has them, are at cut. True when it shows
    // damage.
    bool End(uint64_t index, const uint8_t* cut, size_t partial) {
        const bool saltsShown = partial >= kSaltsEnd;
        const bool logSalts = saltsShown && HasLogSalts(cut);
        if (logSalts && otherSalts_) {
            return Damaged(OtherSaltsBefore(index) + ", cut short, carries them");
        }
        if (partial > 0 && commitBefore_ && (!saltsShown || logSalts || SaltsZero(cut))) {
            return Damaged(GoesOnAfterCommit(index) + ", cut short");
        }
        const bool cutOfTheLog = !tornEnded_ && (!saltsShown || logSalts);
        check_.tornBytes = check_.tornFrames * zeroFrame_.size() + (cutOfTheLog ? partial : 0);
        return false;
    }

  private:
    bool HasLogSalts(const uint8_t* frame) const {
        return std::memcmp(frame + 8, header_.salts, kSaltBytes) == 0;
    }
    static bool SaltsZero(const uint8_t* frame) {
        return std::all_of(frame + 8, frame + kSaltsEnd, [](uint8_t byte) { return byte == 0; });
    }
    bool AllZeros(const uint8_t* frame) const {
        return std::memcmp(frame, zeroFrame_.data(), zeroFrame_.size()) == 0;
    }
    // The checksum the frame's own bytes give, run on from before.
    Checksum Computed(const uint8_t* frame, Checksum before) const {
        const Checksum sum = RunOn(before, frame, 8, header_.bigEndian);
        return RunOn(sum, frame + kFrameHeaderBytes, header_.pageSize, header_.bigEndian);
    }
    // Whether the checksum the frame stores runs on from either of before, its salts and
    // page number aside.
    bool ChecksumRunsOn(const uint8_t* frame, const Before& before) const {
        const Checksum stored = StoredChecksum(frame + 16);
        return Computed(frame, before.first) == stored ||
               (before.second != before.first && Computed(frame, before.second) == stored);
    }
    // Why the frame is not one SQLite keeps after a frame whose checksum is before; null
    // when it is.
    const char* Fault(const uint8_t* frame, Checksum before) const {
        if (!HasLogSalts(frame)) return "does not carry the log's salts";
        if (BigEndian(frame) == 0) return "names no page";
        if (Computed(frame, before) != StoredChecksum(frame + 16)) {
            return "does not match its checksum";
        }
        return nullptr;
    }
    Before BeforeOf(uint64_t index) const {
        if (!bad_) return {running_, running_, true};
        if (index == badIndex_ + 1) return afterBad_;
        return {previous_, previous_, previousLogSalts_};
    }
    // Whether the frame belongs to the log, for the count of its torn tail: it carries the
    // log's salts, or its checksum runs on from the frame before it, which carries them (its
    // own salts changed), or its salts are zeros and it holds something (its header lost).
    // Frames of zeros and those of an earlier generation do not.
    bool OfTheLog(const uint8_t* frame, bool logSalts, const Before& before) const {
        if (logSalts) return true;
        if (SaltsZero(frame)) return !AllZeros(frame);
        return RunsOnFromTheLog(frame, before);
    }
    bool RunsOnFromTheLog(const uint8_t* frame, const Before& before) const {
        return before.logSalts && ChecksumRunsOn(frame, before);
    }
    // Whether the frame, right after a commit frame of the log that is not kept, is of the
    // log: anything but a frame of other salts than the log's (zeros are not such salts)
    // that does not run on from that commit frame, a leftover of an earlier generation.
    bool Follows(const uint8_t* frame) const {
        return HasLogSalts(frame) || SaltsZero(frame) || ChecksumRunsOn(frame, afterCommit_);
    }

    // Why the frame at index, after the first bad one, shows damage; empty when it does not.
    std::string WhyDamaged(uint64_t index, const uint8_t* frame, bool logSalts,
                           const Before& before) const {
        if (IsCommit(frame) && logSalts && BigEndian(frame) != 0 && ChecksumRunsOn(frame, before)) {
            return Named(badIndex_) + " " + badFault_ +
                   ", and a change committed after it follows in " + Named(index);
        }
        if (logSalts && otherSalts_) return OtherSaltsBefore(index) + " after it carries them";
        if (commitBefore_ && Follows(frame)) return GoesOnAfterCommit(index);
        return {};
    }
    static std::string Named(uint64_t index) { return "frame " + std::to_string(index + 1); }
    std::string GoesOnAfterCommit(uint64_t index) const {
        return Named(commitIndex_) + " " + commitFault_ +
               ", and the log goes on after that commit frame, in " + Named(index);
    }
    std::string OtherSaltsBefore(uint64_t index) const {
        return Named(otherIndex_) + " does not carry the log's salts, and " + Named(index);
    }
    bool Damaged(const std::string& why) {
        check_.why = why;
        check_.damaged = true;
        return true;
    }

    // Takes a frame while every frame before it is valid; true when it is valid too.
    bool TakeInOrder(uint64_t index, const uint8_t* frame) {
        const char* fault = Fault(frame, running_);
        if (fault == nullptr) {
            running_ = StoredChecksum(frame + 16);
            if (IsCommit(frame)) {
                check_.kept = index + 1;
                check_.tornFrames = 0;
            }
            return true;
        }
        bad_ = true;
        badIndex_ = index;
        badFault_ = fault;
        afterBad_ = {StoredChecksum(frame + 16), Computed(frame, running_), HasLogSalts(frame)};
        return false;
    }
    // Notes whether the frame, which is not kept, commits a change of the log: a commit frame
    // of the log's salts, or one whose checksum runs on from a frame of the log before it.
    void NoteCommit(uint64_t index, const uint8_t* frame, bool logSalts, const Before& before) {
        commitBefore_ = IsCommit(frame) && (logSalts || RunsOnFromTheLog(frame, before));
        if (!commitBefore_) return;
        commitIndex_ = index;
        commitFault_ = Fault(frame, before.first);
        afterCommit_ = {StoredChecksum(frame + 16), Computed(frame, before.first), true};
    }

    void CountTorn(bool ofTheLog) {
        if (ofTheLog) {
            ++check_.tornFrames;
        } else {
            tornEnded_ = true;
        }
    }

    const LogHeader& header_;
    WalCheck& check_;
    Checksum running_;
    bool bad_ = false;
    uint64_t badIndex_ = 0;
    const char* badFault_ = nullptr;
    // The checksums the frame right after the bad one may run on from: the one the bad
    // frame stores and the one its bytes give.
    Before afterBad_;
    // The checksum stored in the frame before, and whether it carries the log's salts.
    Checksum previous_;
    bool previousLogSalts_ = true;
    // The frame before is a commit frame of the log that is not kept: which, why, and the
    // checksums a frame after it may run on from.
    bool commitBefore_ = false;
    uint64_t commitIndex_ = 0;
    const char* commitFault_ = nullptr;
    Before afterCommit_;
    // The first frame of other salts than the log's, when one came.
    bool otherSalts_ = false;
    uint64_t otherIndex_ = 0;
    bool tornEnded_ = false;
    const std::vector<uint8_t> zeroFrame_;
};

} // namespace

bool CheckWalFrames(uint64_t size, const WalRead& read, WalCheck& check,
                    const WalNextData& nextData) {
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
    const size_t frameBytes = kFrameHeaderBytes + header.pageSize;
    check.frames = (size - kHeaderBytes) / frameBytes;
    FrameStream frames(read, nextData, frameBytes, check.frames);
    FrameCheck taken(header, check);
    while (frames.Next()) {
        const bool damaged = frames.Zeros() ? taken.TakeZeros(frames.Index())
                                            : taken.Take(frames.Index(), frames.Frame());
        if (damaged) return true;
    }
    if (frames.Failed()) return false;
    // Of a frame cut short, its header up to the end of its salts is read.
    const size_t partial = static_cast<size_t>((size - kHeaderBytes) % frameBytes);
    uint8_t cut[kSaltsEnd] = {};
    const size_t shown = std::min(partial, kSaltsEnd);
    if (shown > 0 && !read(size - partial, shown, cut)) return false;
    if (taken.End(check.frames, cut, partial)) return true;
    check.pastKept = size > kHeaderBytes + check.kept * frameBytes;
    return true;
}

namespace {

// The offset of the first data at or after offset in the file (SEEK_DATA); the end when
// only a hole follows, offset itself when the system cannot tell.
uint64_t NextData(int fd, uint64_t offset, uint64_t size) {
    const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0) return static_cast<uint64_t>(data);
    return errno == ENXIO ? size : offset;
}

} // namespace

bool CheckWalFile(const std::filesystem::path& path, WalCheck& check, std::string& error) {
    check = WalCheck();
    // Never waits on a named pipe, never follows a link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return true;
    const std::string cannot = "its log " + path.string() + " cannot be read: ";
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        error = cannot + (errno == ELOOP ? "it is a link" : std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = cannot + "it is not a plain file";
        ::close(fd);
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    std::string failure = "it ended early";
    const auto read = [fd, &failure](uint64_t offset, size_t count, uint8_t* into) {
        while (count > 0) {
            const ssize_t got = ::pread(fd, into, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) failure = std::strerror(errno);
            if (got <= 0) return false;
            into += got;
            count -= static_cast<size_t>(got);
            offset += static_cast<uint64_t>(got);
        }
        return true;
    };
    const auto nextData = [fd, size](uint64_t offset) { return NextData(fd, offset, size); };
    const bool checked = CheckWalFrames(size, read, check, nextData);
    ::close(fd);
    if (!checked) error = "its log " + path.string() + " cannot be read: " + failure;
    return checked;
}
