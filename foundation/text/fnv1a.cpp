// The byte-at-a-time form: the users hash names and table rows, never bulk data.
#include "foundation/text/fnv1a.h"

namespace {

constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kPrime = 0x100000001b3ull;

} // namespace

uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t hash = kOffsetBasis;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kPrime;
    }
    return hash;
}
