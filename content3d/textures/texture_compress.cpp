// Compressing one image through nvtt, which the texture compression module drives
// (nvtt_module.h); nvtt's enum values are read from its header only, so the program itself
// does not link nvtt. The module's sink calls land in this object's two handlers.
#include "content3d/textures/texture_compress.h"

#include <nvtt/nvtt.h>

#include <cstring>

#include "content3d/textures/nvtt_handlers.h"
#include "content3d/textures/nvtt_module_loader.h"

namespace {

constexpr int32_t kUncompressedAlpha = 1;
constexpr int32_t kUncompressedOpaque = 3;
constexpr int32_t kDXT1 = 10;
constexpr int32_t kDXT3 = 11;
constexpr int32_t kDXT5 = 12;
// The mip filter of everything but normal maps: one past nvtt's named filters, which
// nvtt 2.0.8 treats as its Kaiser filter.
constexpr int kDefaultMipmapFilter = 3;

// Maps the output code to nvtt's format: both uncompressed codes become RGBA, whose alpha is
// settled by MakeOpaque and by the bitmap format GetLevel chooses. DXT1 becomes DXT1a when the
// alpha flag is set. Any other code answers false and leaves out untouched.
bool ToNvttFormat(const TextureCompress::Settings& settings, nvtt::Format& out) {
    switch (settings.format) {
    case kUncompressedAlpha:
    case kUncompressedOpaque:
        out = nvtt::Format_RGBA;
        return true;
    case kDXT1:
        out = settings.alpha ? nvtt::Format_DXT1a : nvtt::Format_DXT1;
        return true;
    case kDXT3:
        out = nvtt::Format_DXT3;
        return true;
    case kDXT5:
        out = nvtt::Format_DXT5;
        return true;
    default:
        return false;
    }
}

// Only 32-bit bitmaps are accepted, which is what the width * height * 4 size check in Compress
// assumes.
bool IsSupportedBitmap(Kiv::Bitmap::Format format) {
    return format == Kiv::Bitmap::kFormatBGRA || format == Kiv::Bitmap::kFormatBGRX;
}

// Only pixels that are not wholly 0 are made opaque: the converter's rule for images without
// alpha, which leaves a wholly black, transparent pixel as it is.
void MakeOpaque(std::span<uint8_t> pixels) {
    // Steps one whole pixel at a time, so a trailing remainder of fewer than four bytes is left
    // alone.
    for (size_t at = 0; at + 4 <= pixels.size(); at += 4) {
        uint8_t* pixel = &pixels[at];
        // Byte 3 is alpha in BGRA order.
        if (pixel[0] | pixel[1] | pixel[2] | pixel[3]) pixel[3] = 0xFF;
    }
}

// The module's sink, bound to one compression's handlers.
struct SinkTarget {
    // References: the target must outlive the module call, so Compress keeps it as a local around
    // that call.
    OurOutputHandler& output;
    OurErrorHandler& error;
};

// Captureless lambdas convert to plain function pointers, and context carries the target back to
// them. The sink stores &target, so it is only usable while target lives.
KodrinNvttSink SinkOf(SinkTarget& target) {
    KodrinNvttSink sink{};
    sink.context = &target;
    sink.beginImage = [](void* context, int32_t size, int32_t width, int32_t height, int32_t depth,
                         int32_t face, int32_t mipLevel) {
        static_cast<SinkTarget*>(context)->output.beginImage(size, width, height, depth, face,
                                                             mipLevel);
    };
    sink.writeData = [](void* context, const void* data, int32_t size) -> int32_t {
        // The handler's bool becomes 1 or 0 because the module's interface takes an int32_t.
        return static_cast<SinkTarget*>(context)->output.writeData(data, size) ? 1 : 0;
    };
    sink.error = [](void* context, const char* text) {
        static_cast<SinkTarget*>(context)->error.error(text);
    };
    return sink;
}

// request.pixels points into the image's own bytes, so the image must stay alive until compress
// returns. Normal maps use the box mip filter.
KodrinNvttRequest RequestOf(const TextureCompress::Image& image,
                            const TextureCompress::Settings& settings, nvtt::Format format) {
    KodrinNvttRequest request{};
    request.pixels = image.pixels.data();
    request.width = static_cast<int32_t>(image.width);
    request.height = static_cast<int32_t>(image.height);
    request.format = format;
    request.mipmapFilter = settings.normalMap ? nvtt::MipmapFilter_Box : kDefaultMipmapFilter;
    request.mipMaps = settings.mipMaps ? 1 : 0;
    request.normalMap = settings.normalMap ? 1 : 0;
    request.repeat = settings.repeat ? 1 : 0;
    request.cuda = settings.cuda ? 1 : 0;
    return request;
}

} // namespace

// The Image only views the bitmap's pixels, so the bitmap must outlive it. The opaque pass in
// Compress writes straight into the bitmap.
TextureCompress::Image TextureCompress::ImageOf(Kiv::Bitmap& bitmap) {
    return {std::span<uint8_t>(bitmap.GetPixels(), bitmap.GetByteCount()), bitmap.GetWidth(),
            bitmap.GetHeight(), bitmap.GetFormat()};
}

bool TextureCompress::Compress(const Image& image, const Settings& settings) {
    // Cleared first, so a refusal before the module is reached leaves GetError empty.
    error_.clear();
    nvtt::Format nvttFormat = nvtt::Format_RGBA;
    if (!ToNvttFormat(settings, nvttFormat) || !IsSupportedBitmap(image.format)) return false;
    // Multiplying as 64-bit keeps large sides from wrapping: 65536 * 65536 * 4 would be 0 in 32
    // bits.
    if (image.pixels.size() != uint64_t{image.width} * image.height * 4) return false;
    // Stored before compressing so that GetLevel knows how the levels are laid out. The value is
    // set even when compression later fails.
    format_ = settings.format;
    // The fourth byte of BGRX is not alpha, and code 3 is stored opaque. The caller's pixels are
    // changed in place through the span.
    if (image.format == Kiv::Bitmap::kFormatBGRX || settings.format == kUncompressedOpaque)
        MakeOpaque(image.pixels);

    // On failure the loader has already written the reason into error_.
    const KodrinNvttCompressFunction compress = NvttModuleCompress(error_);
    if (!compress) return false;
    OurOutputHandler outputHandler(*this);
    OurErrorHandler errorHandler;
    SinkTarget target{outputHandler, errorHandler};
    const KodrinNvttSink sink = SinkOf(target);
    const KodrinNvttRequest request = RequestOf(image, settings, nvttFormat);
    const bool processed = compress(&request, &sink) != 0;
    // The handler's text is taken whether or not the call succeeded.
    error_ = errorHandler.GetText();
    // A failure reported by the module or by the output handler, such as a refused write, fails
    // the whole compression.
    if (!processed || outputHandler.HasFailed()) return false;
    outputHandler.TakeLast();
    return true;
}

void TextureCompress::AddLevel(std::unique_ptr<Kiv::Bitmap> level) {
    levels_.push_back(std::move(level));
}

std::unique_ptr<Kiv::Bitmap> TextureCompress::GetLevel(size_t level) const {
    if (level >= levels_.size()) return nullptr;
    const Kiv::Bitmap& raw = *levels_[level];
    // Only uncompressed levels holding exactly 4 bytes per pixel are rewrapped as 32-bit bitmaps.
    // DXT levels, or levels of any other size, are cloned as raw bytes.
    const bool uncompressed = format_ == kUncompressedAlpha || format_ == kUncompressedOpaque;
    if (!uncompressed || raw.GetByteCount() != uint64_t{raw.GetWidth()} * raw.GetHeight() * 4)
        return raw.Clone();
    const Kiv::Bitmap::Format format =
        format_ == kUncompressedAlpha ? Kiv::Bitmap::kFormatBGRA : Kiv::Bitmap::kFormatBGRX;
    auto bitmap = Kiv::Bitmap::Create(raw.GetWidth(), raw.GetHeight(), format);
    // Null when Create fails. The copy length equals width * height * 4, which was checked just
    // above.
    if (bitmap) std::memcpy(bitmap->GetPixels(), raw.GetPixels(), raw.GetByteCount());
    return bitmap;
}
