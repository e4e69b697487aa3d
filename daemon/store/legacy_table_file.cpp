// Reading the text table and journal of earlier daemons (legacy_table_file.h).
#include "daemon/store/legacy_table_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/file_system.h"
#include "daemon/store/soup_text.h"
#include "daemon/store/table_file_check.h"
#include "daemon/store/table_store.h"
#include "foundation/soup/acs_text.h"
#include "foundation/streams/buffer_stream.h"

namespace fs = std::filesystem;

namespace {

Kiv::PString Name(const char* text) {
    return Kiv::PString(text);
}

// Reads every tag of the table by index, in order, as a KUID. A tag that does not hold one gives
// KUID::Null(), so the vector has one entry per tag.
std::vector<KUID> KUIDsOf(const ACSChunkRef& table) {
    std::vector<KUID> kuids;
    for (int32_t i = 0; i < table.CountTags(); ++i) {
        kuids.push_back(table.GetNamedTagAsKUID(table.GetIndexedTagName(i), KUID::Null()));
    }
    return kuids;
}

// "a,b,c,d", each 0..255; anything else leaves the bytes as they are.
void ReadFlags(const std::string& text, uint8_t (&flags)[4]) {
    // The four values are parsed into a scratch array and copied only after all four pass. A bad
    // or short field returns early and leaves the bytes untouched.
    uint8_t values[4] = {};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        size_t used = 0;
        int value = 0;
        try {
            // std::stoi skips leading blanks and stops at the first character that is not a digit.
            // For "1,2,3" the fourth substr starts past the end and throws std::out_of_range,
            // which the catch turns into a return.
            value = std::stoi(text.substr(at), &used);
        } catch (...) {
            return;
        }
        if (value < 0 || value > 255) return;
        values[i] = static_cast<uint8_t>(value);
        // Steps over the number and then exactly one separator character, whatever it is. For
        // "9,0,0,0", at goes 0, 2, 4, 6, and any text after the fourth value is ignored.
        at += used + 1;
    }
    std::copy(std::begin(values), std::end(values), std::begin(flags));
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

ACSChunkRef LegacySoup(const std::string& text) {
    BufferStream buffer;
    buffer.Stream().WriteBytes(text.data(), text.size());
    // The stream is rewound after the write, so Parse reads the text from its first byte.
    buffer.Stream().Rewind();
    ACSChunkRef soup;
    ACSText::Parse(soup, buffer.Stream(), true);
    return soup;
}

AssetRecord LegacyRecord(const ACSChunkRef& soup) {
    AssetRecord record;
    record.kuid = soup.GetNamedTagAsKUID(Name("kuid"), KUID::Null());
    record.location = SoupText(soup, "location");
    record.folder = SoupText(soup, "folder");
    // Any nonzero integer counts as editing, and an absent tag counts as not editing.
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
    // An absent rating reads as 255.
    record.rating = soup.GetNamedTagAsInt(Name("rating"), 255);
    record.parent = soup.GetNamedTagAsKUID(Name("parent"), KUID::Null());
    record.dependencies = KUIDsOf(soup.GetNamedSoup(Name("dependencies")));
    record.obsoletes = KUIDsOf(soup.GetNamedSoup(Name("obsoletes")));
    const ACSChunkRef localData = soup.GetNamedSoup(Name("localdata"));
    for (int32_t i = 0; i < localData.CountTags(); ++i) {
        // Each localdata tag's name becomes the map key, and its soup is copied into that entry.
        record.localData[std::string(localData.GetIndexedTagName(i).View())].CopyFrom(
            localData.GetIndexedSoup(i));
    }
    return record;
}

// The checks run in a fixed order and the first one that fails gives the reason. A record that
// IsUsableRecord rejects for any other cause gets the general last sentence.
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

std::vector<fs::path> LegacyFiles(const fs::path& userData) {
    std::vector<fs::path> files;
    // The table file comes before the journal. Only files that exist are listed.
    for (const char* name : {kTableFileName, kTableJournalName})
        if (PathExists(userData / name)) files.push_back(userData / name);
    return files;
}

bool ReadTableText(const fs::path& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened sets failbit without eof, so it is reported as unreadable. A
    // read that ends at the end of the file leaves eof set and passes.
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.good() && !in.eof()) {
        error = "the asset table " + path.string() + " cannot be read";
        return false;
    }
    std::string why;
    // Only text that passes the table check is handed back. Otherwise the check's cause is added
    // to the error.
    if (IsWholeTableText(text, why)) return true;
    error = "the asset table " + path.string() + " cannot be used: " + why;
    return false;
}
