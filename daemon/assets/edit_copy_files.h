// The files of an edit copy a commit is about to move into place, made the asset's own first,
// so a commit installs what an install of the same folder would: an install copies every
// file, so the installed asset shares no file with a folder outside it and holds only files
// the daemon can read. A file of the edit copy that has other names (hard links, possibly
// outside UserData) is copied beside itself and the copy takes its name, so a later write to
// the other name never changes the installed asset; a file the daemon cannot read is refused
// by name, as an install refuses to copy it, since the installed asset could then be neither
// archived nor edited.
#pragma once

#include <filesystem>
#include <string>

// Walks the edit copy (which keeps the rule of daemon/folders/asset_folder_rule.h: folders and
// plain files only); the refusal, the end of a sentence after shown, when a file cannot be read or
// made the copy's own; empty when every file is the copy's own and readable. Each copy is
// made beside the edit copy, in the folder that holds it (so on its file system, wherever the
// rest of UserData lies), as "<pid>_own-copy.moving", and renamed over its file: a kill while
// it is made leaves no part of a file in the edit copy, only a copy cut short, which the next
// start removes by its ending (daemon/folders/set_aside_endings.h).
std::string OwnEditCopyFiles(const std::filesystem::path& editCopy, const std::string& shown);
