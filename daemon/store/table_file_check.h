// The check that tells a whole text table file, as earlier daemons wrote it, from a damaged
// one, before it is imported into the table store. The text reader takes any bytes (a file
// cut short reads as fewer records, garbage as an empty table), so those daemons started
// the file with a line of its own (after the byte-order mark): "checksum" and the FNV-1a 64
// hash (hex, quoted) of every byte after that line. A file cut short anywhere, or changed,
// no longer matches it. A file without that line, from before it was written, is taken as
// whole only when the text reader would read it to its end, closing every section it opens,
// and its last top-level tag is the section "urls", closed: those daemons wrote the same
// tags in the same order every time, that section last, so a file cut anywhere before its
// end lacks it. A table that fails the check is never read, so nothing is built from part
// of it.
#pragma once

#include <string>
#include <string_view>

// Whether text is a whole table file; false with the cause in why.
bool IsWholeTableText(std::string_view text, std::string& why);
