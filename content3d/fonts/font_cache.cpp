// FontCache::GetFont: the walk over the rows, and a new font made and appended.
#include "content3d/fonts/font_cache.h"

#include <algorithm>
#include <atomic>

#include "content3d/fonts/freetype_rasteriser.h"

namespace {

// Read when each font of the program cache is made. Being atomic, setting and reading it need no
// lock.
std::atomic<Kiv::RenderKernel*> g_processRenderKernel{nullptr};

} // namespace

FontCache& FontCache::Instance() {
    // Allocated and never deleted, so the cache and its fonts survive until the process ends. The
    // ProcessKernel tag picks the constructor that asks for the process kernel at each new font.
    static FontCache* cache = new FontCache(FreeTypeRasteriser::Instance(), ProcessKernel{});
    return *cache;
}

void FontCache::SetProcessRenderKernel(Kiv::RenderKernel* renderKernel) {
    g_processRenderKernel.store(renderKernel);
}

Kiv::RenderKernel* FontCache::GetProcessRenderKernel() {
    return g_processRenderKernel.load();
}

TTFont* FontCache::GetFont(uint8_t bold, uint8_t italic, uint8_t underline, uint8_t strikeOut,
                           uint8_t shadow, uint8_t antiAliased, int32_t height,
                           const Kiv::PString& charSet, const Kiv::PString& face) {
    // The bytes are kept as given, so any non-zero value counts. A request with bold 2 therefore
    // makes a row apart from bold 1, though both set kBold.
    const uint8_t style[6] = {bold, italic, underline, strikeOut, shadow, antiAliased};
    // Linear search in creation order. A hit returns the cached font without touching the
    // rasteriser.
    for (size_t i = 0; i < rowCount_; ++i) {
        FontCacheEntry& row = Row(i);
        if (std::equal(style, style + 6, row.style) && row.height == height &&
            row.charSet == charSet && row.face == face)
            return row.font.get();
    }
    // The font is built and initialised before any row is taken, so a failure leaves the rows as
    // they were.
    auto font = std::make_unique<TTFont>(rasteriser_, usesProcessKernel_ ? GetProcessRenderKernel()
                                                                         : renderKernel_);
    const uint32_t flags = (bold ? TTFont::kBold : 0u) | (underline ? TTFont::kUnderline : 0u) |
                           (italic ? TTFont::kItalic : 0u) | (strikeOut ? TTFont::kStrikeOut : 0u) |
                           (shadow ? TTFont::kShadow : 0u) |
                           (antiAliased ? TTFont::kAntiAliased : 0u);
    // On failure the unique_ptr frees the font. rowCount_ and blocks_ stay unchanged, so the same
    // request tries again later.
    if (!font->Init(charSet.Text(), face.Text(), height, flags)) return nullptr;
    // A block of 16 rows is added when the count reaches a multiple of 16: with 16 rows, row 16
    // starts block 1 at slot 0. Blocks are held by pointer, so rows never move and returned fonts
    // stay where they are.
    if (rowCount_ % kBlockRows == 0) blocks_.push_back(std::make_unique<Block>());
    // Post-increment: the new row's index is the old count.
    FontCacheEntry& row = Row(rowCount_++);
    std::copy(style, style + 6, row.style);
    row.height = height;
    row.charSet = charSet;
    row.face = face;
    row.font = std::move(font);
    return row.font.get();
}
