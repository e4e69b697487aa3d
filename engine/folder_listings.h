// The names in a folder, kept between the case-blind look-ups of the path policy so that a
// folder that does not change is read once. A kept listing serves only while the folder
// has the device, inode and change time it was read under, and it is kept only when that
// change time was already past, by the coarse system clock that stamps changes, before the
// folder was examined: any later change then stamps another time. A folder changed that
// recently is read again at every look-up.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <string>
#include <string_view>

namespace Kiv::FolderListings {

// The coarse clock, read before the folder's lstat.
timespec Now();

// The entry of folder equal to name ignoring ASCII case, the byte-wise smallest of several;
// false when there is none or the folder cannot be read. status is the folder's lstat,
// taken after since = Now().
bool FindCaseVariant(const std::string& folder, const struct stat& status, const timespec& since,
                     std::string_view name, std::string& found);

// The same answer from a fresh reading of the folder, which is not kept.
bool FindCaseVariant(const std::string& folder, std::string_view name, std::string& found);

} // namespace Kiv::FolderListings
