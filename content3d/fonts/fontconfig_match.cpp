// Face matching through fontconfig, whose configuration is loaded once and kept for the
// process. Fontconfig 2.14's configuration parser loses a few bytes while it loads the
// system's files; the leak checker is told to ignore what that one load allocates, so that
// a leak of ours still shows.
#include "content3d/fonts/fontconfig_match.h"

#include <fontconfig/fontconfig.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__;
// either one turns on the leak-checker hook around the load.
#define KODRIN_LEAK_CHECKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KODRIN_LEAK_CHECKS 1
#endif
#ifdef KODRIN_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

#include "foundation/text/utf16_conversion.h"

namespace {

struct CharSetLanguageRow {
    int32_t charSet;
    const char* language;
};

// Character set and the language whose coverage it stands for.
constexpr CharSetLanguageRow kLanguages[] = {
    {0, "en"},   {77, "en"},  {255, "en"},    {186, "lt"}, {136, "zh-tw"}, {238, "pl"},
    {204, "ru"}, {222, "th"}, {134, "zh-cn"}, {161, "el"}, {129, "ko"},    {178, "ar"},
    {128, "ja"}, {162, "tr"}, {163, "vi"},    {130, "ko"}, {177, "he"},
};

// The disabler lasts until the function returns, so only what FcInit allocates is hidden from the
// leak checker.
bool LoadConfiguration() {
#ifdef KODRIN_LEAK_CHECKS
    __lsan::ScopedDisabler ignoreTheLoadsOwnLoss;
#endif
    return FcInit() == FcTrue;
}

bool FontconfigReady() {
    // Static local: FcInit runs once, on the first call. A failed load is remembered, so every
    // later MatchFace answers false without retrying.
    static const bool ready = LoadConfiguration();
    return ready;
}

// The caller owns the returned pattern. An empty face adds no family, so fontconfig chooses from
// its defaults. The weight is converted from the OpenType scale, FC_OUTLINE asks for scalable
// faces, and the two substitutions complete the pattern as FcFontMatch expects.
FcPattern* RequestPattern(const RasterFontRequest& request, const char* language) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    const std::string family = UTF16ToUTF8(request.face);
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    if (language) {
        // FcPatternAddLangSet stores a copy, which is why the set is destroyed right after.
        FcLangSet* languages = FcLangSetCreate();
        FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language));
        FcPatternAddLangSet(pattern, FC_LANG, languages);
        FcLangSetDestroy(languages);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

bool CoversLanguage(FcPattern* face, const char* language) {
    FcLangSet* languages = nullptr;
    // A face with no language set counts as not covering.
    if (FcPatternGetLangSet(face, FC_LANG, 0, &languages) != FcResultMatch) return false;
    // Only a different language fails. A differing territory still counts, so a face covering
    // "zh-cn" passes a "zh-tw" request.
    return FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) !=
           FcLangDifferentLang;
}

bool ReadMatch(FcPattern* face, const RasterFontRequest& request, FaceMatch& match) {
    FcChar8* file = nullptr;
    // The file string belongs to the face pattern; assigning it to match.file copies it before
    // MatchFace destroys the face.
    if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
    match.file = reinterpret_cast<const char*>(file);
    match.index = 0;
    // When the face lacks index, weight or slant, the values set just before stand: index 0,
    // regular, roman.
    FcPatternGetInteger(face, FC_INDEX, 0, &match.index);
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(face, FC_SLANT, 0, &slant);
    // The request's weight is on the OpenType scale and the face's on fontconfig's. A 700 request
    // matched by a regular face needs emboldening; a demibold or heavier face does not.
    match.needsEmbolden = request.weight >= 700 && weight < FC_WEIGHT_DEMIBOLD;
    // Only a roman face counts as upright, so an oblique face answering an italic request is not
    // slanted again.
    match.needsOblique = request.italic && slant == FC_SLANT_ROMAN;
    return true;
}

} // namespace

// Linear search. Several sets share a language (0, 77 and 255 all give "en"); any set without a
// row gives null.
const char* CharSetLanguage(int32_t charSet) {
    for (const CharSetLanguageRow& row : kLanguages)
        if (row.charSet == charSet) return row.language;
    return nullptr;
}

bool MatchFace(const RasterFontRequest& request, FaceMatch& match) {
    if (!FontconfigReady()) return false;
    // Set 1 is never looked up, so it adds no language requirement; a set with no row adds none
    // either.
    const char* language = request.charSet != 1 ? CharSetLanguage(request.charSet) : nullptr;
    FcPattern* pattern = RequestPattern(request, language);
    if (!pattern) return false;
    FcResult result = FcResultNoMatch;
    // A null configuration means fontconfig's current one. The request pattern is freed at once,
    // and the caller owns the returned face.
    FcPattern* face = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!face) return false;
    // Only fontconfig's single best match is checked. If it lacks the language, the request fails
    // outright and no other face is tried.
    const bool found =
        (!language || CoversLanguage(face, language)) && ReadMatch(face, request, match);
    FcPatternDestroy(face);
    return found;
}

#undef KODRIN_LEAK_CHECKS
