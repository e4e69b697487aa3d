// The form in which findings quote the files of the asset: as the user sees the asset,
// relative to its folder, with "/" separators. The names the checks hold come relative to
// the location's folder ("kuid_1_2_0\lamp\lamp.im"), prefixed with the location's name, or
// absolute; each loses the asset folder in front. A name outside the asset folder is
// quoted whole, with "/".
#pragma once

#include <string>
#include <string_view>

namespace DAROdi {

// name below the asset folder, with "/" separators.
std::string ShownPath(std::string_view name);

} // namespace DAROdi
