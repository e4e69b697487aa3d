// Bitmaps and their readers: tiny TGA and BMP files written byte by byte, PNG and JPEG
// files written with libpng and libjpeg, each decoded to the BGRA pixels worked out by hand;
// truncated, oversized and damaged files fail with a reason; scaling averages by area.
#include "engine/bitmap.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;

// The strings built with the s suffix keep their embedded zero bytes, so copying by iterators
// carries every header byte, zeros included, into the buffer the decoders read.
Bytes Of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Every failing case in these tests goes through this wrapper, so each one also checks that a
// reason was written. The default name ends in ".tga", which matters because TGA files carry no
// signature and are picked by that ending.
std::unique_ptr<Kiv::Bitmap> Decode(const Bytes& bytes, const char* name = "image.tga") {
    std::string error;
    auto bitmap = Kiv::Bitmap::Decode(bytes, name, error);
    if (!bitmap) {
        EXPECT_FALSE(error.empty());
    }
    return bitmap;
}

// Copies exactly GetByteCount bytes, so a comparison also catches a bitmap whose buffer is longer
// or shorter than expected.
Bytes PixelsOf(const Kiv::Bitmap& bitmap) {
    return Bytes(bitmap.GetPixels(), bitmap.GetPixels() + bitmap.GetByteCount());
}

// A file written by hand and the bitmap it must decode to.
struct DecodeCase {
    const char* what;
    std::string file;
    Kiv::Bitmap::Format format;
    uint32_t width, height;
    // Expected bytes, top row first, four per pixel in blue, green, red, then alpha or padding
    // order.
    std::string pixels;
};

// ASSERT_NE returns from this helper only, so a null bitmap skips the field checks for this case
// while the caller's loop goes on to the next one. SCOPED_TRACE tags any failure with the case
// label.
void ExpectDecodes(const DecodeCase& c, const char* name) {
    SCOPED_TRACE(c.what);
    auto bitmap = Decode(Of(c.file), name);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetFormat(), c.format);
    EXPECT_EQ(bitmap->GetWidth(), c.width);
    EXPECT_EQ(bitmap->GetHeight(), c.height);
    EXPECT_EQ(PixelsOf(*bitmap), Of(c.pixels));
}

// 2 x 2, type 2, 32 bits, top-down with 8 alpha bits.
const std::string kTgaTopDown = "\0\0\x02"s + "\0\0\0\0\0"s + "\0\0\0\0"s + "\x02\0\x02\0"s +
                                "\x20\x28"s +
                                "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10"s;
// 3 x 2, type 10 (run-length), 24 bits, bottom-up: the bottom row one run, the top row raw.
const std::string kTgaRunLength = "\0\0\x0A"s + "\0\0\0\0\0"s + "\0\0\0\0"s + "\x03\0\x02\0"s +
                                  "\x18\x00"s + "\x82\x10\x20\x30"s +
                                  "\x02\x01\x02\x03\x04\x05\x06\x07\x08\x09"s;

// The run-length file stores its bottom row, one run of three 10 20 30 pixels, first, yet the
// output lists the raw row 01 to 09 first, so bottom-up files are flipped to top-down. Files
// without alpha come out as BGRX with FF as the fourth byte, as the grey byte 80 becoming 80 80 80
// FF shows.
TEST(BitmapTga, DecodesToTheExpectedPixels) {
    const DecodeCase cases[] = {
        {"top-down with alpha", kTgaTopDown, Kiv::Bitmap::kFormatBGRA, 2, 2,
         "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10"s},
        {"run-length bottom-up", kTgaRunLength, Kiv::Bitmap::kFormatBGRX, 3, 2,
         "\x01\x02\x03\xFF\x04\x05\x06\xFF\x07\x08\x09\xFF"s
         "\x10\x20\x30\xFF\x10\x20\x30\xFF\x10\x20\x30\xFF"s},
        {"grey with an identifier",
         "\x02\0\x03"s + "\0\0\0\0\0"s + "\0\0\0\0"s + "\x01\0\x01\0"s + "\x08\x20"s + "id" +
             "\x80"s,
         Kiv::Bitmap::kFormatBGRX, 1, 1, "\x80\x80\x80\xFF"s},
        {"32 bits without alpha bits",
         "\0\0\x02"s + "\0\0\0\0\0"s + "\0\0\0\0"s + "\x01\0\x01\0"s + "\x20\x20"s +
             "\x01\x02\x03\x00"s,
         Kiv::Bitmap::kFormatBGRX, 1, 1, "\x01\x02\x03\xFF"s},
    };
    // The upper-case ending expects the TGA choice to ignore case.
    for (const DecodeCase& c : cases)
        ExpectDecodes(c, "Picture.TGA");
}

// Each case must come back null with a reason, checked inside Decode. The two run-length cases
// bound runs both ways: a run covering more than the one pixel must fail, and so must a large
// claimed size followed by a single packet.
TEST(BitmapTga, DamagedAndOversizedFilesFail) {
    const std::string header = "\0\0\x02"s + "\0\0\0\0\0"s + "\0\0\0\0"s;
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"wider than 16384", header + "\x01\x40\x01\0"s + "\x20\x28"s + std::string(16388, 'x')},
        {"width 0", header + "\0\0\x01\0"s + "\x20\x28"s + "abcd"},
        {"colour-mapped", "\0\x01\x01"s + "\0\0\x02\0\x18"s + "\0\0\0\0"s + "\x01\0\x01\0"s +
                              "\x08\x20"s + "......\0"s},
        {"16 bits", header + "\x01\0\x01\0"s + "\x10\x20"s + "ab"},
        {"a run past the last pixel", "\0\0\x0A"s + "\0\0\0\0\0"s + "\0\0\0\0"s + "\x01\0\x01\0"s +
                                          "\x18\x20"s + "\x81\x01\x02\x03"s},
        {"claims more pixels than its run-length data holds",
         "\0\0\x0A"s + "\0\0\0\0\0"s + "\0\0\0\0"s + "\0\x40\0\x40"s + "\x18\x20"s +
             "\xFF\x01\x02\x03"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(Of(c.file)), nullptr) << c.what;
    // Every prefix of the two good files, from zero bytes up to one byte short, must be refused,
    // so no read may pass the end of a truncated header, identifier or pixel run.
    for (const std::string& file : {kTgaTopDown, kTgaRunLength}) {
        for (size_t length = 0; length < file.size(); ++length)
            EXPECT_EQ(Decode(Of(file.substr(0, length))), nullptr) << length;
    }
}

// 2 x 2, 24 bits, bottom-up, rows padded to 8 bytes.
const std::string kBmp24 = "BM"s + "\x46\0\0\0"s + "\0\0\0\0"s + "\x36\0\0\0"s + "\x28\0\0\0"s +
                           "\x02\0\0\0"s + "\x02\0\0\0"s + "\x01\0"s + "\x18\0"s +
                           std::string(24, '\0') + "\x01\x02\x03\x04\x05\x06\0\0"s +
                           "\x07\x08\x09\x0A\x0B\x0C\0\0"s;

// Builds the 14-byte file header, with the size and reserved fields left zero, then a 40-byte info
// header. The offset is where the pixels begin, so 54 puts them right after the headers, and 62
// leaves room for a two-entry palette of four bytes each.
std::string BmpHeader(int32_t width, int32_t height, uint16_t bits, uint32_t colours,
                      uint32_t offset) {
    std::string h = "BM"s + "\0\0\0\0"s + "\0\0\0\0"s;
    // Writes the low n bytes of v least significant first, as BMP fields are little-endian:
    // put(0x36, 4) appends 36 00 00 00.
    auto put = [&h](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            h.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(offset, 4);
    put(40, 4);
    // A negative height is written as its two's-complement bit pattern, which BMP reads as a
    // top-down image with that many rows.
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(bits, 2);
    h += std::string(16, '\0'); // compression, image size, resolution
    put(colours, 4);
    // The last info-header field is the count of important colours, left zero.
    put(0, 4);
    return h;
}

// Palette entries are stored blue, green, red, unused. The indices 1 0 1 get one padding byte to
// fill a 4-byte row, giving 44 55 66, 11 22 33, 44 55 66. The 24-bit case lists the last stored
// row first because positive heights are bottom-up.
TEST(BitmapBmp, DecodesToTheExpectedPixels) {
    const DecodeCase cases[] = {
        {"24 bits bottom-up", kBmp24, Kiv::Bitmap::kFormatBGRX, 2, 2,
         "\x07\x08\x09\xFF\x0A\x0B\x0C\xFF\x01\x02\x03\xFF\x04\x05\x06\xFF"s},
        {"8-bit palette top-down",
         BmpHeader(3, -1, 8, 2, 62) + "\x11\x22\x33\0\x44\x55\x66\0"s + "\x01\0\x01\0"s,
         Kiv::Bitmap::kFormatBGRX, 3, 1, "\x44\x55\x66\xFF\x11\x22\x33\xFF\x44\x55\x66\xFF"s},
        {"32 bits with alpha", BmpHeader(1, 1, 32, 0, 54) + "\x01\x02\x03\x80"s,
         Kiv::Bitmap::kFormatBGRA, 1, 1, "\x01\x02\x03\x80"s},
        {"32 bits, alpha all 0", BmpHeader(1, 1, 32, 0, 54) + "\x01\x02\x03\x00"s,
         Kiv::Bitmap::kFormatBGRX, 1, 1, "\x01\x02\x03\xFF"s},
    };
    for (const DecodeCase& c : cases)
        ExpectDecodes(c, "image.bmp");
}

// INT32_MIN is the one height whose negation does not fit in an int32, so the reader has to reject
// it rather than turn it into a positive row count. A palette over 256 entries is more than 8-bit
// indices can address.
TEST(BitmapBmp, DamagedAndOversizedFilesFail) {
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"height beyond 16384", BmpHeader(1, -16385, 24, 0, 54) + std::string(16385 * 4, '\0')},
        {"most negative height", BmpHeader(1, INT32_MIN, 24, 0, 54) + "abcd"},
        {"width 0", BmpHeader(0, 1, 24, 0, 54) + "abcd"},
        {"16 bits", BmpHeader(1, 1, 16, 0, 54) + "abcd"},
        {"palette index out of range",
         BmpHeader(1, 1, 8, 2, 62) + "\x11\x22\x33\0\x44\x55\x66\0"s + "\x02\0\0\0"s},
        {"palette over 256 entries", BmpHeader(1, 1, 8, 257, 54) + std::string(2000, '\0')},
        {"data offset past the end", BmpHeader(1, 1, 24, 0, 0x7FFFFFFF) + "abcd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(Of(c.file), "x.bmp"), nullptr) << c.what;
    // Starting at two bytes keeps the "BM" signature in every prefix, so each shortened file
    // reaches the BMP reader and must fail there.
    for (size_t length = 2; length < kBmp24.size(); ++length)
        EXPECT_EQ(Decode(Of(kBmp24.substr(0, length)), "x.bmp"), nullptr) << length;
}

// The first call has no output buffer and only reports the size needed. The second writes into a
// buffer of that size and may report a smaller final size, hence the resize. A row stride of 0
// lets libpng derive the stride from width and format.
Bytes WritePng(uint32_t width, uint32_t height, uint32_t format, const Bytes& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// RGBA input comes back with red and blue swapped, so 10 20 30 40 becomes 30 20 10 40, and alpha
// is kept. The grey image has no alpha, so each grey value is repeated into blue, green and red,
// with FF as the fourth byte.
TEST(BitmapPng, DecodesToTheExpectedPixels) {
    auto rgba = Decode(WritePng(2, 1, PNG_FORMAT_RGBA, {10, 20, 30, 40, 50, 60, 70, 255}), "a.png");
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->GetFormat(), Kiv::Bitmap::kFormatBGRA);
    EXPECT_EQ(PixelsOf(*rgba), (Bytes{30, 20, 10, 40, 70, 60, 50, 255}));

    auto grey = Decode(WritePng(1, 2, PNG_FORMAT_GRAY, {7, 200}), "b.png");
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->GetFormat(), Kiv::Bitmap::kFormatBGRX);
    EXPECT_EQ(PixelsOf(*grey), (Bytes{7, 7, 7, 255, 200, 200, 200, 255}));
}

// A PNG signature and an IHDR of that size; the rest of the file is an empty IDAT and IEND.
Bytes PngClaiming(uint32_t width, uint32_t height) {
    // The fixed eight-byte PNG signature that format detection looks for.
    Bytes out = Of("\x89PNG\r\n\x1a\n"s);
    // Appends one chunk: the big-endian length of the data alone, then type and data, then a
    // CRC-32 over type and data. That is why body is assembled before the CRC is taken.
    auto chunk = [&out](const std::string& type, const Bytes& data) {
        const uint32_t length = static_cast<uint32_t>(data.size());
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(length >> (8 * i)));
        Bytes body = Of(type);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    };
    Bytes header;
    for (uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i)
            header.push_back(static_cast<uint8_t>(v >> (8 * i)));
    // After width and height come the IHDR bit depth, colour type, compression, filter and
    // interlace bytes: 8-bit samples, colour type 6 (RGB with alpha), and the default methods.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    // A zlib stream holding no data, so the chunk is well formed but yields no rows.
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return out;
}

TEST(BitmapPng, DamagedAndOversizedFilesFail) {
    // The first size exceeds the 16384 limit. The second stays within it but asks for far more
    // pixels than the empty IDAT can supply, and the third asks for one pixel that never arrives.
    EXPECT_EQ(Decode(PngClaiming(16385, 1), "big.png"), nullptr);
    EXPECT_EQ(Decode(PngClaiming(16000, 16000), "bomb.png"), nullptr); // more than its data holds
    EXPECT_EQ(Decode(PngClaiming(1, 1), "empty.png"), nullptr);        // no pixel data at all
    const Bytes good = WritePng(2, 1, PNG_FORMAT_RGBA, {10, 20, 30, 40, 50, 60, 70, 255});
    // Prefixes start at 8 bytes so the signature is always present and each truncated file reaches
    // the PNG reader.
    for (size_t length = 8; length < good.size(); ++length)
        EXPECT_EQ(Decode(Bytes(good.begin(), good.begin() + static_cast<long>(length)), "a.png"),
                  nullptr)
            << length;
    Bytes damaged = good;
    // IEND fills the last 12 bytes and IDAT's CRC the 4 before them, so size - 20 falls among the
    // last four data bytes of IDAT.
    damaged[good.size() - 20] ^= 0xFF; // inside IDAT: its CRC no longer matches
    EXPECT_EQ(Decode(damaged, "a.png"), nullptr);
}

// 16 x 8: the left 8 x 8 block one colour, the right another, at quality 100.
Bytes WriteJpeg() {
    // Writes a 16 x 8 RGB image to memory. jpeg_mem_dest allocates the output buffer, which is
    // copied into the vector before being released with free.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 16;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality 100 keeps the decoded colours within the small tolerance the test allows. TRUE
    // restricts the quantization tables to baseline values.
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < info.num_components; ++c) // no chroma subsampling: colours stay apart
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    Bytes row;
    for (int x = 0; x < 16; ++x) {
        const Bytes rgb = x < 8 ? Bytes{200, 40, 40} : Bytes{40, 40, 200};
        row.insert(row.end(), rgb.begin(), rgb.end());
    }
    // The same row is written eight times. jpeg_write_scanlines advances next_scanline, which ends
    // the loop after the eighth row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

// Blue is at byte 0 and red at byte 2, so the left block, written with red 200, expects 40 in byte
// 0 and 200 in byte 2. JPEG has no alpha, so byte 3 must be exactly FF.
TEST(BitmapJpeg, DecodesToTheExpectedPixels) {
    auto bitmap = Decode(WriteJpeg(), "photo.jpg");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetFormat(), Kiv::Bitmap::kFormatBGRX);
    ASSERT_EQ(bitmap->GetWidth(), 16u);
    ASSERT_EQ(bitmap->GetHeight(), 8u);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const uint8_t* p = bitmap->PixelAt(x, y);
            const int blue = x < 8 ? 40 : 200, red = x < 8 ? 200 : 40; // lossy: within 4
            EXPECT_NEAR(p[0], blue, 4) << x << "," << y;
            EXPECT_NEAR(p[1], 40, 4) << x << "," << y;
            EXPECT_NEAR(p[2], red, 4) << x << "," << y;
            EXPECT_EQ(p[3], 0xFF);
        }
    }
}

// The file with the frame header's height and width (big-endian after FFC0/FFC2) replaced.
Bytes WithFrameSize(Bytes file, uint16_t width, uint16_t height) {
    // In a start-of-frame segment the marker and length take four bytes and the precision one, so
    // height sits at offsets 5 and 6 and width at 7 and 8. The loop bound keeps offset 8 inside
    // the file, and only the first matching marker is changed.
    for (size_t i = 0; i + 9 < file.size(); ++i) {
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            file[i + 5] = static_cast<uint8_t>(height >> 8);
            file[i + 6] = static_cast<uint8_t>(height);
            file[i + 7] = static_cast<uint8_t>(width >> 8);
            file[i + 8] = static_cast<uint8_t>(width);
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

// 16385 is over the limit, while 16000 x 16000 is within it but far larger than the scan data
// present.
TEST(BitmapJpeg, DamagedAndOversizedFilesFail) {
    const Bytes good = WriteJpeg();
    EXPECT_EQ(Decode(WithFrameSize(good, 16385, 8), "x.jpg"), nullptr);
    EXPECT_EQ(Decode(WithFrameSize(good, 16000, 16000), "x.jpg"), nullptr);
    // Prefixes start at 3 bytes, past the two-byte start-of-image marker.
    for (size_t length = 3; length < good.size(); ++length)
        EXPECT_EQ(Decode(Bytes(good.begin(), good.begin() + static_cast<long>(length)), "x.jpg"),
                  nullptr)
            << length;
}

// A known signature wins over the name. Only when no signature matches does a ".tga" ending select
// the TGA reader, and an empty buffer fails even with that ending.
TEST(Bitmap, TheFormatComesFromTheSignatureOrTheTgaEnding) {
    EXPECT_EQ(Decode(Of(kTgaTopDown), "image.png"), nullptr); // no signature, not ".tga"
    EXPECT_NE(Decode(Of(kBmp24), "image.tga"), nullptr);      // the BMP signature decides
    EXPECT_EQ(Decode({}, "empty.tga"), nullptr);
}

// Pixel i sits at (i % 4, i / 4) with blue set to i * 10, so the top row holds 0 10 20 30 and the
// bottom row 40 50 60 70. Halving each side makes every target pixel the mean of a 2 x 2 block.
TEST(Bitmap, ScaleAveragesTheCoveredArea) {
    auto bitmap = Kiv::Bitmap::Create(4, 2, Kiv::Bitmap::kFormatBGRA);
    for (uint32_t i = 0; i < 8; ++i) {
        uint8_t* p = bitmap->PixelAt(i % 4, i / 4);
        p[0] = static_cast<uint8_t>(i * 10);
        p[3] = 255;
    }
    ASSERT_TRUE(bitmap->Scale(2, 1));
    EXPECT_EQ(bitmap->GetByteCount(), 8u);
    EXPECT_EQ(PixelsOf(*bitmap),
              (Bytes{25, 0, 0, 255, 45, 0, 0, 255})); // (0+10+40+50)/4, (20+30+60+70)/4
    // Upscaling from 2 x 1 maps target (1, 1) back to source (0, 0), value 25, and target (2, 0)
    // back to source (1, 0), value 45.
    ASSERT_TRUE(bitmap->Scale(4, 2)); // up: each target pixel takes its nearest source
    EXPECT_EQ(bitmap->PixelAt(1, 1)[0], 25);
    EXPECT_EQ(bitmap->PixelAt(2, 0)[0], 45);
    // A zero side and a side over 16384 are both refused, and Create applies the same limit at the
    // end of this test.
    EXPECT_FALSE(bitmap->Scale(0, 1));
    EXPECT_FALSE(bitmap->Scale(1, 16385));
    // For the raw format the byte count is the fourth argument and is not derived from the size,
    // so 4 x 4 with 8 bytes reports 8. Such bitmaps cannot be scaled, and a byte count of 0 makes
    // creation fail.
    auto raw = Kiv::Bitmap::Create(4, 4, Kiv::Bitmap::kFormatRaw, 8);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->GetByteCount(), 8u);
    EXPECT_FALSE(raw->Scale(2, 2));
    EXPECT_EQ(Kiv::Bitmap::Create(4, 4, Kiv::Bitmap::kFormatRaw, 0), nullptr);
    EXPECT_EQ(Kiv::Bitmap::Create(16385, 1, Kiv::Bitmap::kFormatBGRA), nullptr);
}

// Load reads the file through the engine's path resolution (a name in other case finds
// it) and decodes it; a missing, empty or undecodable file gives null and a reason.
TEST(BitmapLoad, ReadsAndDecodesAFile) {
    const test_support::TempFolder folder("bitmap_load_test");
    ASSERT_TRUE(folder.Ok());
    const std::string& base = folder.Path();
    // The file is written as Pic.BMP but loaded as pic.bmp, so the load succeeds only through
    // case-insensitive path resolution.
    std::FILE* out = std::fopen((base + "/Pic.BMP").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(kBmp24.data(), 1, kBmp24.size(), out);
    std::fclose(out);
    // Opening for writing and closing at once leaves a zero-byte file.
    std::fclose(std::fopen((base + "/empty.bmp").c_str(), "wb"));
    std::string error;
    auto bitmap = Kiv::Bitmap::Load((base + "/pic.bmp").c_str(), error);
    ASSERT_NE(bitmap, nullptr) << error;
    EXPECT_EQ(bitmap->GetWidth(), 2u);
    EXPECT_EQ(bitmap->GetHeight(), 2u);
    // A missing file and an empty one must both give null and fill the cleared error string.
    for (const char* name : {"/missing.bmp", "/empty.bmp"}) {
        error.clear();
        EXPECT_EQ(Kiv::Bitmap::Load((base + name).c_str(), error), nullptr) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

} // namespace
