// The text table and journal that earlier daemons kept, read once to make the table store:
// "UserData/kavtable.txt" in config.txt syntax, written whole now and then, and the journal
// "kavtable.changes" of the changes since (table_journal.h):
//   localuser 12  nextcontent 100  builds "..."
//   assets   { 0 { kuid <kuid:12:1> location "local" folder "..." editing 0 name "..."
//                  category "..." region "..." era "..." keywords "..." description "..."
//                  author 12 build 3.5 flags 9,0,0,0 rating 255 parent <NULL>
//                  dependencies { 0 <kuid:..> } obsoletes { ... } localdata { key { ... } } } }
//   settings { <section> { ... } }   authors { 0 { id 5 account 7 name "..." } }
//   urls     { 0 { url "..." file "..." status 0 text "..." } }
//   generation 7    (journal entries of this generation follow it)
//   categories 1    (the category rule the records were filed by: asset_category.h)
// A journal entry holds "put { <record> }" (the record's new state) or "forget <kuid>".
// A table that fails its check (table_file_check.h) or a damaged journal is refused with
// the cause, and nothing is read. A record the store cannot keep (no KUID, a folder that is
// not a plain name inside "UserData", a location other than "local"), a second record of a
// KUID and a change that holds neither a record nor a KUID to forget are dropped, each with
// a line in the start log that names it, where it was and why. A journal without its table
// file, holding no change of an empty table, belongs to a table that was moved aside: there
// is then no table to read.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "daemon/assets/asset_table.h"
#include "daemon/assets/soup_text.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/file_system.h"
#include "daemon/store/table_file_check.h"
#include "daemon/store/table_journal.h"
#include "daemon/store/table_store.h"
#include "foundation/soup/acs_text.h"
#include "foundation/soup/chunk.h"
#include "foundation/streams/buffer_stream.h"

namespace fs = std::filesystem;

namespace {

Kiv::PString Name(const char* text) {
    return Kiv::PString(text);
}

// The soup of the text; a null handle when it holds nothing.
ACSChunkRef SoupOf(const std::string& text) {
    BufferStream buffer;
    buffer.Stream().WriteBytes(text.data(), text.size());
    buffer.Stream().Rewind();
    ACSChunkRef soup;
    ACSText::Parse(soup, buffer.Stream(), true);
    return soup;
}

std::vector<KUID> KUIDsOf(const ACSChunkRef& table) {
    std::vector<KUID> kuids;
    for (int32_t i = 0; i < table.CountTags(); ++i) {
        kuids.push_back(table.GetNamedTagAsKUID(table.GetIndexedTagName(i), KUID::Null()));
    }
    return kuids;
}

// "a,b,c,d", each 0..255; anything else leaves the bytes as they are.
void ReadFlags(const std::string& text, uint8_t (&flags)[4]) {
    uint8_t values[4] = {};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        size_t used = 0;
        int value = 0;
        try {
            value = std::stoi(text.substr(at), &used);
        } catch (...) {
            return;
        }
        if (value < 0 || value > 255) return;
        values[i] = static_cast<uint8_t>(value);
        at += used + 1;
    }
    std::copy(std::begin(values), std::end(values), std::begin(flags));
}

AssetRecord RecordOf(const ACSChunkRef& soup) {
    AssetRecord record;
    record.kuid = soup.GetNamedTagAsKUID(Name("kuid"), KUID::Null());
    record.location = SoupText(soup, "location");
    record.folder = SoupText(soup, "folder");
    record.editing = soup.GetNamedTagAsInt(Name("editing"), 0) != 0;
    record.name = SoupText(soup, "name");
    record.category = SoupText(soup, "category");
    record.region = SoupText(soup, "region");
    record.era = SoupText(soup, "era");
    record.keywords = SoupText(soup, "keywords");
    record.description = SoupText(soup, "description");
    record.author = soup.GetNamedTagAsInt(Name("author"), 0);
    record.build = soup.GetNamedTagAsFloat(Name("build"), 0.0f);
    ReadFlags(SoupText(soup, "flags"), record.flags);
    record.rating = soup.GetNamedTagAsInt(Name("rating"), 255);
    record.parent = soup.GetNamedTagAsKUID(Name("parent"), KUID::Null());
    record.dependencies = KUIDsOf(soup.GetNamedSoup(Name("dependencies")));
    record.obsoletes = KUIDsOf(soup.GetNamedSoup(Name("obsoletes")));
    const ACSChunkRef localData = soup.GetNamedSoup(Name("localdata"));
    for (int32_t i = 0; i < localData.CountTags(); ++i) {
        record.localData[std::string(localData.GetIndexedTagName(i).View())].CopyFrom(
            localData.GetIndexedSoup(i));
    }
    return record;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Why the store cannot keep the record, in the words of IsUsableRecord's rule; empty when
// it can.
std::string UnusableBecause(const AssetRecord& record) {
    if (IsUsableRecord(record)) return "";
    if (record.kuid.IsNull()) return "it names no KUID";
    const std::string& folder = record.folder;
    if (folder.empty()) return "it names no folder";
    if (!IsPlainFolderName(folder)) {
        return "its folder " + Quoted(folder) + " is not a plain name inside UserData";
    }
    if (record.location != "local") {
        return "its location " + Quoted(record.location) + " is not \"local\"";
    }
    return "the table store cannot keep it";
}

std::string Named(const KUID& kuid) {
    return std::string(kuid.ToTag().View());
}

// The files of the text table that are there.
std::vector<fs::path> LegacyFiles(const fs::path& userData) {
    std::vector<fs::path> files;
    for (const char* name : {kTableFileName, kTableJournalName})
        if (PathExists(userData / name)) files.push_back(userData / name);
    return files;
}

// The table file's text, checked; false with the cause.
bool ReadTableText(const fs::path& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.good() && !in.eof()) {
        error = "the asset table " + path.string() + " cannot be read";
        return false;
    }
    std::string why;
    if (IsWholeTableText(text, why)) return true;
    error = "the asset table " + path.string() + " cannot be used: " + why;
    return false;
}

} // namespace

bool AssetTable::ReadLegacyTableLocked(bool& found, std::vector<std::string>& log,
                                       std::string& error) {
    const fs::path table = UserData() / kTableFileName;
    const fs::path journalFile = UserData() / kTableJournalName;
    found = PathExists(table);
    std::string text;
    if (found && !ReadTableText(table, text, error)) {
        error += MoveAsideAdvice(LegacyFiles(UserData()));
        return false;
    }
    const uint64_t generation = found ? ReadTableLocked(SoupOf(text), log) : 0;
    TableJournal journal;
    if (!ReadTableJournal(journalFile, generation, journal, error)) {
        error += MoveAsideAdvice(LegacyFiles(UserData()));
        return false;
    }
    if (!found && journal.entries.empty()) {
        if (PathExists(journalFile)) {
            log.push_back(journalFile.string() +
                          " has no table file beside it to apply its changes to (it was moved "
                          "aside): the records are rebuilt from the asset folders");
        }
        return true;
    }
    found = true;
    for (const TableJournalEntry& entry : journal.entries) {
        std::string why;
        if (ApplyChangeLocked(SoupOf(entry.text), why)) continue;
        log.push_back("the change at byte " + std::to_string(entry.offset) + " of " +
                      journalFile.string() + " is dropped: " + why);
    }
    if (journal.tornTail) {
        log.push_back("the last change in " + journalFile.string() + ", at byte " +
                      std::to_string(*journal.tornTail) +
                      ", was cut short by a kill and is dropped");
    }
    if (journal.staleEntries > 0) {
        log.push_back(std::to_string(journal.staleEntries) + " changes in " + journalFile.string() +
                      " were of an older table file and are ignored");
    }
    return true;
}

void AssetTable::SetLegacyFilesAsideLocked(std::vector<std::string>& log) {
    for (const fs::path& file : LegacyFiles(UserData())) {
        fs::path aside;
        std::string error;
        if (SetFileAside(file, aside, error)) {
            log.push_back(file.string() + " set aside as " + aside.string() +
                          ": the asset table is " + (UserData() / kTableStoreName).string() +
                          " now");
        } else {
            log.push_back(error);
        }
    }
}

bool AssetTable::ApplyChangeLocked(const ACSChunkRef& change, std::string& why) {
    const KUID forgotten = change.GetNamedTagAsKUID(Name("forget"), KUID::Null());
    if (!forgotten.IsNull()) {
        Parked parked;
        ParkLocked(forgotten, parked);
        return true;
    }
    const ACSChunkRef put = change.GetNamedSoup(Name("put"));
    if (put.IsNull()) {
        why = "it holds neither a record to put nor a KUID to forget";
        return false;
    }
    AssetRecord record = RecordOf(put);
    why = UnusableBecause(record);
    if (!why.empty()) {
        why = "its record " + Named(record.kuid) + " cannot be kept: " + why;
        return false;
    }
    Parked replaced;
    ParkLocked(record.kuid, replaced);
    if (replaced.record.empty()) {
        InsertLocked(std::move(record));
        return true;
    }
    replaced.record.front() = std::move(record);
    PutBackLocked(replaced);
    return true;
}

uint64_t AssetTable::ReadTableLocked(const ACSChunkRef& table, std::vector<std::string>& log) {
    const std::string file = (UserData() / kTableFileName).string();
    localUser_ = table.GetNamedTagAsInt(Name("localuser"), -1);
    nextContent_ = table.GetNamedTagAsInt(Name("nextcontent"), 1);
    categoryRule_ = table.GetNamedTagAsInt(Name("categories"), 0);
    buildList_ = SoupText(table, "builds");
    const ACSChunkRef assets = table.GetNamedSoup(Name("assets"));
    Kiv::PString name;
    ACSChunkRef child;
    for (int32_t i = 0; !assets.IsNull() && assets->GetIndexedChild(i, name, child); ++i) {
        AssetRecord record = RecordOf(child);
        std::string why = UnusableBecause(record);
        if (why.empty() && FindLocked(record.kuid)) why = "a record of that KUID comes before it";
        if (why.empty()) {
            InsertLocked(std::move(record));
            continue;
        }
        log.push_back("the record " + Named(record.kuid) + " (" + Quoted(std::string(name.View())) +
                      " of the assets) in " + file + " is dropped: " + why);
    }
    const ACSChunkRef settings = table.GetNamedSoup(Name("settings"));
    for (int32_t i = 0; i < settings.CountTags(); ++i) {
        settings_[std::string(settings.GetIndexedTagName(i).View())].CopyFrom(
            settings.GetIndexedSoup(i));
    }
    const ACSChunkRef authors = table.GetNamedSoup(Name("authors"));
    for (int32_t i = 0; i < authors.CountTags(); ++i) {
        const ACSChunkRef soup = authors.GetIndexedSoup(i);
        authors_[soup.GetNamedTagAsInt(Name("id"), 0)] = {
            soup.GetNamedTagAsInt(Name("account"), -1), SoupText(soup, "name")};
    }
    const ACSChunkRef urls = table.GetNamedSoup(Name("urls"));
    for (int32_t i = 0; i < urls.CountTags(); ++i) {
        const ACSChunkRef soup = urls.GetIndexedSoup(i);
        urls_[SoupText(soup, "url")] = {SoupText(soup, "file"),
                                        soup.GetNamedTagAsInt(Name("status"), 0),
                                        SoupText(soup, "text")};
    }
    return static_cast<uint64_t>(std::max(table.GetNamedTagAsInt(Name("generation"), 0), 0));
}
