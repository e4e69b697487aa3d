// The journal of earlier daemons: the reader that tells a kill's torn last entry from
// damage, then the import of a small table with the journal beside it, which applies every
// whole entry ("put" of a record, "forget" of one) to it.
#include "daemon/table_journal.h"
#include "table_fuzz.h"

namespace {

// A whole table of generation 0, so the journal's entries of generation 0 apply to it.
constexpr char kTable[] = "generation 0\nassets\n{\n  0\n  {\n    kuid <kuid:1:1>\n"
                          "    location \"local\"\n    folder \"a\"\n  }\n}\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TableJournal journal;
    std::string why;
    const bool read = ParseTableJournal(text, 0, journal, why);
    fuzz::Require(read == why.empty(), "a journal reads or has a cause");
    size_t bytes = 0;
    for (const std::string& entry : journal.entries)
        bytes += entry.size();
    fuzz::Require(bytes <= size, "entries lie inside the journal");
    fuzz::Require(fuzz::ImportLegacyTable(kTable, text) == read,
                  "the import takes the journal the reader takes");
    return 0;
}
