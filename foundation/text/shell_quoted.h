// Text as one word of a shell's command line, for advice a user runs as printed (the
// daemon's ways out of a failed step, its refusals of a store's files): in single quotes,
// each single quote in it closed, escaped and opened again, so no space, quote or other
// character of a path changes the command.
#pragma once

#include <string>

// "'/srv/my kodrin/it'\''s'" for /srv/my kodrin/it's.
std::string ShellQuoted(const std::string& text);
