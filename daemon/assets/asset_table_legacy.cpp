// The asset table's import of the text table and journal of earlier daemons
// (daemon/store/legacy_table_file.h).
#include <algorithm>

#include "daemon/assets/asset_table.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/file_system.h"
#include "daemon/store/legacy_table_file.h"
#include "daemon/store/soup_text.h"
#include "daemon/store/table_journal.h"
#include "daemon/store/table_store.h"
#include "foundation/soup/chunk.h"

namespace fs = std::filesystem;

namespace {

Kiv::PString Name(const char* text) {
    return Kiv::PString(text);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Named(const KUID& kuid) {
    return std::string(kuid.ToTag().View());
}

} // namespace

// Reads the earlier daemon's table, then its journal, whose reader is given the table's generation
// so that changes written against an older table file are counted as stale. found tells
// MakeStoreLocked whether anything was imported; false leads to a rebuild from the asset folders.
// A read failure adds advice to move the legacy files aside and returns false, which stops the
// start.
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
    // Without a table file the generation is 0, and the journal is applied to an empty table.
    const uint64_t generation = found ? ReadTableLocked(LegacySoup(text), log) : 0;
    TableJournal journal;
    if (!ReadTableJournal(journalFile, generation, journal, error)) {
        error += MoveAsideAdvice(LegacyFiles(UserData()));
        return false;
    }
    // Neither a table nor any journal entry: found stays false. A journal file with no entries is
    // only logged, because it is not applied.
    if (!found && journal.entries.empty()) {
        if (PathExists(journalFile)) {
            log.push_back(journalFile.string() +
                          " has no table file beside it to apply its changes to (it was moved "
                          "aside): the records are rebuilt from the asset folders");
        }
        return true;
    }
    // Journal entries alone still count as an import, even with no table file under them.
    found = true;
    // Entries are applied in file order, so a later change of a KUID overrides an earlier one. An
    // entry that cannot be applied is logged by its byte offset and skipped, and the rest still
    // apply.
    for (const TableJournalEntry& entry : journal.entries) {
        std::string why;
        if (ApplyChangeLocked(LegacySoup(entry.text), why)) continue;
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

// Runs only after the store is open and read. A file that cannot be set aside is logged and does
// not stop the start.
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

// A non-null "forget" KUID is handled before any "put" in the same change. The parked record is
// then dropped, so the KUID is forgotten.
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
    AssetRecord record = LegacyRecord(put);
    // A record UnusableBecause rejects is not put, and the table stays as it was.
    why = UnusableBecause(record);
    if (!why.empty()) {
        why = "its record " + Named(record.kuid) + " cannot be kept: " + why;
        return false;
    }
    // A put of a KUID already held replaces that record through park and put-back. A new KUID is
    // inserted.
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

// Missing tags take defaults: localuser -1, nextcontent 1, categories 0. The category rule read
// here is what MakeStoreLocked compares with kAssetCategoryRule to decide whether to refile
// categories.
uint64_t AssetTable::ReadTableLocked(const ACSChunkRef& table, std::vector<std::string>& log) {
    const std::string file = (UserData() / kTableFileName).string();
    localUser_ = table.GetNamedTagAsInt(Name("localuser"), -1);
    nextContent_ = table.GetNamedTagAsInt(Name("nextcontent"), 1);
    categoryRule_ = table.GetNamedTagAsInt(Name("categories"), 0);
    buildList_ = SoupText(table, "builds");
    const ACSChunkRef assets = table.GetNamedSoup(Name("assets"));
    Kiv::PString name;
    ACSChunkRef child;
    // Children are read by index until GetIndexedChild fails. A missing "assets" soup reads no
    // records.
    for (int32_t i = 0; !assets.IsNull() && assets->GetIndexedChild(i, name, child); ++i) {
        AssetRecord record = LegacyRecord(child);
        std::string why = UnusableBecause(record);
        // The first record of a KUID wins. A later one with the same KUID is dropped and logged
        // with its child name.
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
        // Authors are keyed by their "id" tag (default 0), so a repeated id keeps the last one
        // read.
        authors_[soup.GetNamedTagAsInt(Name("id"), 0)] = {
            soup.GetNamedTagAsInt(Name("account"), -1), SoupText(soup, "name")};
    }
    const ACSChunkRef urls = table.GetNamedSoup(Name("urls"));
    for (int32_t i = 0; i < urls.CountTags(); ++i) {
        const ACSChunkRef soup = urls.GetIndexedSoup(i);
        // URLs are keyed by their "url" text, and a repeated url likewise keeps the last one.
        urls_[SoupText(soup, "url")] = {SoupText(soup, "file"),
                                        soup.GetNamedTagAsInt(Name("status"), 0),
                                        SoupText(soup, "text")};
    }
    // A negative generation is clamped before the unsigned cast; for example, -5 becomes 0 rather
    // than a huge value.
    return static_cast<uint64_t>(std::max(table.GetNamedTagAsInt(Name("generation"), 0), 0));
}
