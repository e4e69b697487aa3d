// Kiv::PrefetchInterned: a hint for readers that intern many names, most of them already
// interned, from a table far larger than the caches. Called some work ahead of the
// PString that interns the same text, it starts loading the intern table's slot, so that
// the lookup finds it in the cache. It takes no lock and changes nothing; a separate
// header, since only such readers need it.
#pragma once

#include <string_view>

namespace Kiv {

void PrefetchInterned(std::string_view text);

}  // namespace Kiv
