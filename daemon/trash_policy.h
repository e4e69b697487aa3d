// What the trash keeps: the last earlier copy of each asset folder, which is what an undo
// needs, and nothing more. Copies of one folder are named "name", "name.2", "name.3" and on
// (an asset's edits set aside are a family of their own, "name-edited"); a new copy pushes
// out the older ones of its family, and a repair trims a trash that older runs filled to the
// newest copy of every family (the highest number, as names were handed out in order).
#pragma once

#include <filesystem>
#include <string>

// Whether entry is a copy of the folder name in the trash: "name" or "name.<number>".
bool IsTrashCopyOf(const std::string& entry, const std::string& name);

// Deletes every copy of name in the trash but kept.
void KeepOnlyLatestInTrash(const std::filesystem::path& trash, const std::string& name,
                           const std::filesystem::path& kept);

// Trims every family of the trash to its newest copy; how many folders were deleted.
int TidyTrash(const std::filesystem::path& trash);
