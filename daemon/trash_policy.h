// What the trash keeps: the last earlier copy of each asset folder, which is what an undo
// needs, and nothing more. Copies of one folder form a family named "name", "name.2",
// "name.3" and on (an asset's edits set aside are a family of their own, "name-edited").
// One rule says which copy of a family is the newest, for every move and every trim: the
// plain name, when a copy has it, else the highest number. A move by an asset change
// (MoveToTrash) gives up the copies the family holds and then takes the plain name, so the
// copy a deletion, an install over an asset, a commit or a revert has just kept is the
// newest for every later trim, whatever numbers the trash holds: a gap in the numbers, or a
// numbered folder of the user's, changes nothing. The start-up repair keeps what it finds
// (KeepInTrash), under the first free name, deleting nothing. A repair trims a trash that
// older runs filled to the newest copy of every family, under the plain name. A copy pushed
// out is given up (GiveUpFolder), never deleted where it lies, so a kill never leaves a part
// of it under a copy's name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Names tried for the copies of one folder before a move into the trash is refused.
inline constexpr int kMaxTrashCopies = 1000;

// Copy number n (from 1) of the folder name in the trash: "name", then "name.<n>".
std::filesystem::path TrashCopyPath(const std::filesystem::path& trash, const std::string& name,
                                    int n);

// The copies of name in the trash, newest first by the rule above (every number is looked
// at: an older daemon's trash may hold copies beyond a gap).
std::vector<std::filesystem::path> TrashCopiesNewestFirst(const std::filesystem::path& trash,
                                                          const std::string& name);

// Moves folder into the trash as the newest copy of name: the copies of name up to the first
// gap in their numbers are given up first (older ones beyond a gap wait for a repair's trim),
// then folder takes the plain name; kept: where it went. False with the cause in error,
// folder then where it was (a copy that could not be given up keeps the plain name taken).
bool MoveToTrash(const std::filesystem::path& folder, const std::filesystem::path& trash,
                 const std::string& name, std::filesystem::path& kept, std::string& error);
// Moves folder into the first free copy name of name, deleting nothing: the start-up
// repair's keeping of a folder no record names, and a leftover's that a change finds in its
// way. False with the cause in error.
bool KeepInTrash(const std::filesystem::path& folder, const std::filesystem::path& trash,
                 const std::string& name, std::filesystem::path& kept, std::string& error);

// Trims every family of the trash to its newest copy, which then takes the plain name; how
// many folders were given up. A family holding one of the names in keep (a folder a step
// still owed needs) is left as it is.
int TidyTrash(const std::filesystem::path& trash, const std::vector<std::string>& keep = {});
