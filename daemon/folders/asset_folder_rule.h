// What an asset folder may hold, one rule for the two ways a folder becomes an installed
// asset: a commit moves its edit copy into place and an install copies a folder given by
// path, and both check the folder by this rule before anything moves.
// - Folders and plain files only: a link (the config or any other entry), a FIFO, a device
//   or a socket is refused by name, since installed it would let files outside the asset
//   stand in for its own (or hold a reader up), and left out it would lose what the
//   creator meant to install.
// - One config: a config.txt beside a config.chump is refused, since config.chump is the
//   config and config.txt would lie beside it unread, unless it is the stub the daemon
//   wrote (the caller says), which the caller removes or leaves out.
// Each refusal is the end of a sentence: "<folder as shown> holds ...", without a full stop.
#pragma once

#include <filesystem>
#include <string>

// The first entry below folder (names in byte order, depth first) that is neither a folder
// nor a plain file, as a refusal naming it by its path below the folder; also a tree nested
// deeper than kMaxAssetFolderDepth, or a folder below it that cannot be read. Empty when the
// folder keeps the rule, and when the folder itself cannot be read, which its caller reports
// in its own words. The folder may be reached through a link; nothing below it is followed.
std::string ForeignEntryRefusal(const std::filesystem::path& folder, const std::string& shown);

// The refusal of a folder that is itself not a folder (a link to one, a plain or special
// file): the folder a commit moves into place must be the asset's own, since a link moved
// into place would let the folder it names stand in for the asset. Empty for a folder, and
// when nothing is there, which its caller reports in its own words. lstat decides.
std::string FolderItselfRefusal(const std::filesystem::path& folder, const std::string& shown);

// The refusal of a config.txt that lies beside the folder's config.chump.
std::string BothConfigsRefusal(const std::string& shown);

// The refusal of a tree nested deeper than kMaxAssetFolderDepth, which the walk of an
// archive entry gives in the same words.
std::string DepthRefusal(const std::string& shown);
