// The journal of the text table file that earlier daemons kept ("UserData/kavtable.changes"),
// read once when such a table is imported into the table store (table_store.h). Each entry
// is a line "@change <generation> <length> <hash>" and then length bytes of text; the hash
// (FNV-1a 64, hex) tells a whole entry from one a kill cut short. Every append was flushed
// before it counted, so only the last entry can have been cut short by a kill: a bad entry
// with a whole one anywhere after it is damage, however the file ends, and the journal is
// refused. An entry counts only for the table file of its generation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TableJournalEntry {
    size_t offset = 0; // of its "@change" line in the file
    std::string text;
};

struct TableJournal {
    // The whole entries of the generation asked for, in the file's order.
    std::vector<TableJournalEntry> entries;
    // Whole entries of other generations (changes the table file holds already).
    int staleEntries = 0;
    // Where the last entry, cut short, begins (it is not among the entries).
    std::optional<size_t> tornTail;
};

// Reads the journal text; false with why when it is damaged.
bool ParseTableJournal(std::string_view text, uint64_t generation, TableJournal& journal,
                       std::string& why);
// Reads the journal file (a missing file is an empty journal); false with the cause when it
// cannot be read or is damaged.
bool ReadTableJournal(const std::filesystem::path& path, uint64_t generation, TableJournal& journal,
                      std::string& error);
