// An asset's keywords as `backupkeywords` writes them, for the tests of keywords the database
// was given: the backup is a text soup, a line per asset, its KUID and then its keywords in
// quotes.
#pragma once

#include <string>

#include "asset_copies.h"
#include "tool_process.h"

namespace e2e {

// The keywords the backup gives the asset kuid; "(none)" when it has no line for it.
inline std::string BackedUpKeywords(Installation& install, const std::string& kuid) {
    const ToolResult backup = install.Run({"backupkeywords"});
    if (backup.exitCode != 0) return "(backupkeywords failed: " + backup.out + ")";
    const std::string text = ReadText(install.Root() / "KeywordsBackup.dat");
    const size_t line = text.find("\n" + kuid + " ");
    if (line == std::string::npos) return "(none)";
    const size_t open = text.find('"', line);
    const size_t close = text.find("\"\r\n", open + 1);
    if (open == std::string::npos || close == std::string::npos) return "(unreadable)";
    return text.substr(open + 1, close - open - 1);
}

} // namespace e2e
