// The start given a damaged table store and log: the input's bytes are applied over a whole
// seed store and the log a killed daemon left beside it (three changes not yet folded into
// the store), and the start must then open the store whole or refuse it with its cause and
// nothing changed: the store's and the log's bytes as they were, and nothing left beside
// them. The input: one byte whose low bit cuts the log, followed then by a 4-byte
// little-endian count of bytes cut from its end (at most all); then patches of 6 bytes each:
// a byte whose low bit picks the log (else the store), a 4-byte little-endian offset into
// that file (modulo its size), and a byte XORed there.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "daemon/asset_table.h"
#include "daemon/table_store.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

// A folder of the target's own below $TMPDIR (else /tmp), removed when the process ends.
const fs::path& Scratch() {
    // Never destroyed, so the exit handler still finds it.
    static const fs::path* folder = [] {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") +
                              "/kodrin_store_damage_XXXXXX";
        fuzz::Require(mkdtemp(pattern.data()) != nullptr, "a scratch folder is made");
        auto* made = new fs::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Scratch(), ignored);
        });
        return made;
    }();
    return *folder;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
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

struct StoreFiles {
    std::string store;
    std::string log;
};

// A store made with one record, then changed three times by the daemon's connection, as
// the files are while it runs: the changes are in the log. SQLite's salts are made from a
// fixed seed, so the seed files are the same in every run.
const StoreFiles& Seed() {
    static const StoreFiles seed = [] {
        sqlite3_test_control(SQLITE_TESTCTRL_PRNG_SEED, 1, nullptr);
        const fs::path path = Scratch() / "seed.db";
        const AssetRecord first = Record(1);
        const TableValues values;
        TableChange contents;
        contents.put = {&first};
        contents.values = &values;
        std::string error;
        fuzz::Require(TableStore::Create(path, contents, error), "the seed store is made");
        TableStore store;
        TableContents read;
        fuzz::Require(store.Open(path, error) && store.Read(read, error), "the seed store opens");
        for (int32_t content = 2; content <= 4; ++content) {
            const AssetRecord record = Record(content);
            TableChange change;
            change.put = {&record};
            fuzz::Require(store.Write(change, error), "the seed store is changed");
        }
        StoreFiles files{ReadBytes(path), ReadBytes(path.string() + "-wal")};
        fuzz::Require(!files.log.empty(), "the seed store's changes are in its log");
        return files;
    }();
    return seed;
}

uint32_t Word(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

StoreFiles Damaged(const uint8_t* data, size_t size) {
    StoreFiles files = Seed();
    size_t at = 0;
    if (size >= 5 && (data[0] & 1) != 0) {
        files.log.resize(files.log.size() - std::min<size_t>(Word(data + 1), files.log.size()));
        at = 5;
    } else if (size > 0) {
        at = 1;
    }
    for (; at + 6 <= size; at += 6) {
        std::string& file = (data[at] & 1) != 0 ? files.log : files.store;
        if (file.empty()) continue;
        file[Word(data + at + 1) % file.size()] ^= static_cast<char>(data[at + 5]);
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    const StoreFiles damaged = Damaged(data, size);
    const fs::path installation = Scratch() / "inst";
    const fs::path store = installation / "UserData" / kTableStoreName;
    std::error_code ignored;
    fs::remove_all(installation, ignored);
    fs::create_directories(store.parent_path());
    WriteBytes(store, damaged.store);
    WriteBytes(store.string() + "-wal", damaged.log);

    std::string error;
    const bool opened = AssetTable(installation).Open(error);
    fuzz::Require(opened == error.empty(), "a store opens without a cause or is refused with one");
    if (opened) return 0;
    fuzz::Require(ReadBytes(store) == damaged.store, "a refused store keeps its bytes");
    fuzz::Require(ReadBytes(store.string() + "-wal") == damaged.log, "its log keeps its bytes");
    fuzz::Require(!fs::exists(store.string() + "-shm"), "nothing is left beside it");
    return 0;
}
