// Whether a file lies inside a folder, and the fence that holds a resource database's reads
// inside one asset folder. Both the folder and the file are taken as the file layer would
// open them (engine/path_policy.h) with every symbolic link resolved, so neither ".."
// components nor a link (to a file or a folder) lead out. A file that does not exist is
// placed where it would be made, below its deepest existing folder; a ".." after a missing
// component counts as outside, since it cannot be resolved.
//
// While a Fence stands (validation raises one around an asset's checks), a loose file that
// a resource database is asked for under the fenced area (the asset's location, as
// written) is found only when it lies inside the fenced folder: meshes, LOD parts,
// textures and animations that a file names by a climbing name or a link count as missing.
// One fence at a time, for the whole process.
#pragma once

#include <string>
#include <string_view>

namespace Kiv::PathFence {

// True when file lies strictly inside folder, both resolved as above.
bool LiesInside(std::string_view folder, std::string_view file);

// True when the relative name leaves the folder it is joined to as written: it is absolute
// or has a ".." component ("\\" and "/" both separate).
bool Climbs(std::string_view name);

// True when no fence stands, path (as written, folded) is not below the fenced area, or it
// lies inside the fenced folder.
bool Allows(std::string_view path);

class Fence {
  public:
    // Reads below area must lie inside folder while this stands.
    Fence(std::string_view area, std::string_view folder);
    ~Fence();
    Fence(const Fence&) = delete;
    Fence& operator=(const Fence&) = delete;
};

} // namespace Kiv::PathFence
