// The text of a soup's named tag, as the daemon reads configs, seeds and tables: the tag's
// bytes, empty when the soup has no such tag.
#pragma once

#include <string>

#include "foundation/soup/chunk_ref.h"

std::string SoupText(const ACSChunkRef& soup, const char* name);
