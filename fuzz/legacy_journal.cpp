// The journal of earlier daemons, built from the input so that mutations reach the entries'
// texts and the step that applies them: the input is a list of entries, each a shape byte
// and then its text up to a line "%%" (that line not included). Each entry is framed as
// those daemons framed it, "@change <generation> <length> <FNV-1a 64>" and the text; the
// shape byte chooses its generation (bits 0-1: 3 is generation 7, of an older table file,
// else 0) and whether it is whole (bits 2-3: 0 or 1), has a wrong hash (2) or is cut short
// (3, to a part of its bytes that bits 4-7 choose). The reader's verdict is then known: a
// journal whose first bad entry has a whole one after it is damage, any other is read with
// the whole entries before its first bad one. The import of a small table with the journal
// beside it must take what the reader takes, applying every "put" and "forget" of it.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "daemon/store/table_journal.h"
#include "foundation/text/fnv1a.h"
#include "table_fuzz.h"

namespace {

// A whole table of generation 0, so the journal's entries of generation 0 apply to it.
constexpr char kTable[] = "generation 0\nassets\n{\n  0\n  {\n    kuid <kuid:1:1>\n"
                          "    location \"local\"\n    folder \"a\"\n  }\n}\nurls\n{\n}\n";
constexpr std::string_view kSeparator = "\n%%";
constexpr std::string_view kEntryMark = "@change ";
constexpr size_t kMaxEntries = 16;

enum class Shape { Whole, WrongHash, Cut };

struct Entry {
    uint64_t generation = 0;
    Shape shape = Shape::Whole;
    std::string text;
    std::string framed;
};

Entry EntryOf(uint8_t control, std::string_view text) {
    Entry entry;
    entry.generation = (control & 3) == 3 ? 7 : 0;
    const int shape = (control >> 2) & 3;
    entry.shape = shape < 2 ? Shape::Whole : shape == 2 ? Shape::WrongHash : Shape::Cut;
    entry.text = text;
    const uint64_t hash = Fnv1a64(text) ^ (entry.shape == Shape::WrongHash ? 1 : 0);
    char header[96];
    std::snprintf(header, sizeof header, "@change %llu %zu %016llx\n",
                  static_cast<unsigned long long>(entry.generation), text.size(),
                  static_cast<unsigned long long>(hash));
    entry.framed = std::string(header) + entry.text;
    if (entry.shape == Shape::Cut) {
        // Somewhere from just after its first byte to just before its last.
        const size_t keep = 1 + (control >> 4) * (entry.framed.size() - 2) / 15;
        entry.framed.resize(keep);
    }
    return entry;
}

// Whether the text could make the journal read otherwise than its shapes say: a mark in it
// may read as an entry of its own, and an ending that begins a mark may be made whole
// again, when the entry is cut there, by the mark of the entry after it.
bool MayReadOtherwise(std::string_view text) {
    if (text.find(kEntryMark) != std::string_view::npos) return true;
    for (size_t n = 1; n < kEntryMark.size(); ++n)
        if (text.ends_with(kEntryMark.substr(0, n))) return true;
    return false;
}

std::vector<Entry> EntriesOf(std::string_view input) {
    std::vector<Entry> entries;
    while (!input.empty() && entries.size() < kMaxEntries) {
        const size_t end = std::min(input.find(kSeparator, 1), input.size());
        entries.push_back(EntryOf(static_cast<uint8_t>(input[0]), input.substr(1, end - 1)));
        input.remove_prefix(std::min(end + kSeparator.size(), input.size()));
    }
    return entries;
}

// What the reader must give for the entries.
struct Verdict {
    bool read = true;
    std::vector<std::string> texts; // of the whole entries of generation 0
    int stale = 0;
    std::optional<size_t> tornTail;
};

Verdict Expected(const std::vector<Entry>& entries) {
    Verdict verdict;
    size_t first = 0;
    size_t offset = 0;
    for (; first < entries.size() && entries[first].shape == Shape::Whole; ++first) {
        if (entries[first].generation == 0) {
            verdict.texts.push_back(entries[first].text);
        } else {
            ++verdict.stale;
        }
        offset += entries[first].framed.size();
    }
    if (first == entries.size()) return verdict;
    verdict.tornTail = offset;
    for (size_t i = first + 1; i < entries.size(); ++i)
        if (entries[i].shape == Shape::Whole) verdict.read = false;
    return verdict;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    const std::vector<Entry> entries =
        EntriesOf(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string text;
    bool marked = false;
    for (const Entry& entry : entries) {
        text += entry.framed;
        marked = marked || MayReadOtherwise(entry.text);
    }
    TableJournal journal;
    std::string why;
    const bool read = ParseTableJournal(text, 0, journal, why);
    fuzz::Require(read == why.empty(), "a journal reads or has a cause");
    // Otherwise the verdict is only the reader's.
    if (!marked) {
        const Verdict expected = Expected(entries);
        fuzz::Require(read == expected.read,
                      "a journal is damaged exactly when a whole entry follows a bad one");
        if (read) {
            fuzz::Require(journal.entries.size() == expected.texts.size(),
                          "every whole entry before the first bad one is read");
            for (size_t i = 0; i < journal.entries.size(); ++i)
                fuzz::Require(journal.entries[i].text == expected.texts[i],
                              "entries read as written");
            fuzz::Require(journal.staleEntries == expected.stale,
                          "entries of older tables are counted");
            fuzz::Require(journal.tornTail == expected.tornTail, "the torn tail is found");
        }
    }
    fuzz::Require(fuzz::ImportLegacyTable(kTable, text) == read,
                  "the import takes the journal the reader takes");
    return 0;
}
