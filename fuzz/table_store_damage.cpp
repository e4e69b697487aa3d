// The start given a damaged table store and the file a killed program left beside it (its
// log, or a rollback journal): the input's bytes are applied over one of the seed stores
// (table_damage_seeds.h), and the start must then open the store whole, run the folder
// changes it holds, or refuse it with its cause and nothing changed: the store's and the
// other file's bytes as they were, and nothing left beside them. Damage that SQLite and the
// log check both allow is never refused: a log cut anywhere (a kill), or changed only in
// frames of other salts after its last commit frame, beside a store file as it was, and a
// whole rollback journal beside its store. A store that opens must have lost nothing it
// should have kept, records, settings sections and folder changes alike: everything of the
// store file (for a store with a rollback journal, when the journal is whole), everything
// of a change of the log committed in a frame that ends before the log's first damaged
// byte, everything of the change committed in the frame where the damage begins when
// anything of the log follows that commit frame (a frame of its salts or of salts of zeros,
// or a frame cut short), and, when the damage lies in one frame and spares its stored
// checksum or all of its other bytes, everything of a whole change committed after that
// frame. A log holding a frame of its own salts, whole or cut short, after one of other
// salts is never opened, and a log beside no store is set aside, never applied.
// The input: a byte whose low bit cuts the file beside the store and whose bits 1-3 pick
// the seed (modulo their number), followed when it is cut by a 4-byte little-endian count
// of bytes cut from its end (at most all); then patches of 6 bytes each: a byte whose low
// bit picks the file beside the store (else the store), a 4-byte little-endian offset into
// that file (modulo its size), and a byte XORed there.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daemon/assets/asset_table.h"
#include "daemon/store/table_store.h"
#include "table_damage_seeds.h"
#include "table_fuzz.h"

namespace {

namespace fs = std::filesystem;
using fuzz::BigEndian;
using fuzz::ReadBytes;
using fuzz::Require;
using fuzz::SeedChange;
using fuzz::SeedFiles;

constexpr size_t kBlock = 4096;

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes the file with every whole block of zeros left a hole, as a file lengthened by
// truncate or written in pieces has them.
void WriteSparse(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(fd >= 0, "the file beside the store is written");
    const std::string zeroBlock(kBlock, '\0');
    for (size_t at = 0; at < bytes.size(); at += kBlock) {
        const size_t size = std::min(kBlock, bytes.size() - at);
        // The block alone is compared: a search from it would run on over every zero after.
        const bool zeros = size == kBlock && bytes.compare(at, kBlock, zeroBlock) == 0;
        if (zeros) continue;
        Require(::pwrite(fd, bytes.data() + at, size, static_cast<off_t>(at)) ==
                    static_cast<ssize_t>(size),
                "the file beside the store is written");
    }
    Require(::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::close(fd) == 0,
            "the file beside the store is written");
}

uint32_t Word(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

struct Damage {
    const SeedFiles* seed = nullptr;
    std::string store;
    std::string beside;
};

Damage Damaged(const uint8_t* data, size_t size) {
    const size_t which = size > 0 ? (data[0] >> 1 & 7) % fuzz::kDamageSeeds : 0;
    const SeedFiles& seed = fuzz::DamageSeed(which);
    Damage damage{&seed, seed.store, seed.beside};
    size_t at = 0;
    if (size >= 5 && (data[0] & 1) != 0) {
        damage.beside.resize(damage.beside.size() -
                             std::min<size_t>(Word(data + 1), damage.beside.size()));
        at = 5;
    } else if (size > 0) {
        at = 1;
    }
    for (; at + 6 <= size; at += 6) {
        std::string& file = (data[at] & 1) != 0 ? damage.beside : damage.store;
        if (file.empty()) continue;
        file[Word(data + at + 1) % file.size()] ^= static_cast<char>(data[at + 5]);
    }
    return damage;
}

// The log's frames as the damage left them: where the damaged log first differs from the
// log SQLite wrote (a changed byte, or its cut end), and, when every changed byte lies in
// one frame, that frame (from 0) and whether its stored checksum (bytes 16-23) changed
// only, or not at all.
struct LogDamage {
    size_t first = 0;
    bool oneFrame = false;
    size_t frame = 0;
    bool checksumOrRest = false;
};

LogDamage DamageOfLog(const Damage& damage) {
    const std::string& seed = damage.seed->original;
    const std::string& log = damage.beside;
    LogDamage found;
    found.first = static_cast<size_t>(
        std::mismatch(log.begin(), log.end(), seed.begin(), seed.end()).first - log.begin());
    if (found.first < 32 || found.first == log.size()) return found;
    const size_t frameBytes = fuzz::FrameBytes(seed);
    found.frame = (found.first - 32) / frameBytes;
    const size_t start = 32 + found.frame * frameBytes;
    bool checksum = false;
    bool rest = false;
    for (size_t at = found.first; at < log.size(); ++at) {
        if (at < seed.size() && log[at] == seed[at]) continue;
        if (at >= start + frameBytes) return found;
        const bool inChecksum = at >= start + 16 && at < start + 24;
        checksum = checksum || inChecksum;
        rest = rest || !inChecksum;
    }
    found.oneFrame = true;
    found.checksumOrRest = !(checksum && rest);
    return found;
}

// Whether the damage begins in the commit frame of the change, which still carries the
// commit word and the log's salts, and something of the log follows that frame: the start of
// a frame of the log's salts or of salts of zeros, or too little of a frame to show its
// salts. That commit was on disk before anything after it was written, so the start refuses
// the log rather than drop the change as a torn tail.
bool DamagedCommitFollowed(const Damage& damage, size_t first, const SeedChange& change) {
    const std::string& log = damage.beside;
    const size_t end = change.commitEnd;
    const size_t frameBytes = fuzz::FrameBytes(damage.seed->original);
    if (end < frameBytes || first < end - frameBytes || first >= end || log.size() <= end)
        return false;
    const size_t start = end - frameBytes;
    if (BigEndian(log, start + 4) == 0 || log.compare(start + 8, 8, log, 16, 8) != 0) return false;
    if (log.size() - end < 16) return true;
    return log.compare(end + 8, 8, log, 16, 8) == 0 ||
           log.compare(end + 8, 8, std::string(8, '\0')) == 0;
}

// Whether a frame of the log carries the salts of its header after one that does not, the
// frame whole or cut short after its salts: within one log SQLite never writes that, so the
// start refuses it as damage.
bool OwnSaltsAfterOthers(const std::string& log) {
    if (log.size() < 32) return false;
    const uint32_t pageSize = BigEndian(log, 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return false;
    const size_t frameBytes = 24 + pageSize;
    bool other = false;
    for (size_t at = 32; at + 16 <= log.size(); at += frameBytes) {
        const bool own = log.compare(at + 8, 8, log, 16, 8) == 0;
        if (own && other) return true;
        other = other || !own;
    }
    return false;
}

// The changes a store that opened must hold: those of the store file (for a store with a
// rollback journal, when the journal is whole), those of the log committed before its first
// damaged byte, the one committed in the frame where the damage begins when something of the
// log follows that frame, and, when the damage lies in one frame and leaves one of its two
// checksums (the stored one, the one its bytes give) as it was, those of the whole changes
// committed after that frame, which the start keeps or refuses to lose.
std::vector<SeedChange> Kept(const Damage& damage) {
    const SeedFiles& seed = *damage.seed;
    if (seed.ending == "-journal") {
        if (damage.beside != seed.beside) return {};
        return seed.stored;
    }
    std::vector<SeedChange> kept = seed.stored;
    const LogDamage found = DamageOfLog(damage);
    const size_t frameEnd = 32 + (found.frame + 1) * fuzz::FrameBytes(seed.original);
    for (const SeedChange& change : seed.logged) {
        const bool before = change.commitEnd <= found.first;
        const bool after = found.oneFrame && found.checksumOrRest && change.commitEnd > frameEnd &&
                           change.commitEnd <= damage.beside.size();
        if (before || after || DamagedCommitFollowed(damage, found.first, change))
            kept.push_back(change);
    }
    return kept;
}

// Whether the damage is what a kill leaves, or lies where SQLite and the log check read
// nothing, beside a store file and a seed file as they were: a journal whole; a log as
// SQLite wrote it up to its last commit frame or up to where it is cut, every frame after
// that commit frame of other salts than the log's (leftovers, zeros), which SQLite takes for
// the log's end and the check passes over, but for a frame cut short right after it. The
// start must open such a store.
bool Allowed(const Damage& damage) {
    const SeedFiles& seed = *damage.seed;
    if (damage.store != seed.store || seed.beside != seed.original) return false;
    const std::string& log = damage.beside;
    if (seed.ending == "-journal") return log == seed.original;
    const size_t commitEnd = fuzz::LastCommitEnd(seed.original);
    const size_t same = std::min(log.size(), commitEnd);
    if (log.compare(0, same, seed.original, 0, same) != 0) return false;
    const size_t frameBytes = fuzz::FrameBytes(seed.original);
    for (size_t at = commitEnd; at + 16 <= log.size(); at += frameBytes) {
        const bool cutRightAfter = at == commitEnd && at + frameBytes > log.size();
        if (!cutRightAfter && log.compare(at + 8, 8, log, 16, 8) == 0) return false;
    }
    return true;
}

// The store opened: what it must keep is there, and the folder change it holds was run
// by the start (its folder given up).
void RequireKept(AssetTable& table, const Damage& damage, const fs::path& userData) {
    for (const SeedChange& change : Kept(damage)) {
        Require(change.content == 0 || table.Find(KUID(12, change.content, 0)).has_value(),
                "a store that opens keeps the records it should");
        Require(!change.section ||
                    table.Settings(change.section).GetNamedTag("value").Std() == change.section,
                "a store that opens keeps the settings sections it should");
        Require(!change.steps || !fs::exists(userData / fuzz::kOwedFolder),
                "a store that opens keeps the folder changes it should, and the start runs them");
    }
}

// A log beside no store belongs to a store moved aside: set aside whole, never applied.
void RequireSetAside(AssetTable& table, const Damage& damage, const fs::path& store) {
    Require(ReadBytes(store.string() + "-wal.old") == damage.beside,
            "a log beside no store is set aside whole");
    for (int32_t content = 1; content <= 4; ++content)
        Require(!table.Find(KUID(12, content, 0)), "a log beside no store is never applied");
}

void RequireRefusedUnchanged(const Damage& damage, const fs::path& store) {
    const std::string& ending = damage.seed->ending;
    Require(ReadBytes(store) == damage.store, "a refused store keeps its bytes");
    Require(ReadBytes(store.string() + ending) == damage.beside,
            "the file beside it keeps its bytes");
    Require(!fs::exists(store.string() + "-shm"), "nothing is left beside it");
    Require(ending == "-wal" || !fs::exists(store.string() + "-wal"), "no log is left beside it");
    Require(!fs::exists(store.string() + ".check"), "no copy is left beside it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    const Damage damage = Damaged(data, size);
    const fs::path installation = fuzz::TableScratchFolder() / "inst";
    const fs::path userData = installation / "UserData";
    const fs::path store = userData / kTableStoreName;
    std::error_code ignored;
    fs::remove_all(installation, ignored);
    fs::create_directories(userData / fuzz::kOwedFolder);
    WriteBytes(userData / fuzz::kOwedFolder / "owed.txt", "a folder a change gives up");
    if (damage.seed->hasStore) WriteBytes(store, damage.store);
    WriteSparse(store.string() + damage.seed->ending, damage.beside);

    std::string error;
    AssetTable table(installation);
    const bool opened = table.Open(error);
    Require(opened == error.empty(), "a store opens without a cause or is refused with one");
    if (!damage.seed->hasStore) {
        Require(opened, "a log beside no store never stops the start");
        RequireSetAside(table, damage, store);
        return 0;
    }
    if (!opened) {
        Require(!Allowed(damage), "a store whose damage SQLite and the log check allow opens");
        RequireRefusedUnchanged(damage, store);
        return 0;
    }
    Require(damage.seed->ending != "-wal" || !OwnSaltsAfterOthers(damage.beside),
            "a log with a frame of its salts after one of other salts is refused");
    table.FinishSavedChanges();
    RequireKept(table, damage, userData);
    return 0;
}
