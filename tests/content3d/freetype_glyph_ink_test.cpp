// Where the FreeType back end puts a real glyph's ink, on DejaVu Sans (installed by the
// setup): the exact ink box of "H" against the face's own design units, and marks that
// reach beyond the cell (U+06D0's dots below the descent) kept inside the clip, so they
// leave nothing in the glyph whose cell lies below.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <string>

#include "content3d/fonts/font_cache.h"
#include "content3d/fonts/freetype_rasteriser.h"
#include "engine/bitmap.h"

namespace {

struct InkBox {
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    bool operator==(const InkBox&) const = default;
};

std::ostream& operator<<(std::ostream& out, const InkBox& box) {
    return out << "columns " << box.left << ".." << box.right << ", rows " << box.top << ".."
               << box.bottom;
}

InkBox InkOf(const Kiv::Bitmap& atlas) {
    InkBox box;
    for (uint32_t y = 0; y < atlas.GetHeight(); ++y) {
        for (uint32_t x = 0; x < atlas.GetWidth(); ++x) {
            if (atlas.PixelAt(x, y)[0] == 0) continue;
            box.left = std::min<int64_t>(box.left, x);
            box.right = std::max<int64_t>(box.right, x);
            box.top = std::min<int64_t>(box.top, y);
            box.bottom = std::max<int64_t>(box.bottom, y);
        }
    }
    return box;
}

std::unique_ptr<RasterFont> DejaVuSans(int32_t emHeight) {
    RasterFontRequest request;
    request.face = u"DejaVu Sans";
    request.height = -emHeight;
    return FreeTypeRasteriser::Instance().CreateFont(request);
}

// DejaVu Sans has 2048 units to the em, an ascender of 1901, and "H" spans x 201..1336 and
// y 0..1493 (the cap height). At a 20-pixel em a unit is 20/2048 pixel: the ascent is
// 18.56, 19 pixels; the bearing 1.96, 2 pixels; the body 11.08, 11 pixels; the cap height
// 14.58, which the hinting rounds to 15 rows. Drawn at (10, 5), the baseline lies at row
// 5 + 19 = 24, so the ink fills rows 9..23 and columns 12..22.
TEST(FreeTypeGlyphInk, HSitsOnTheBaselineAfterItsBearing) {
    const auto font = DejaVuSans(20);
    ASSERT_NE(font, nullptr);
    RasterTextMetrics metrics;
    ASSERT_TRUE(font->GetTextMetrics(metrics));
    EXPECT_EQ(metrics.ascent, 19);
    GlyphMetrics widths;
    ASSERT_TRUE(font->GetCharWidths('H', 'H', &widths));
    EXPECT_EQ(widths.a, 2);
    EXPECT_EQ(widths.b, 11u);
    auto atlas = Kiv::Bitmap::Create(64, 64, Kiv::Bitmap::kFormatBGRA);
    ASSERT_TRUE(font->DrawChar(*atlas, 10, 5, u'H', GlyphClip{0, 0, 64, 64}));
    EXPECT_EQ(InkOf(*atlas), (InkBox{12, 9, 22, 23}));
}

// The clip is the cell: ink beyond it is not drawn, whatever the atlas around it holds
// room for. U+06D0 reaches below the descent at every em from 13 to 24 pixels.
TEST(FreeTypeGlyphInk, MarksBeyondTheCellStayOutOfTheAtlas) {
    for (int32_t em = 13; em <= 24; ++em) {
        SCOPED_TRACE(em);
        const auto font = DejaVuSans(em);
        ASSERT_NE(font, nullptr);
        RasterTextMetrics metrics;
        ASSERT_TRUE(font->GetTextMetrics(metrics));
        auto whole = Kiv::Bitmap::Create(64, 96, Kiv::Bitmap::kFormatBGRA);
        ASSERT_TRUE(font->DrawChar(*whole, 8, 8, u'\u06D0', GlyphClip{0, 0, 64, 96}));
        const InkBox unclipped = InkOf(*whole);
        ASSERT_GE(unclipped.bottom, 8 + metrics.height) << "the dots reach below the cell";

        const GlyphClip cell{8, 8, 40, 8 + metrics.height};
        auto clipped = Kiv::Bitmap::Create(64, 96, Kiv::Bitmap::kFormatBGRA);
        ASSERT_TRUE(font->DrawChar(*clipped, 8, 8, u'\u06D0', cell));
        for (uint32_t y = 0; y < 96; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const bool inside = cell.Holds(x, y);
                ASSERT_EQ(clipped->PixelAt(x, y)[0], inside ? whole->PixelAt(x, y)[0] : 0)
                    << x << "," << y;
            }
    }
}

// The opacity of a glyph's cell, row by row.
std::string CellAlpha(const TTFont& font, const GlyphPlacement& placement) {
    const float side = float(font.GetAtlasSize());
    const uint32_t left = uint32_t(placement.u * side), top = uint32_t(placement.v * side);
    std::string rows;
    for (uint32_t y = top; y < top + uint32_t(font.GetHeight()); ++y) {
        for (uint32_t x = left; x < left + placement.b; ++x)
            rows += font.GetAtlas()->PixelAt(x, y)[3] == 255 ? '#' : '.';
        rows += '\n';
    }
    return rows;
}

// "o" drawn in the cell below U+06D0 looks as "o" drawn first.
TEST(FreeTypeGlyphInk, AGlyphBelowU06D0GetsNoStrayPixels) {
    FontCache first(FreeTypeRasteriser::Instance(), nullptr);
    FontCache second(FreeTypeRasteriser::Instance(), nullptr);
    TTFont* below =
        first.GetFont(0, 0, 0, 0, 0, 0, -16, Kiv::PString(), Kiv::PString("DejaVu Sans"));
    TTFont* alone =
        second.GetFont(0, 0, 0, 0, 0, 0, -16, Kiv::PString(), Kiv::PString("DejaVu Sans"));
    ASSERT_NE(below, nullptr);
    ASSERT_NE(alone, nullptr);
    GlyphPlacement mark, filler, o, plain;
    ASSERT_TRUE(below->GetGlyph(0x06D0, mark));
    const int32_t columns = below->GetAtlasSize() / below->GetCellWidth();
    for (int32_t i = 1; i < columns; ++i)
        ASSERT_TRUE(below->GetGlyph(0x100 + i, filler));
    ASSERT_TRUE(below->GetGlyph('o', o));
    ASSERT_EQ(o.u, mark.u) << "o lies under the mark";
    ASSERT_GT(o.v, mark.v);
    ASSERT_TRUE(alone->GetGlyph('o', plain));
    EXPECT_EQ(CellAlpha(*below, o), CellAlpha(*alone, plain));
}

} // namespace
