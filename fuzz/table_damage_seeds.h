// The seed stores of table_store_damage: each a store and the file a killed program left
// beside it (the log, or a rollback journal), made once per process in the scratch folder
// with SQLite's random salts seeded, so that they are the same in every run, with what each
// change of the store holds, so the target can tell what a store that opens must keep.
//  0. the daemon's version: a record and a settings section in the store, then three
//     changes in the log: a record with a settings section, a record with the folder change
//     it owes (the folder-change rows: a give-up of trash/kuid_12_3_0, which the start
//     runs), and a record;
//  1. a store of schema version 1 with the same changes but the folder change, which the
//     start upgrades;
//  2. the daemon's version with a log that SQLite restarted after a checkpoint: the three
//     changes folded into the store, then one more written over the start of the log, the
//     frames of the earlier generation after it;
//  3. the daemon's version with a hot rollback journal and no log: the three changes folded
//     into the store, switched to the journal's mode, and another program killed in the
//     middle of a change that removed every record, setting and folder change (spilled
//     into the store), which the start rolls back;
//  4. a store of schema version 2 whose log holds the changes and, in a change of its own,
//     the step a saved change owes in version 2's row (read as a saved change, run at the
//     start);
//  5. the log of seed 0 beside no store: it belongs to a store that was moved aside, and is
//     set aside, never applied;
//  6. seed 0 with the 4 KiB block that holds the salts of the frame before the last commit
//     frame zeroed, as a failing disk leaves it, and written as a hole: damage;
//  7. seed 0 with its log lengthened by frames of zeros, a hole, as truncate leaves it,
//     past the first chunk the log check reads, so that the check finds the hole and passes
//     over it unread.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "daemon/store/sqlite_statement.h"
#include "daemon/store/table_store.h"
#include "daemon/store/wal_frames.h"
#include "table_fuzz.h"

namespace fuzz {

inline constexpr size_t kDamageSeeds = 8;
// The folder the folder change of the seeds gives up, and the settings sections.
inline constexpr const char* kOwedFolder = "trash/kuid_12_3_0";
inline constexpr const char* kStoredSection = "stored";
inline constexpr const char* kLoggedSection = "logged";

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline uint32_t BigEndian(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint8_t>(bytes[at + 3]);
}

// The bytes of a frame of the log: its 24-byte header and a page (SQLite's documented
// format: a 32-byte header with the page size at byte 8 and the salts at 16, frames whose
// word at 4 is not 0 for a commit and whose salts are at 8).
inline size_t FrameBytes(const std::string& log) {
    return 24 + BigEndian(log, 8);
}

// Where the last commit frame ends among the frames that carry the salts of the log's
// header, from the start of the log.
inline size_t LastCommitEnd(const std::string& log) {
    const size_t frameBytes = FrameBytes(log);
    size_t end = 0;
    for (size_t at = 32; at + frameBytes <= log.size(); at += frameBytes) {
        if (log.compare(at + 8, 8, log, 16, 8) != 0) break;
        if (BigEndian(log, at + 4) != 0) end = at + frameBytes;
    }
    return end;
}

// A change of the store: the record it put (0: none), the settings section it put (none:
// null), whether it put the folder change, and where its commit frame ends in the log (0:
// in the store file).
struct SeedChange {
    int32_t content = 0;
    const char* section = nullptr;
    bool steps = false;
    size_t commitEnd = 0;
};

struct SeedFiles {
    bool hasStore = true;
    std::string store;
    std::string ending = "-wal"; // the file beside the store: "-wal" or "-journal"
    std::string beside;          // its bytes
    std::string original;        // the log as SQLite wrote it, before a seed's own damage
    std::vector<SeedChange> stored;
    std::vector<SeedChange> logged;
};

inline AssetRecord SeedRecord(int32_t content) {
    AssetRecord record;
    record.kuid = KUID(12, content, 0);
    record.location = "local";
    record.folder = "kuid_12_" + std::to_string(content) + "_0";
    record.name = "Asset " + std::to_string(content);
    record.keywords = "coal;open";
    return record;
}

// A settings section whose value is its own name.
inline ACSChunkRef SeedSection(const char* name) {
    ACSChunkRef soup;
    soup.SetNamedTagString("value", name);
    return soup;
}

// A second connection of the seed's own on the store, which never folds the log.
class SeedConnection {
  public:
    explicit SeedConnection(const std::filesystem::path& path) {
        Require(sqlite3_open(path.c_str(), &db_) == SQLITE_OK &&
                    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) ==
                        SQLITE_OK,
                "the seed store opens for the seed's own statements");
    }
    ~SeedConnection() { sqlite3_close(db_); }
    SeedConnection(const SeedConnection&) = delete;
    SeedConnection& operator=(const SeedConnection&) = delete;

    void Exec(const char* sql) const {
        Require(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
    }
    // The step a saved change owes, as version 2 of the schema stored it.
    void PutEarlierStep() const {
        SqliteStatement row(db_, "INSERT INTO folder_steps(change, action, source, target, sum) "
                                 "VALUES(?1, ?2, ?3, ?4, ?5)");
        row.BindBlob(1, "install of Asset 3");
        row.BindInt(2, static_cast<int32_t>(FolderStepAction::kGiveUp));
        row.BindBlob(3, kOwedFolder);
        row.BindBlob(4, "");
        row.BindSum(5);
        Require(row.Run(), "the version-2 step row is stored");
    }

  private:
    sqlite3* db_ = nullptr;
};

// The store of a seed, open as the daemon holds it, and the changes written to it.
class SeedStore {
  public:
    SeedStore(const std::filesystem::path& path, const SchemaVersions& versions)
        : path_(path), versions_(versions), store_(versions) {
        const AssetRecord first = SeedRecord(1);
        const TableValues values;
        TableChange contents;
        contents.put = {&first};
        contents.values = &values;
        contents.settings = {{kStoredSection, SeedSection(kStoredSection)}};
        std::string error;
        Require(TableStore::Create(path, contents, error, versions), "the seed store is made");
        TableContents read;
        Require(store_.Open(path, error) && store_.Read(read, error), "the seed store opens");
        seed.stored.push_back({1, kStoredSection, false, 0});
    }

    // A change putting the record, with the logged settings section for record 2 and the
    // folder change for record 3 where the schema has its rows.
    void Change(int32_t content) {
        const AssetRecord record = SeedRecord(content);
        FolderSteps steps;
        steps.id = 1;
        steps.change = "install of " + record.name;
        steps.steps.push_back({FolderStepAction::kGiveUp, kOwedFolder, "", ""});
        TableChange one;
        one.put = {&record};
        const char* section = content == 2 ? kLoggedSection : nullptr;
        if (section) one.settings = {{section, SeedSection(section)}};
        const bool withSteps = content == 3 && versions_.size() >= 3;
        if (withSteps) one.putChanges = {&steps};
        std::string error;
        Require(store_.Write(one, error), "the seed store is changed");
        Logged({content, section, withSteps, 0});
    }
    // The change is in the log: where its commit frame ends.
    void Logged(SeedChange change) {
        change.commitEnd = LastCommitEnd(ReadBytes(path_.string() + "-wal"));
        seed.logged.push_back(change);
    }
    // What was logged is folded into the store file.
    void Fold() {
        {
            const SeedConnection other(path_);
            other.Exec("PRAGMA wal_checkpoint");
        }
        for (SeedChange change : seed.logged) {
            change.commitEnd = 0;
            seed.stored.push_back(change);
        }
        seed.logged.clear();
    }
    // The files as a kill leaves them, the store still open.
    SeedFiles Files() {
        seed.store = ReadBytes(path_);
        seed.beside = ReadBytes(path_.string() + seed.ending);
        seed.original = seed.beside;
        return seed;
    }

    SeedFiles seed;

  private:
    std::filesystem::path path_;
    const SchemaVersions& versions_;
    TableStore store_;
};

inline SeedFiles LoggedSeed(const char* name, const SchemaVersions& versions, bool restarted) {
    SeedStore store(TableScratchFolder() / name, versions);
    for (int32_t content = 2; content <= 4; ++content)
        store.Change(content);
    if (restarted) {
        store.Fold();
        store.Change(5);
    }
    const SeedFiles seed = store.Files();
    Require(!seed.logged.empty() && seed.logged.back().commitEnd > 0,
            "the seed store's changes are in its log");
    Require(!restarted || seed.logged.back().commitEnd < seed.beside.size(),
            "the restarted log keeps frames of the earlier generation");
    return seed;
}

// The changes folded into the store, then the hot journal of another program's change
// that removed every row a change put: the store and the journal as they were before that
// change was rolled back.
inline SeedFiles HotJournalSeed() {
    const std::filesystem::path path = TableScratchFolder() / "journal.db";
    SeedFiles seed;
    {
        SeedStore store(path, TableStoreVersions());
        for (int32_t content = 2; content <= 4; ++content)
            store.Change(content);
        store.Fold();
        seed = store.seed;
    }
    seed.ending = "-journal";
    const SeedConnection other(path);
    for (const char* sql :
         {"PRAGMA journal_mode = DELETE", "PRAGMA cache_size = 10", "BEGIN", "DELETE FROM records",
          "DELETE FROM settings", "DELETE FROM folder_changes", "CREATE TABLE filler(x)",
          "INSERT INTO filler VALUES(zeroblob(200000))"})
        other.Exec(sql);
    seed.store = ReadBytes(path);
    seed.beside = ReadBytes(path.string() + "-journal");
    seed.original = seed.beside;
    other.Exec("ROLLBACK");
    Require(!seed.beside.empty(), "the seed's change leaves a hot journal");
    return seed;
}

// A store of schema version 2: the changes, and the step of version 2 in a change of its own.
inline SeedFiles EarlierStepsSeed() {
    const std::filesystem::path path = TableScratchFolder() / "version2.db";
    static const SchemaVersions versionTwo = {TableStoreVersions()[0], TableStoreVersions()[1]};
    SeedStore store(path, versionTwo);
    for (int32_t content = 2; content <= 4; ++content)
        store.Change(content);
    {
        const SeedConnection other(path);
        other.PutEarlierStep();
    }
    store.Logged({0, nullptr, true, 0});
    return store.Files();
}

inline SeedFiles MissingStoreSeed(const SeedFiles& own) {
    SeedFiles seed;
    seed.hasStore = false;
    seed.beside = own.beside;
    seed.original = own.beside;
    return seed;
}

// The 4 KiB blocks holding the salts of the frame before the last commit frame zeroed.
inline SeedFiles ZeroedBlockSeed(const SeedFiles& own) {
    SeedFiles seed = own;
    const size_t frameBytes = FrameBytes(own.beside);
    const size_t salts = LastCommitEnd(own.beside) - 2 * frameBytes + 8;
    Require(salts > 32 + 8, "the seed log has a frame before its last commit frame");
    for (size_t block = salts / 4096 * 4096; block < salts + 8; block += 4096)
        std::fill_n(seed.beside.begin() + static_cast<std::ptrdiff_t>(block),
                    std::min<size_t>(4096, seed.beside.size() - block), '\0');
    return seed;
}

inline SeedFiles LengthenedSeed(const SeedFiles& own) {
    SeedFiles seed = own;
    const size_t frameBytes = FrameBytes(own.beside);
    seed.beside.append((kWalChunkBytes / frameBytes + 1) * frameBytes, '\0');
    seed.original = seed.beside;
    return seed;
}

// SQLite's salts are made from a fixed seed, so the seed files are the same in every run.
inline const SeedFiles& DamageSeed(size_t which) {
    static const std::array<SeedFiles, kDamageSeeds> seeds = [] {
        sqlite3_test_control(SQLITE_TESTCTRL_PRNG_SEED, 1, nullptr);
        const SchemaVersions versionOne = {TableStoreVersions().front()};
        const SeedFiles own = LoggedSeed("own.db", TableStoreVersions(), false);
        return std::array<SeedFiles, kDamageSeeds>{
            own,
            LoggedSeed("version1.db", versionOne, false),
            LoggedSeed("restarted.db", TableStoreVersions(), true),
            HotJournalSeed(),
            EarlierStepsSeed(),
            MissingStoreSeed(own),
            ZeroedBlockSeed(own),
            LengthenedSeed(own)};
    }();
    return seeds[which];
}

} // namespace fuzz
