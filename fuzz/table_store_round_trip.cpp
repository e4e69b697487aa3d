// The asset table's store round trip: records, settings, authors, URLs and values built
// from the fuzzer's bytes (any bytes in every text and key, any float bits, local data and
// settings soups read from the bytes as binary soups) are made into a store, read back
// through a new connection and compared exactly, field by field and soup by soup.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <set>

#include "daemon/store/table_store.h"
#include "daemon/store/table_store_rows.h"
#include "foundation/soup/binary_file.h"
#include "table_fuzz.h"

namespace {

// A soup from the provider's bytes read as a binary soup (null when they hold none), copied
// into memory as the table holds it.
ACSChunkRef SoupFrom(FuzzedDataProvider& provider) {
    // At most 512 bytes are taken, so later fields still get bytes; bytes that hold no binary soup
    // still consume their share and give a null soup.
    const std::string bytes = provider.ConsumeRandomLengthString(512);
    fuzz::InputStream input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ACSChunkRef read;
    TDBBinaryFile::ReadSoup(read, input.Stream());
    // The copy, not the soup as read, goes into records and settings, so the comparison after the
    // round trip starts from the form the table holds.
    ACSChunkRef soup;
    soup.CopyFrom(read);
    return soup;
}

// Every text of the round trip comes from here: at most 64 bytes of any values, zeros included, so
// the store must keep embedded zeros and bytes of no text encoding alike.
std::string Text(FuzzedDataProvider& provider) {
    return provider.ConsumeRandomLengthString(64);
}

KUID KUIDFrom(FuzzedDataProvider& provider) {
    return KUID(provider.ConsumeIntegral<int32_t>(), provider.ConsumeIntegral<int32_t>(),
                provider.ConsumeIntegral<int32_t>());
}

// A record the store keeps (a KUID, a plain folder name and a known location); false when
// the bytes make none.
bool RecordFrom(FuzzedDataProvider& provider, AssetRecord& record) {
    record.kuid = KUIDFrom(provider);
    record.editing = provider.ConsumeBool();
    // Only an editing record may get an empty location; with editing false the second bool is not
    // consumed and the location is always "local".
    record.location = record.editing && provider.ConsumeBool() ? "" : "local";
    record.folder = Text(provider);
    for (std::string* text : {&record.name, &record.category, &record.region, &record.era,
                              &record.keywords, &record.description})
        *text = Text(provider);
    // When the bool is false configKeywords keeps its default, so both a set and an unset value
    // are checked.
    if (provider.ConsumeBool()) record.configKeywords = Text(provider);
    record.author = provider.ConsumeIntegral<int32_t>();
    // The build float takes any 32-bit pattern, NaNs included, which is why RequireSame compares
    // its bits and not the floats.
    const uint32_t bits = provider.ConsumeIntegral<uint32_t>();
    std::memcpy(&record.build, &bits, sizeof bits);
    // Each flag byte takes any value; the computed bits of the second byte are not expected back
    // (see RequireSame).
    for (uint8_t& flag : record.flags)
        flag = provider.ConsumeIntegral<uint8_t>();
    record.rating = provider.ConsumeIntegral<int32_t>();
    record.parent = KUIDFrom(provider);
    for (int n = provider.ConsumeIntegralInRange(0, 3); n > 0; --n)
        record.dependencies.push_back(KUIDFrom(provider));
    // Keys may repeat, and a repeated key replaces its soup, so a record can end with fewer than n
    // entries.
    for (int n = provider.ConsumeIntegralInRange(0, 3); n > 0; --n)
        record.localData[Text(provider)] = SoupFrom(provider);
    // A record this refuses is dropped by the caller and never reaches the store.
    return IsUsableRecord(record);
}

// Soups are compared by the bytes they write; a soup that will not write fails the run here.
std::string SoupText(const ACSChunkRef& soup) {
    std::string bytes;
    fuzz::Require(SoupBytes(soup, bytes), "a stored soup writes");
    return bytes;
}

uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void RequireSame(const AssetRecord& read, const AssetRecord& stored) {
    bool same = read.kuid == stored.kuid && read.location == stored.location &&
                read.folder == stored.folder && read.editing == stored.editing &&
                read.name == stored.name && read.category == stored.category &&
                read.region == stored.region && read.era == stored.era &&
                read.keywords == stored.keywords && read.configKeywords == stored.configKeywords &&
                read.description == stored.description && read.author == stored.author &&
                Bits(read.build) == Bits(stored.build) && read.rating == stored.rating &&
                read.parent == stored.parent && read.dependencies == stored.dependencies &&
                read.obsoletes == stored.obsoletes &&
                read.localData.size() == stored.localData.size();
    // The kComputedFlags bits of flags[1] are masked from the stored byte before comparing, since
    // the read does not return them; the other three bytes must come back whole.
    same = same && read.flags[0] == stored.flags[0] &&
           read.flags[1] == (stored.flags[1] & ~kComputedFlags) &&
           read.flags[2] == stored.flags[2] && read.flags[3] == stored.flags[3];
    // Each stored key must be found in the read map; with the sizes checked equal above, the two
    // maps hold the same keys.
    for (const auto& [key, soup] : stored.localData) {
        const auto found = read.localData.find(key);
        same = same && found != read.localData.end() && SoupText(found->second) == SoupText(soup);
    }
    fuzz::Require(same, "a record reads back as it was stored");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    FuzzedDataProvider provider(data, size);
    std::vector<AssetRecord> records;
    std::set<KUID> kuids;
    // One to three attempts; a record whose KUID is already taken is dropped, so each KUID is put
    // once.
    for (int n = provider.ConsumeIntegralInRange(1, 3); n > 0; --n) {
        AssetRecord record;
        // The insert runs only for a usable record, so a refused one reserves no KUID.
        if (RecordFrom(provider, record) && kuids.insert(record.kuid).second)
            records.push_back(std::move(record));
    }
    const std::string section = Text(provider);
    const ACSChunkRef settings = SoupFrom(provider);
    const AssetAuthor author{provider.ConsumeIntegral<int32_t>(), Text(provider)};
    const int32_t authorId = provider.ConsumeIntegral<int32_t>();
    const std::string url = Text(provider);
    const UrlEntry entry{Text(provider), provider.ConsumeIntegral<int32_t>(), Text(provider)};
    const TableValues values{provider.ConsumeIntegral<int32_t>(),
                             provider.ConsumeIntegral<int32_t>(), Text(provider),
                             provider.ConsumeIntegral<int32_t>()};
    TableChange contents;
    // put holds pointers into records, which is not changed after this point, so they stay valid
    // through Create.
    for (const AssetRecord& record : records)
        contents.put.push_back(&record);
    contents.settings = {{section, settings}};
    contents.authors = {{authorId, author}};
    contents.urls = {{url, entry}};
    contents.values = &values;

    const std::filesystem::path path = fuzz::TableScratchFolder() / "kavtable.db";
    std::error_code ignored;
    // The same path serves every input; removing it first lets Create start from no file.
    std::filesystem::remove(path, ignored);
    std::string error;
    fuzz::Require(TableStore::Create(path, contents, error), "a store is made");
    TableStore store;
    TableContents read;
    // A new TableStore opens the file, so what is compared comes from the file and not from the
    // state Create kept.
    fuzz::Require(store.Open(path, error) && store.Read(read, error), "the store reads");
    fuzz::Require(read.records.size() == records.size(), "every record reads back");
    // Records are paired by index, so the read must return them in the order they were put.
    for (size_t i = 0; i < records.size(); ++i)
        RequireSame(read.records[i], records[i]);
    fuzz::Require(read.settings.size() == 1 && read.settings[0].first == section &&
                      SoupText(read.settings[0].second) == SoupText(settings),
                  "the settings read back");
    fuzz::Require(read.authors.size() == 1 && read.authors[0].first == authorId &&
                      read.authors[0].second.account == author.account &&
                      read.authors[0].second.name == author.name,
                  "the author reads back");
    fuzz::Require(read.urls.size() == 1 && read.urls[0].first == url &&
                      read.urls[0].second.file == entry.file &&
                      read.urls[0].second.status == entry.status &&
                      read.urls[0].second.text == entry.text,
                  "the URL reads back");
    fuzz::Require(read.values.localUser == values.localUser &&
                      read.values.nextContent == values.nextContent &&
                      read.values.builds == values.builds &&
                      read.values.categoryRule == values.categoryRule,
                  "the values read back");
    return 0;
}
