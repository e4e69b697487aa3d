// The install commands and what they share with other subsystems. installcdp has the
// daemon install an archive file (request 40); installfrompath sends every asset folder
// found at or below a folder as request 39, the daemon doing the copying. Paths are made
// absolute here, because the daemon runs in a working folder of its own; the dispatcher
// has refused a missing one before a command runs.
#pragma once

#include <cstdint>

#include "client/command_context.h"
#include "client/commands/install_conflict_handler.h"
#include "engine/file_path.h"
#include "engine/pstring.h"
#include "foundation/soup/chunk_ref.h"
#include "validation/specs/asset_config_soup.h"

class ResultsLog;

namespace KodrinUtil {

int CommandInstallCDP(CommandContext& context);
int CommandInstallFromPath(CommandContext& context);

// What a walk of InstallFromPath left undone, folder by folder.
struct InstallFromPathCounts {
    int32_t lost = 0;    // asset folders whose request got no answer: the link is gone
    int32_t refused = 0; // asset folders the daemon answered without installing (null KUID)
    int32_t unread = 0;  // folders that could not be read, so what lies below is unknown
};

// Sends each asset folder (one holding "config.txt" or "config.chump") at or below path as
// request 39 with the option, the log, the out byte and the handler, and answers how many
// it sent. An asset folder is not searched further. Folders reached through a symbolic
// link are sent when they are asset folders but never searched, so a link loop ends; each
// such folder not searched gets a warning naming it. The walk stops after an entry when
// the handler has been cancelled. A folder that cannot be read, and one whose request got
// no answer because the link is gone, add an error naming it; counts, when given, takes
// them and the folders the daemon did not install.
int32_t InstallFromPath(const Kiv::File::Path& path, ResultsLog& log, int32_t option, bool& result,
                        ConflictQuestionHandler* handler, InstallFromPathCounts* counts = nullptr);

// The cause named when a request got no answer because the link to the daemon is gone (added
// through AddLinkLostError, so the dispatcher does not say it again).
inline constexpr const char* kLinkLost = "the connection to the asset database was lost.";

// A command's path argument as typed, made absolute against the current working folder.
Kiv::File::Path AbsoluteArgumentPath(const char* argument);

} // namespace KodrinUtil
