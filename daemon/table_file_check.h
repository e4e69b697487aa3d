// The check that tells a whole asset table file from a damaged one. The text reader takes
// any bytes (a file cut short reads as fewer records, garbage as an empty table), so the
// table file starts with a line of its own (after the byte-order mark): "checksum" and the
// FNV-1a 64 hash (hex, quoted) of every byte after that line. A file cut short anywhere, or
// changed, no longer matches it. A file without that line, from before it was written,
// must at least end with the closing brace of its last section, as every such file did. A
// table that fails the check is never read, so it is never written over with less.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// FNV-1a 64 of the bytes: the table file's checksum and the journal's entry hash.
uint64_t TableTextHash(std::string_view bytes);

// The table text (as the soup writer makes it) with its checksum line.
std::string WithTableChecksum(std::string_view text);

// Whether text is a whole table file; false with the cause in why.
bool IsWholeTableText(std::string_view text, std::string& why);
