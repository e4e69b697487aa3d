// The endings the daemon gives a folder it sets aside while a change is made, in one table
// that the moves, the start-up repair and the list in daemon/README.md ("Kills") follow. A
// name with one of these endings is never an asset's folder nor one of the trash's copies:
// an install never takes such a name, the trash's trimming passes over it, and at start the
// repair either leaves the folder to the change that recorded it or finishes its removal,
// as its row says.
#pragma once

#include <string_view>

// The folder of UserData a set-aside folder lies in.
enum class SetAsidePlace { kLocal, kEditing, kTrash, kAnywhere };

// What the start-up repair does with a set-aside folder.
enum class SetAsideRepair {
    // Settled only by the change that recorded setting it aside: put back when the change
    // was not saved, given up or moved among the asset's copies when it was. One that no
    // stored change names is left where it is, and the start log says so.
    kSettledByItsChange,
    // Removed: a copy cut short, or a folder given up whose removal a kill cut short. Never
    // the only copy of anything: its source, or the change that gave it up, is whole.
    kFinishRemoval,
};

inline constexpr const char* kReplacedEnding = ".replaced";
inline constexpr const char* kRevertingEnding = ".reverting";
inline constexpr const char* kRemovedEnding = ".removed";
inline constexpr const char* kMovingEnding = ".moving";
inline constexpr const char* kMovedEnding = ".moved";
inline constexpr const char* kDeletingEnding = ".deleting";

// Columns: the ending; the folder of UserData it is made in; what the start-up repair does.
struct SetAsideEnding {
    const char* ending;
    SetAsidePlace place;
    SetAsideRepair repair;
};

inline constexpr SetAsideEnding kSetAsideEndings[] = {
    // The installed folder a commit replaces, until the commit is saved.
    {kReplacedEnding, SetAsidePlace::kLocal, SetAsideRepair::kSettledByItsChange},
    // The edit copy a revert discards, until the revert is saved.
    {kRevertingEnding, SetAsidePlace::kEditing, SetAsideRepair::kSettledByItsChange},
    // An asset's folder a deletion or an install over it takes away, until the change is
    // saved and the folder joins the asset's copies.
    {kRemovedEnding, SetAsidePlace::kTrash, SetAsideRepair::kSettledByItsChange},
    // A copy being made beside its place: an edit copy, a move across file systems.
    {kMovingEnding, SetAsidePlace::kAnywhere, SetAsideRepair::kFinishRemoval},
    // The source of a move across file systems whose copy was in place, as daemons before
    // GiveUpFolder named it while they removed it.
    {kMovedEnding, SetAsidePlace::kAnywhere, SetAsideRepair::kFinishRemoval},
    // A folder given up (GiveUpFolder, daemon/folders/folder_move.h), being removed.
    {kDeletingEnding, SetAsidePlace::kAnywhere, SetAsideRepair::kFinishRemoval},
};

// The row of the ending name has (after at least one other character); null when none.
const SetAsideEnding* SetAsideEndingOf(std::string_view name);
// Whether name ends in an ending whose folders are removed at start.
bool IsRemovalName(std::string_view name);
