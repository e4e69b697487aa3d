// FreeTypeFont: metrics, subset bits, widths and drawing of one sized face.
#include "content3d/fonts/freetype_font.h"

#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>

#include "content3d/fonts/unicode_ranges.h"
#include "engine/bitmap.h"

namespace {

// Values are 26.6 fixed point, 64 units to the pixel. Floor rounds toward minus infinity:
// Floor26(63) is 0, Floor26(-1) and Floor26(-64) are -1, and Floor26(-65) is -2.
int64_t Floor26(int64_t value) {
    return value >= 0 ? value / 64 : -((-value + 63) / 64);
}
// Ceiling by negation: Ceil26(1) = -Floor26(-1) = 1, and Ceil26(64) = 1.
int64_t Ceil26(int64_t value) {
    return -Floor26(-value);
}
// Halves round up: Round26(32) = Floor26(64) = 1, and Round26(-32) = Floor26(0) = 0.
int64_t Round26(int64_t value) {
    return Floor26(value + 32);
}

// Writes a grey level into the atlas when the pixel lies in it and in the clip.
void PutLevel(Kiv::Bitmap& atlas, const GlyphClip& clip, int64_t x, int64_t y, uint8_t level) {
    // The atlas bounds are checked before the casts, so only non-negative in-range coordinates
    // reach PixelAt.
    if (!clip.Holds(x, y) || x < 0 || y < 0 || x >= atlas.GetWidth() || y >= atlas.GetHeight())
        return;
    uint8_t* pixel = atlas.PixelAt(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    // The same level goes into the first three bytes of the pixel; any further bytes are left as
    // they were.
    pixel[0] = pixel[1] = pixel[2] = level;
}

// A horizontal band of full coverage: rows top to top + thickness - 1, columns x to
// x + width - 1.
void FillBand(Kiv::Bitmap& atlas, const GlyphClip& clip, int64_t x, int64_t width, int64_t top,
              int64_t thickness) {
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t right = std::min<int64_t>(x + width, atlas.GetWidth());
    const int64_t first = std::max<int64_t>(top, 0);
    // The band is clamped to the atlas, and a thickness that rounds to 0 still fills one row.
    // Example: top -2 with thickness 5 fills rows 0 to 2.
    const int64_t end = std::min<int64_t>(top + std::max<int64_t>(thickness, 1), atlas.GetHeight());
    for (int64_t row = first; row < end; ++row)
        for (int64_t column = left; column < right; ++column)
            PutLevel(atlas, clip, column, row, 255);
}

} // namespace

// FT_Select_Charmap answers 0 on success. It also makes the Unicode map current for the later
// FT_Get_Char_Index calls.
FreeTypeFont::FreeTypeFont(FT_Face face, const Style& style)
    : face_(face), style_(style),
      hasUnicodeMap_(FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {}

// The font owns its face, which is released with it.
FreeTypeFont::~FreeTypeFont() {
    FT_Done_Face(face_);
}

// The size's ascender and descender unrounded (FreeType rounds them outwards, which would
// make a cell one pixel taller than asked).
int32_t FreeTypeFont::Ascent() const {
    // FT_MulFix turns font units into 26.6 pixels at the size's scale, and Round26 gives whole
    // pixels.
    return static_cast<int32_t>(Round26(FT_MulFix(face_->ascender, face_->size->metrics.y_scale)));
}

bool FreeTypeFont::GetTextMetrics(RasterTextMetrics& metrics) {
    const FT_Fixed scale = face_->size->metrics.y_scale;
    // The descender is negative, so subtracting it adds its size. The cell is rounded as a whole:
    // an ascender of 819 and a descender of -205 give a cell of 1024, height 16, and an ascent of
    // 13.
    const int64_t cell = FT_MulFix(face_->ascender, scale) - FT_MulFix(face_->descender, scale);
    metrics.ascent = Ascent();
    metrics.height = static_cast<int32_t>(Round26(cell));
    return true;
}

int32_t FreeTypeFont::GetTextCharsetInfo(UnicodeSubsetBits& bits) {
    bits = UnicodeSubsetBits{};
    // With no Unicode map, every subset bit stays clear and the answer is 1.
    if (!hasUnicodeMap_) return 1;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    // A table whose version is 0xFFFF is treated like no table, and the ranges are then probed
    // instead.
    if (os2 && os2->version != 0xFFFF) {
        bits.words[0] = static_cast<uint32_t>(os2->ulUnicodeRange1);
        bits.words[1] = static_cast<uint32_t>(os2->ulUnicodeRange2);
        bits.words[2] = static_cast<uint32_t>(os2->ulUnicodeRange3);
        bits.words[3] = static_cast<uint32_t>(os2->ulUnicodeRange4);
    } else {
        // Fallback probe: each range's code points are tried until one maps to a glyph. A row
        // whose bit is already set, by itself or by an earlier row, is skipped, so a range with no
        // glyphs costs one lookup per code point.
        for (const UnicodeRangeRow& row : UnicodeRangeRows()) {
            for (uint32_t c = row.first; c <= row.last && !bits.Has(row.subsetBit); ++c)
                if (FT_Get_Char_Index(face_, c) != 0) bits.Set(row.subsetBit);
        }
    }
    // Set 1 is reported as 0; every other set is reported as the style's own.
    return style_.charSet != 1 ? style_.charSet : 0;
}

uint32_t FreeTypeFont::GetGlyphIndex(uint32_t codePoint) {
    // With no Unicode map, every code point gives glyph 0.
    return hasUnicodeMap_ ? FT_Get_Char_Index(face_, codePoint) : 0;
}

bool FreeTypeFont::GetCharWidths(uint32_t first, uint32_t last, GlyphMetrics* widths) {
    // The test is at the bottom of the loop, so a last of UINT32_MAX still ends. widths must hold
    // last - first + 1 entries.
    if (first > last) return false;
    for (uint32_t c = first;; ++c) {
        widths[c - first] = MeasureGlyph(GetGlyphIndex(c));
        if (c == last) return true;
    }
}

// Loads a glyph with the font's hinting target and applies the synthesised styles.
bool FreeTypeFont::LoadGlyph(uint32_t glyphIndex) {
    // The hinting target follows the render mode DrawChar uses: mono for aliased text.
    const FT_Int32 target = style_.antiAliased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(face_, glyphIndex, target) != 0) return false;
    // Both syntheses change the loaded slot in place, so each load applies them again.
    if (style_.oblique) FT_GlyphSlot_Oblique(face_->glyph);
    if (style_.embolden) FT_GlyphSlot_Embolden(face_->glyph);
    return true;
}

// The glyph's widths from its outline's box on the pixel grid; a glyph that cannot be
// loaded has none.
GlyphMetrics FreeTypeFont::MeasureGlyph(uint32_t glyphIndex) {
    // Results are kept per glyph index, including the empty metrics of a glyph that failed to
    // load, so a failure is never retried. All unmapped code points share glyph 0's entry.
    const auto known = measured_.find(glyphIndex);
    if (known != measured_.end()) return known->second;
    GlyphMetrics metrics;
    if (LoadGlyph(glyphIndex)) {
        const FT_GlyphSlot slot = face_->glyph;
        int64_t left = slot->bitmap_left;
        int64_t width = slot->bitmap.width;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box{};
            FT_Outline_Get_CBox(&slot->outline, &box);
            // The box is floored and ceiled to whole pixels. With xMin 70, xMax 600 and advance
            // 640, left is 1, width is 9 and the third value is 0. An outline without points, such
            // as a space, gives 0 and 0, so the whole advance becomes the third value.
            left = slot->outline.n_points > 0 ? Floor26(box.xMin) : 0;
            width = slot->outline.n_points > 0 ? Ceil26(box.xMax) - left : 0;
        }
        const int64_t advance = Round26(slot->advance.x);
        // The third value is what remains of the advance after the ink and may be negative.
        metrics = {static_cast<int32_t>(left), static_cast<uint32_t>(width),
                   static_cast<int32_t>(advance - left - width)};
    }
    measured_[glyphIndex] = metrics;
    return metrics;
}

bool FreeTypeFont::DrawChar(Kiv::Bitmap& atlas, int32_t x, int32_t y, char16_t unit,
                            const GlyphClip& clip) {
    // An unmapped code unit gives glyph 0, so the face's own missing glyph is drawn rather than
    // failing.
    if (!LoadGlyph(GetGlyphIndex(unit))) return false;
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Render_Mode mode = style_.antiAliased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    // A slot that already holds a bitmap is used as loaded; an outline is rendered in the mode
    // matching the load target.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, mode) != 0) return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Any pixel mode other than grey or mono is rejected with nothing drawn.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return false;
    // y is the cell's top, so the baseline lies one ascent below it; bitmap_top counts upward from
    // the baseline to the bitmap's first row.
    const int64_t baseline = int64_t{y} + Ascent();
    const int64_t left = int64_t{x} + slot->bitmap_left;
    const int64_t top = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // The offset is computed in 64 bits, so pitch times row cannot overflow an int.
        const unsigned char* line = bitmap.buffer + int64_t{bitmap.pitch} * row;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const uint8_t level = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY
                                      ? line[column]
                                      : ((line[column / 8] >> (7 - column % 8)) & 1) * 255;
            // Zero levels are skipped, so the glyph only adds ink and the background stays as it
            // was.
            if (level != 0) PutLevel(atlas, clip, left + column, top + row, level);
        }
    }
    // The lines span each character's rounded advance, so neighbouring characters join into one
    // continuous line.
    DrawLines(atlas, clip, x, baseline, Round26(slot->advance.x));
    return true;
}

// The underline and strike-out bands across the glyph's advance.
void FreeTypeFont::DrawLines(Kiv::Bitmap& atlas, const GlyphClip& clip, int64_t x, int64_t baseline,
                             int64_t advance) const {
    const FT_Fixed scale = face_->size->metrics.y_scale;
    const int64_t underlineThickness = Round26(FT_MulFix(face_->underline_thickness, scale));
    if (style_.underline) {
        // underline_position is negative below the baseline, so subtracting it moves down. The
        // band is centred there: a thickness of 2 with the centre at baseline + 2 fills rows
        // baseline + 1 and baseline + 2.
        const int64_t centre = baseline - Round26(FT_MulFix(face_->underline_position, scale));
        FillBand(atlas, clip, x, advance, centre - underlineThickness / 2, underlineThickness);
    }
    if (!style_.strikeOut) return;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF) {
        // The strike-out position is measured upward from the baseline and gives the band's top
        // row.
        const int64_t top = baseline - Round26(FT_MulFix(os2->yStrikeoutPosition, scale));
        FillBand(atlas, clip, x, advance, top, Round26(FT_MulFix(os2->yStrikeoutSize, scale)));
    } else {
        // Without a usable table, the band sits a third of the ascent above the baseline and is as
        // thick as the underline.
        FillBand(atlas, clip, x, advance, baseline - Ascent() / 3, underlineThickness);
    }
}
