// The names a mesh composes from its resource's name: the folder of the resource name
// ("assets/loco" for "assets/loco/body.im"), a texture file placed in that folder by its
// file name alone, a path's bare file name, and whether a relative name stays in its folder.
#pragma once

#include <string_view>

#include "engine/pstring.h"

namespace Kiv {

class Resource;

std::string_view FolderOf(std::string_view path);
std::string_view FileNameOf(std::string_view path);
// "<folder of the resource's name>/<file name of file>"; the file name alone when that
// folder is empty or there is no resource.
PString PlaceInResourceFolder(const Resource* resource, const PString& file);
// False when name, taken relative to a folder, leaves it: a leading separator (an absolute
// path) or a ".." that climbs above the folder ("a/../b.im" stays, "../b.im" leaves).
bool StaysInFolder(std::string_view name);

} // namespace Kiv
