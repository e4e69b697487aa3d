// Token copying and appending and the '#'-token builder, on the shared category matcher.
#include "validation/darodi/category_tokens.h"

namespace DAROdi {

Kiv::String CopyCategoryToken(const char* text) {
    // Null text yields an empty string rather than scanning.
    if (text == nullptr) return Kiv::String();
    return Kiv::String(text, static_cast<size_t>(CategoryTokenEnd(text) - text));
}

void AppendCategoryToken(const char* token, Kiv::String& list) {
    const char* end = CategoryTokenEnd(token);
    // An empty token returns before the separator is added, so the list never gains a stray ';'.
    if (end == token) return;
    if (!list.IsEmpty()) list.Std() += ';';
    list.Std().append(token, end);
}

// A null added list leaves base unchanged. For base "TR" and added "TV;TV", the first "#TV" is
// appended, giving "TR;#TV", and the second is already an element and skipped.
Kiv::String BuildCategoryTokenList(const char* base, const char* added) {
    Kiv::String result(base);
    const char* at = added ? added : "";
    while (*at != '\0') {
        const Kiv::String hashed("#" + CopyCategoryToken(at).Std());
        if (!MatchCategoryToken(result.c_str(), hashed.c_str())) {
            AppendCategoryToken(hashed.c_str(), result);
        }
        at = CategoryTokenEnd(at);
        // Runs of separators are skipped, so ";;" or ";|" between tokens add no empty token.
        while (*at == ';' || *at == '|')
            ++at;
    }
    return result;
}

} // namespace DAROdi
