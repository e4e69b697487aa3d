// What the trash keeps: the last earlier copy of each asset folder, which is what an undo
// needs, and nothing more. Copies of one folder form a family named "name", "name.2",
// "name.3" and on (an asset's edits set aside are a family of their own, "name-edited").
// One rule says which copy of a family is the newest, for every move and every trim: the
// plain name, when a copy has it, else the highest number. A move by an asset change gives
// up the copies the family holds (ClearTrashName) and then takes the plain name, so the
// copy a deletion, an install over an asset, a commit or a revert has just kept is the
// newest for every later trim, whatever numbers the trash holds: a gap in the numbers, or a
// numbered folder of the user's, changes nothing. What the database keeps but cannot take
// for an asset's copy goes under a name of its own, in no family (KeepUnadopted). A repair
// trims a trash that older runs filled to the newest copy of every family, under the plain
// name. A copy pushed out is given up (GiveUpFolder), never deleted where it lies, so a kill
// never leaves a part of it under a copy's name.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "daemon/folders/folder_move.h"

// Names tried for the copies of one folder before a move into the trash is refused.
inline constexpr int kMaxTrashCopies = 1000;

// Copy number n (from 1) of the folder name in the trash: "name", then "name.<n>".
std::filesystem::path TrashCopyPath(const std::filesystem::path& trash, const std::string& name,
                                    int n);

// The copies of name in the trash, newest first by the rule above (every number is looked
// at: an older daemon's trash may hold copies beyond a gap).
std::vector<std::filesystem::path> TrashCopiesNewestFirst(const std::filesystem::path& trash,
                                                          const std::string& name);

// The newest copy of every family the trash holds, by the rule above, under the family's
// name, from one listing of the trash: a look at many families costs that listing alone.
std::map<std::string, std::filesystem::path> NewestTrashCopies(const std::filesystem::path& trash);

// What making room for a move into the trash did: the plain name the folder goes to, and
// the older copies it could not give up, or only in part (what is left of each, and why: each
// is owed a removal still, before the move when it holds the plain name).
struct TrashMove {
    std::filesystem::path kept;
    std::vector<GiveUpFailure> left;
};

// Makes room in the trash for a folder moved there as the newest copy of name: the copies of
// name up to the first gap in their numbers are given up (older ones beyond a gap wait for a
// repair's trim), so the folder then takes the plain name, move.kept (the caller moves it,
// daemon/folders/folder_steps.h); a copy a step still owes (kept says so) is left as it is.
// False when a copy that could not be given up, or one left, keeps the plain name. Done when
// the move first runs only: what lies under the plain name later is none of the copies the
// move displaced.
bool ClearTrashName(const std::filesystem::path& trash, const std::string& name, TrashMove& move,
                    const std::function<bool(const std::filesystem::path&)>& kept = {});

// The name of its own a folder the database keeps but cannot take for an asset goes to the
// trash under (a folder the start cannot adopt, a user's folder found under an asset's name,
// a leftover no change recorded): "<name>.unadopted", else "<name>.<n>.unadopted". No family
// holds it, so no move into the trash, no trim and no repair gives it up or takes it back:
// it stays until the user removes it.
inline constexpr const char* kUnadoptedEnding = ".unadopted";
// Moves folder into the trash under the first free such name of name, deleting nothing.
// False with the cause in error.
bool KeepUnadopted(const std::filesystem::path& folder, const std::filesystem::path& trash,
                   const std::string& name, std::filesystem::path& kept, std::string& error);

// What a trim did: how many folders it gave up, and a sentence for each it could not give up
// or rename to its family's plain name.
struct TrashTrim {
    int removed = 0;
    std::vector<std::string> failures;
};

// Trims every family of the trash to its newest copy, which then takes the plain name. A
// family holding one of the names in keep (a folder a step still owed needs) is left as it
// is, and so is every folder kept under a name of its own.
TrashTrim TidyTrash(const std::filesystem::path& trash, const std::vector<std::string>& keep = {});
