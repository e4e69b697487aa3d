// What the trash keeps: the last earlier copy of each asset folder, which is what an undo
// needs, and nothing more. Copies of one folder are named "name", "name.2", "name.3" and on
// (an asset's edits set aside are a family of their own, "name-edited"), each new one under
// the first free number. A move by an asset change pushes out the older copies of its
// family and then takes the plain name, so a family is normally one copy, "name"; the
// start-up repair keeps everything, its copies taking the next numbers after it. A repair
// trims a trash that older runs filled to the newest copy of every family (the highest
// number, as names were handed out in order) under the plain name, so no gap is left for a
// newer copy to take a lower number. A copy pushed out is given up (GiveUpFolder), never
// deleted where it lies, so a kill never leaves a part of it under a copy's name.
#pragma once

#include <filesystem>
#include <string>

// Names tried for the copies of one folder before a deletion is refused.
inline constexpr int kMaxTrashCopies = 1000;

// Copy number n (from 1) of the folder name in the trash: "name", then "name.<n>".
std::filesystem::path TrashCopyPath(const std::filesystem::path& trash, const std::string& name,
                                    int n);

// Deletes the other copies of name after kept was moved in under the first free copy name,
// then renames kept to the plain name when it is free; answers where kept is now. Only the
// names up to the first one free past kept are looked at, so the cost does not grow with
// the trash; what older runs left beyond a gap waits for a repair.
std::filesystem::path KeepOnlyLatestInTrash(const std::filesystem::path& trash,
                                            const std::string& name,
                                            const std::filesystem::path& kept);

// Trims every family of the trash to its newest copy, which then takes the plain name; how
// many folders were deleted.
int TidyTrash(const std::filesystem::path& trash);
