// Bitmap drawing with arbitrary numbers: two small bitmaps, then a sequence of shapes and
// copies (between the two, or of one onto itself) whose coordinates, sizes, colours and
// modes come from the input. Nothing may reach outside the pixels, and no bitmap changes
// its size.
#include <cstring>

#include "engine/bitmap.h"
#include "fuzz_support.h"

namespace {

// Reads the fuzz bytes in order. Past the end every read gives 0, so a short input still completes
// each operation, with zero fields.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Builds a little-endian value from four bytes: 01 00 00 80 gives 0x80000001, which is
    // -2147483647. Negative and huge coordinates therefore both occur.
    int32_t Int() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t{Byte()} << (8 * i);
        return static_cast<int32_t>(value);
    }
    // Braced initialisation reads the fields left to right: x first, then y.
    Kiv::BitmapPoint Point() { return {Int(), Int()}; }
    Kiv::BitmapRect Rect() { return {Int(), Int(), Int(), Int()}; }
    Kiv::BitmapColor Colour() { return {{Byte(), Byte(), Byte(), Byte()}}; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void Draw(Input& in, Kiv::Bitmap& target, const Kiv::Bitmap& other) {
    // Bit 7 makes the copy source the target itself, so it is copied onto itself. The low three
    // bits pick one of eight cases, and 7 clears.
    const uint8_t op = in.Byte();
    const Kiv::Bitmap& source = op & 0x80 ? target : other;
    switch (op & 7) {
    case 0:
        target.BlendPixel(in.Point(), in.Colour());
        break;
    case 1:
        // Each mode byte is masked to 0-7, so out-of-range mode numbers are not tried.
        target.Box(in.Rect(), in.Colour(), in.Byte() & 7);
        break;
    case 2:
        target.Line(in.Point(), in.Point(), in.Colour(), in.Byte() & 7);
        break;
    case 3:
        target.Circle(in.Point(), in.Int(), in.Colour(), in.Byte() & 7);
        break;
    case 4:
        target.Triangle(in.Point(), in.Point(), in.Point(), in.Colour(), in.Byte() & 7);
        break;
    case 5:
        target.Image(source, in.Point(), in.Rect(), in.Byte() & 7);
        break;
    case 6:
        target.Image(source, in.Rect(), in.Rect(), in.Byte() & 7, in.Rect());
        break;
    default:
        target.Clear(in.Colour());
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    // Sizes run from 1 to 48. For example, byte 100 gives 1 + 100 % 48 = 5, so no bitmap is ever
    // empty.
    const uint32_t w1 = 1 + in.Byte() % 48, h1 = 1 + in.Byte() % 48;
    const uint32_t w2 = 1 + in.Byte() % 48, h2 = 1 + in.Byte() % 48;
    auto first = Kiv::Bitmap::Create(w1, h1, Kiv::Bitmap::kFormatBGRA);
    // The two bitmaps differ in format, so copies between them cross from BGRA to BGRX and back.
    auto second = Kiv::Bitmap::Create(w2, h2, Kiv::Bitmap::kFormatBGRX);
    fuzz::Require(first && second, "small bitmaps are made");
    // Stops after 64 operations or when the input runs out, whichever comes first.
    for (int ops = 0; ops < 64 && !in.Empty(); ++ops) {
        const bool onFirst = in.Byte() & 1;
        if (onFirst)
            Draw(in, *first, *second);
        else
            Draw(in, *second, *first);
    }
    // Only the BGRA bitmap's byte count is checked, at 4 bytes a pixel: 5 × 3 pixels must give 60
    // bytes.
    fuzz::Require(first->GetWidth() == w1 && first->GetHeight() == h1 && second->GetWidth() == w2 &&
                      second->GetHeight() == h2 && first->GetByteCount() == size_t{w1} * h1 * 4,
                  "drawing keeps the bitmaps' sizes");
    return 0;
}
