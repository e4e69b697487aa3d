// The text of a soup's named tag (soup_text.h).
#include "daemon/store/soup_text.h"

std::string SoupText(const ACSChunkRef& soup, const char* name) {
    return std::string(soup.GetNamedTag(Kiv::PString(name)).View());
}
