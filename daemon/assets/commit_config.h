// The config a commit installs, read from the edit copy before any folder moves: a commit
// whose edit copy breaks the rule of what an asset folder may hold
// (daemon/folders/asset_folder_rule.h: a link, a special file, both configs), holds no readable
// config, or a config that names another asset, is refused and leaves both the edit copy and the
// installed folder as they were. The config is the one the rule of daemon/assets/folder_config.h
// chooses: "config.chump" when the edit copy holds one (an install through an archive writes the
// binary form), else "config.txt". So that the installed folder holds one config, a config.txt
// beside a config.chump is taken away when it is the stub the daemon wrote at the asset's creation,
// and refused otherwise: it may be the creator's work, which a commit never deletes. A config
// without a "kuid" tag names no other asset and is taken as the asset's own (the record's KUID
// stands), but it must then at least say its "kind": text that names neither is not a config. The
// edit copy itself must be a folder, never a link to one, and its files are made its own
// (daemon/assets/edit_copy_files.h) before it moves: a file with other names is copied, one the
// daemon cannot read refuses the commit.
#pragma once

#include <filesystem>
#include <string>

#include "foundation/kuid/kuid.h"
#include "foundation/soup/chunk_ref.h"

// The edit copy's config; a null handle, with the reason (a sentence's end, no full stop)
// in why, when it cannot be committed as kuid's. name is the record's name, which the stub
// config.txt of a created asset holds; that stub is removed from beside a config.chump
// once the config is found committable, and its files are made its own
// (edit_copy_files.h).
ACSChunkRef ReadCommitConfig(const std::filesystem::path& editCopy, const KUID& kuid,
                             const std::string& name, std::string& why);
