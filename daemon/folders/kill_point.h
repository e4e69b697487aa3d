// The daemon's kill point, for tests of what a kill leaves behind: scripted mode
// ("kill-after" in daemon_script.h) names one step of an install (over an installed asset
// or a first one), a deletion, a commit, a revert, an edit or a repair, or a point inside
// the removal of a folder given up ("commit-removing": once part of its entries are gone),
// and the process is killed (SIGKILL to itself: nothing flushed, nothing cleaned up) as soon
// as that step is done. Without a script naming a step, KillPoint does nothing.
#pragma once

#include <string>
#include <string_view>

// The points every move that falls back to a copy across file systems passes (the first
// such move of a change is killed): the move found to cross (and, by a change that records
// its moves, recorded as a copy), nothing copied yet; the copy whole beside its place
// ("<target>.moving"); the copy renamed into place; the source renamed for removal; the
// source removed.
inline constexpr std::string_view kCrossingBegun = "crossing-begun";
inline constexpr std::string_view kCrossingCopied = "crossing-copied";
inline constexpr std::string_view kCrossingPlaced = "crossing-placed";
inline constexpr std::string_view kCrossingSourceRenamed = "crossing-source-renamed";
inline constexpr std::string_view kCrossingSourceRemoved = "crossing-source-removed";

// Whether step is one the daemon passes ("install-over-saved", "commit-moved", ...).
bool IsKillStep(std::string_view step);
// The step that kills the process from now on; empty: none. Set before clients are served.
void SetKillStep(std::string step);
// Called by the folder work once step is done: kills the process when it is the one set.
void KillPoint(std::string_view step);
