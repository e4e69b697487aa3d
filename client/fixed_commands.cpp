// The daemon-free commands.
#include "client/fixed_commands.h"

#include <string>

#include "foundation/build_identity.h"
#include "foundation/console/console.h"

namespace KodrinUtil {

using BuildIdentity::kBuildNumber;
using BuildIdentity::kVersion;

int CommandVersion(CommandContext&) {
    PrintConsoleText("Build %d", kBuildNumber);
    return 0;
}

int CommandEcho(CommandContext& context) {
    std::string line;
    // Joins elements 2 onward, each followed by one space, so the line ends in a space; a null
    // element prints as empty.
    for (int i = 2; i < context.argc; ++i) {
        line += context.argv[i] ? context.argv[i] : "";
        line += ' ';
    }
    WriteConsoleText(line);
    return 0;
}

int CommandInstalledVersion(CommandContext&) {
    return kVersion;
}
// Returns only the low byte as the process result: a version of 0x1234 gives 0x34.
int CommandInstalledVersionLo(CommandContext&) {
    return kVersion & 0xFF;
}
// The second byte alone: 0x1234 gives 0x12; any bits above 16 are dropped.
int CommandInstalledVersionHi(CommandContext&) {
    return (kVersion >> 8) & 0xFF;
}
int CommandInstalledBuildNumber(CommandContext&) {
    return kBuildNumber;
}
// Splits the build number the same way as the version words above.
int CommandInstalledBuildNumberLo(CommandContext&) {
    return kBuildNumber & 0xFF;
}
int CommandInstalledBuildNumberHi(CommandContext&) {
    return (kBuildNumber >> 8) & 0xFF;
}

} // namespace KodrinUtil
