// The text table of earlier daemons: the check that tells a whole table from a damaged one
// (with and without its checksum line), then the import of a table that passes it, which
// reads every record, setting, author and URL of it into a fresh installation's store.
#include "daemon/store/table_file_check.h"
#include "table_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const bool whole = IsWholeTableText(text, why);
    fuzz::Require(whole == why.empty(), "a table is whole or has a cause");
    if (!whole) return 0;
    fuzz::Require(fuzz::ImportLegacyTable(text, ""), "a whole table is imported");
    return 0;
}
