// Reading the earlier daemons' journal. After an entry that is not whole, the rest of the
// file is searched for any whole entry, whatever lies around it: those daemons wrote each
// entry at the end of the last whole one (a failed append they could not cut back was
// written over by the next, from its start), so bytes that are not a whole entry lie only
// after every whole one, and a whole entry found after them means the file was damaged. The
// search bounds the bytes it hashes, so a hostile file of many entry marks costs time in
// proportion to its size; a file past that bound is taken for damaged.
#include "daemon/store/table_journal.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "daemon/folders/file_system.h"
#include "foundation/text/fnv1a.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEntryMark = "@change ";

struct Entry {
    uint64_t generation = 0;
    uint64_t hash = 0;
    size_t bodyStart = 0;
    size_t end = 0; // just past the body
};

// An unsigned number in base at text[at], up to a space or a line end; false when there is
// none, it overflows or it does not end there.
bool ReadNumber(std::string_view text, size_t& at, int base, uint64_t& value) {
    const size_t end = text.find_first_of(" \n", at);
    if (end == std::string_view::npos || end == at) return false;
    const std::from_chars_result result =
        std::from_chars(text.data() + at, text.data() + end, value, base);
    if (result.ec != std::errc() || result.ptr != text.data() + end) return false;
    at = end + 1;
    return true;
}

// The header of an entry at `at` and where its body lies, when the body fits the text.
bool FramedAt(std::string_view text, size_t at, Entry& entry) {
    if (text.substr(at, kEntryMark.size()) != kEntryMark) return false;
    size_t cursor = at + kEntryMark.size();
    uint64_t length = 0;
    if (!ReadNumber(text, cursor, 10, entry.generation) || !ReadNumber(text, cursor, 10, length) ||
        !ReadNumber(text, cursor, 16, entry.hash) || length > text.size() - cursor) {
        return false;
    }
    entry.bodyStart = cursor;
    entry.end = cursor + static_cast<size_t>(length);
    return true;
}

bool IsWhole(std::string_view text, const Entry& entry) {
    return Fnv1a64(text.substr(entry.bodyStart, entry.end - entry.bodyStart)) == entry.hash;
}

// Whether a whole entry starts after the position bad, whatever follows it: another entry,
// the start of one cut short anywhere (inside its mark too), or other bytes.
bool WholeEntryFollows(std::string_view text, size_t bad) {
    uint64_t budget = 4 * static_cast<uint64_t>(text.size()) + 65536;
    for (size_t at = text.find(kEntryMark, bad + 1); at != std::string_view::npos;
         at = text.find(kEntryMark, at + 1)) {
        Entry entry;
        if (!FramedAt(text, at, entry)) continue;
        const uint64_t cost = entry.end - entry.bodyStart;
        if (cost > budget) return true;
        budget -= cost;
        if (IsWhole(text, entry)) return true;
    }
    return false;
}

} // namespace

bool ParseTableJournal(std::string_view text, uint64_t generation, TableJournal& journal,
                       std::string& why) {
    size_t at = 0;
    while (at < text.size()) {
        Entry entry;
        if (!FramedAt(text, at, entry) || !IsWhole(text, entry)) {
            if (WholeEntryFollows(text, at)) {
                why = "it is damaged: the entry at byte " + std::to_string(at) +
                      " is not whole, and a whole entry follows it";
                return false;
            }
            journal.tornTail = at;
            return true;
        }
        const std::string_view body = text.substr(entry.bodyStart, entry.end - entry.bodyStart);
        if (entry.generation == generation) {
            journal.entries.push_back({at, std::string(body)});
        } else {
            ++journal.staleEntries;
        }
        at = entry.end;
    }
    return true;
}

bool ReadTableJournal(const fs::path& path, uint64_t generation, TableJournal& journal,
                      std::string& error) {
    if (!PathExists(path)) return true;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (!in.good() && !in.eof()) {
        error = "the asset table's journal " + path.string() + " cannot be read";
        return false;
    }
    std::string why;
    if (ParseTableJournal(text, generation, journal, why)) return true;
    error = "the asset table's journal " + path.string() + " cannot be used: " + why;
    return false;
}
