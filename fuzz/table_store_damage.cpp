// The start given a damaged table store and log: the input's bytes are applied over one of
// three seed stores, each with the log a killed daemon left beside it, and the start must
// then open the store whole or refuse it with its cause and nothing changed: the store's
// and the log's bytes as they were, and nothing left beside them. A store that opens must
// have lost no change it should have kept: every record of the store file, every record a
// change of the log committed in a frame that ends before the log's first damaged byte, and,
// when the damage lies in one frame and spares its stored checksum or all of its other
// bytes, every record of a whole change committed after that frame.
// The seeds:
//  0. the daemon's version: a record in the store, then three changes in the log, the
//     second of them with the folder steps it owes (the folder-step rows);
//  1. a store of schema version 1 with the same changes but the steps, which the start
//     upgrades;
//  2. the daemon's version with a log that SQLite restarted after a checkpoint: three
//     changes folded into the store, then one more written over the start of the log, the
//     frames of the earlier generation after it.
// The input: a byte whose low bit cuts the log and whose bits 1-2 pick the seed (3: seed 0),
// followed when the log is cut by a 4-byte little-endian count of bytes cut from its end (at
// most all); then patches of 6 bytes each: a byte whose low bit picks the log (else the
// store), a 4-byte little-endian offset into that file (modulo its size), and a byte XORed
// there.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "daemon/asset_table.h"
#include "daemon/table_store.h"
#include "table_fuzz.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kSeeds = 3;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

uint32_t BigEndian(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint8_t>(bytes[at + 3]);
}

// Where the last commit frame ends among the frames that carry the salts of the log's
// header, from the start of the log (SQLite's documented format: a 32-byte header with the
// page size at byte 8 and the salts at 16, frames of a 24-byte header, whose word at 4 is
// not 0 for a commit and whose salts are at 8, and a page).
size_t LastCommitEnd(const std::string& log) {
    const size_t frameBytes = 24 + BigEndian(log, 8);
    size_t end = 0;
    for (size_t at = 32; at + frameBytes <= log.size(); at += frameBytes) {
        if (log.compare(at + 8, 8, log, 16, 8) != 0) break;
        if (BigEndian(log, at + 4) != 0) end = at + frameBytes;
    }
    return end;
}

AssetRecord Record(int32_t content) {
    AssetRecord record;
    record.kuid = KUID(12, content, 0);
    record.location = "local";
    record.folder = "kuid_12_" + std::to_string(content) + "_0";
    record.name = "Asset " + std::to_string(content);
    record.keywords = "coal;open";
    return record;
}

// A change of the log: the record it put, and where its commit frame ends.
struct LoggedChange {
    int32_t content = 0;
    size_t commitEnd = 0;
};

struct SeedFiles {
    std::string store;
    std::string log;
    std::vector<int32_t> stored;      // the records in the store file
    std::vector<LoggedChange> logged; // the changes in the log
};

// Makes a seed in the scratch folder: a store holding record 1, made with versions, and the
// changes putting the records given through the store's connection, record 3 with a folder
// change when versions has the folder-change rows; restarted, the log is folded into the store
// after them and one more change is written over its start. The files are read while the
// store is open, as a kill leaves them.
SeedFiles MakeSeed(const char* name, const SchemaVersions& versions, bool restarted) {
    const fs::path path = fuzz::TableScratchFolder() / name;
    const AssetRecord first = Record(1);
    const TableValues values;
    TableChange contents;
    contents.put = {&first};
    contents.values = &values;
    std::string error;
    fuzz::Require(TableStore::Create(path, contents, error, versions), "the seed store is made");
    TableStore store(versions);
    TableContents read;
    fuzz::Require(store.Open(path, error) && store.Read(read, error), "the seed store opens");
    SeedFiles seed;
    seed.stored = {1};
    const auto change = [&](int32_t content) {
        const AssetRecord record = Record(content);
        FolderSteps steps;
        steps.change = "install of " + record.name;
        steps.steps.push_back({FolderStepAction::kGiveUp, "trash/kuid_12_3_0", "", ""});
        TableChange one;
        one.put = {&record};
        steps.id = 1;
        if (content == 3 && versions.size() >= 3) one.putChanges = {&steps};
        fuzz::Require(store.Write(one, error), "the seed store is changed");
        seed.logged.push_back({content, LastCommitEnd(ReadBytes(path.string() + "-wal"))});
    };
    for (int32_t content = 2; content <= 4; ++content)
        change(content);
    if (restarted) {
        sqlite3* other = nullptr;
        fuzz::Require(sqlite3_open(path.c_str(), &other) == SQLITE_OK &&
                          sqlite3_exec(other, "PRAGMA wal_checkpoint", nullptr, nullptr, nullptr) ==
                              SQLITE_OK,
                      "the seed store's log is folded");
        sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(other);
        for (const LoggedChange& folded : seed.logged)
            seed.stored.push_back(folded.content);
        seed.logged.clear();
        change(5);
    }
    seed.store = ReadBytes(path);
    seed.log = ReadBytes(path.string() + "-wal");
    fuzz::Require(!seed.logged.empty() && seed.logged.back().commitEnd > 0,
                  "the seed store's changes are in its log");
    fuzz::Require(!restarted || seed.logged.back().commitEnd < seed.log.size(),
                  "the restarted log keeps frames of the earlier generation");
    return seed;
}

// SQLite's salts are made from a fixed seed, so the seed files are the same in every run.
const SeedFiles& Seed(size_t which) {
    static const std::array<SeedFiles, kSeeds> seeds = [] {
        sqlite3_test_control(SQLITE_TESTCTRL_PRNG_SEED, 1, nullptr);
        const SchemaVersions versionOne = {TableStoreVersions().front()};
        return std::array<SeedFiles, kSeeds>{MakeSeed("own.db", TableStoreVersions(), false),
                                             MakeSeed("version1.db", versionOne, false),
                                             MakeSeed("restarted.db", TableStoreVersions(), true)};
    }();
    return seeds[which];
}

uint32_t Word(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

struct Damage {
    const SeedFiles* seed = nullptr;
    std::string store;
    std::string log;
};

Damage Damaged(const uint8_t* data, size_t size) {
    const size_t which = size > 0 ? (data[0] >> 1 & 3) % kSeeds : 0;
    Damage damage{&Seed(which), Seed(which).store, Seed(which).log};
    size_t at = 0;
    if (size >= 5 && (data[0] & 1) != 0) {
        damage.log.resize(damage.log.size() - std::min<size_t>(Word(data + 1), damage.log.size()));
        at = 5;
    } else if (size > 0) {
        at = 1;
    }
    for (; at + 6 <= size; at += 6) {
        std::string& file = (data[at] & 1) != 0 ? damage.log : damage.store;
        if (file.empty()) continue;
        file[Word(data + at + 1) % file.size()] ^= static_cast<char>(data[at + 5]);
    }
    return damage;
}

// The log's frames as the damage left them: where the damaged log first differs from its
// seed (a changed byte, or its cut end), and, when every changed byte lies in one frame, that
// frame (from 0) and whether its stored checksum (bytes 16-23) changed only, or not at all.
struct LogDamage {
    size_t first = 0;
    bool oneFrame = false;
    size_t frame = 0;
    bool checksumOrRest = false;
};

LogDamage DamageOfLog(const Damage& damage) {
    const std::string& seed = damage.seed->log;
    const std::string& log = damage.log;
    LogDamage found;
    found.first = static_cast<size_t>(std::mismatch(log.begin(), log.end(), seed.begin()).first -
                                      log.begin());
    if (found.first < 32 || found.first == log.size()) return found;
    const size_t frameBytes = 24 + BigEndian(seed, 8);
    found.frame = (found.first - 32) / frameBytes;
    const size_t start = 32 + found.frame * frameBytes;
    bool checksum = false;
    bool rest = false;
    for (size_t at = found.first; at < log.size(); ++at) {
        if (log[at] == seed[at]) continue;
        if (at >= start + frameBytes) return found;
        const bool inChecksum = at >= start + 16 && at < start + 24;
        checksum = checksum || inChecksum;
        rest = rest || !inChecksum;
    }
    found.oneFrame = true;
    found.checksumOrRest = !(checksum && rest);
    return found;
}

// The records a store that opened must hold: those of the store file, those of the changes
// committed before the log's first damaged byte, and, when the damage lies in one frame and
// leaves one of its two checksums (the stored one, the one its bytes give) as it was, those
// of the whole changes committed after that frame, which the start keeps or refuses to lose.
void RequireKept(AssetTable& table, const Damage& damage) {
    for (int32_t content : damage.seed->stored)
        fuzz::Require(table.Find(KUID(12, content, 0)).has_value(),
                      "a store that opens keeps the records of the store file");
    const LogDamage found = DamageOfLog(damage);
    const size_t frameBytes = 24 + BigEndian(damage.seed->log, 8);
    const size_t frameEnd = 32 + (found.frame + 1) * frameBytes;
    for (const LoggedChange& change : damage.seed->logged) {
        const bool before = change.commitEnd <= found.first;
        const bool after = found.oneFrame && found.checksumOrRest && change.commitEnd > frameEnd &&
                           change.commitEnd <= damage.log.size();
        if (!before && !after) continue;
        fuzz::Require(table.Find(KUID(12, change.content, 0)).has_value(),
                      "a store that opens keeps every change whose commit it can tell");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    const Damage damage = Damaged(data, size);
    const fs::path installation = fuzz::TableScratchFolder() / "inst";
    const fs::path store = installation / "UserData" / kTableStoreName;
    std::error_code ignored;
    fs::remove_all(installation, ignored);
    fs::create_directories(store.parent_path());
    WriteBytes(store, damage.store);
    WriteBytes(store.string() + "-wal", damage.log);

    std::string error;
    AssetTable table(installation);
    const bool opened = table.Open(error);
    fuzz::Require(opened == error.empty(), "a store opens without a cause or is refused with one");
    if (opened) {
        RequireKept(table, damage);
        return 0;
    }
    fuzz::Require(ReadBytes(store) == damage.store, "a refused store keeps its bytes");
    fuzz::Require(ReadBytes(store.string() + "-wal") == damage.log, "its log keeps its bytes");
    fuzz::Require(!fs::exists(store.string() + "-shm"), "nothing is left beside it");
    fuzz::Require(!fs::exists(store.string() + ".check"), "no copy is left beside it");
    return 0;
}
