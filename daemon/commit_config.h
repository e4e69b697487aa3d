// The config a commit installs, read from the edit copy before any folder moves: a commit
// whose edit copy holds no readable config, or a config that names another asset, is
// refused and leaves both the edit copy and the installed folder as they were. The config is
// "config.txt", else "config.chump" (an install through an archive writes the binary form).
// A config without a "kuid" tag names no other asset and is taken as the asset's own (the
// record's KUID stands), but it must then at least say its "kind": text that names neither
// is not a config.
#pragma once

#include <filesystem>
#include <string>

#include "foundation/kuid/kuid.h"
#include "foundation/soup/chunk_ref.h"

// The edit copy's config; a null handle, with the reason (a sentence's end, no full stop)
// in why, when it cannot be committed as kuid's.
ACSChunkRef ReadCommitConfig(const std::filesystem::path& editCopy, const KUID& kuid,
                             std::string& why);
