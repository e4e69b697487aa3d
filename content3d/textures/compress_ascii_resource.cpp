// Loading with options, the format and size the writer sees, compressing, and saving.
#include "content3d/textures/compress_ascii_resource.h"

#include <algorithm>

#include "engine/display_texture.h"
#include "engine/file.h"
#include "engine/kirf_writer.h"
#include "foundation/files/file_paths.h"

namespace {

// The hint keys an owner's options may set, applied in this order.
constexpr const char* kOptionKeys[] = {"Hint",      "AlphaHint", "Anisotropy", "AutoMip",
                                       "MagFilter", "MinFilter", "MipFilter",  "Tile"};

// Inverts the green byte of every pixel that is not wholly 0 (the modify-map setting 1).
void InvertGreen(Kiv::Bitmap& bitmap) {
    // Each four bytes are one pixel with green second, as in BGRA; trailing bytes short of a pixel
    // are skipped.
    uint8_t* pixels = bitmap.GetPixels();
    for (size_t at = 0; at + 4 <= bitmap.GetByteCount(); at += 4) {
        uint8_t* pixel = pixels + at;
        // For example (0, 10, 0, 0) becomes (0, 245, 0, 0), while an all-zero pixel stays as it
        // is.
        if (pixel[0] | pixel[1] | pixel[2] | pixel[3])
            pixel[1] = static_cast<uint8_t>(255 - pixel[1]);
    }
}

} // namespace

CompressAsciiResource::CompressAsciiResource(const Kiv::PString& name,
                                             Kiv::ResourceDatabase* database, Form form)
    : AsciiTextureResource(name, database, form) {}

bool CompressAsciiResource::ApplyOptions() {
    Kiv::TextureOptionList list;
    // Only keys the options set are listed, in kOptionKeys order.
    for (const char* key : kOptionKeys) {
        if (const char* value = options_->Get(key)) list.emplace_back(key, value);
    }
    return LoadTextureOptions(list);
}

bool CompressAsciiResource::LoadTxt(std::string_view text) {
    // Without options nothing loads; loadError_ says why.
    if (!options_) {
        loadError_ = "the texture was requested without conversion options";
        return false;
    }
    forceOptions_ = options_->Has("forceOptions");
    maximum_ = ParseMaxTextureSize(options_->Get("MaxTextureSize"));
    // With forceOptions the description loads first and the options are applied over it; a failed
    // load returns before any option is applied.
    if (forceOptions_ && !AsciiTextureResource::LoadTxt(text)) return false;
    const bool applied = ApplyOptions();
    // Otherwise options go first and the description loads after; both run even if the first
    // fails, and only both succeeding gives true.
    const bool loaded = forceOptions_ || AsciiTextureResource::LoadTxt(text);
    return applied && loaded;
}

Kiv::TextureSize CompressAsciiResource::GetSize() const {
    // Each size the writer sees is clamped by MaxTextureSize.
    return ClampTextureSize(AsciiTextureResource::GetSize(), maximum_);
}

uint32_t CompressAsciiResource::GetNumMipLevels() const {
    const Kiv::TextureSize size = GetSize();
    // The smaller of the clamped size's level count and the description's own, so clamping can
    // only lower it.
    return std::min(Kiv::DisplayTexture::GetNumMipLevels(nullptr, size.width, size.height),
                    AsciiTextureResource::GetNumMipLevels());
}

TextureFormatChoice CompressAsciiResource::ChooseFormat() const {
    TextureFormatInputs inputs;
    inputs.hasOptions = options_.has_value();
    inputs.compression = options_ ? options_->Get("Compression") : nullptr;
    inputs.forceOptions = forceOptions_;
    inputs.alphaKind = GetAlphaKind();
    inputs.normalMap = IsNormalMap();
    inputs.hint = GetCompressionHint();
    inputs.size = GetSize();
    return ChooseTextureFormat(inputs);
}

bool CompressAsciiResource::GetMipLock() {
    if (!AsciiTextureResource::GetMipLock()) return false;
    // A lock also compresses every image; if that fails the lock is undone.
    if (CompressImages()) return true;
    GetMipUnlock();
    return false;
}

bool CompressAsciiResource::GetMipUnlock() {
    if (!AsciiTextureResource::GetMipUnlock()) return false;
    // With compressed_ empty, GetMip returns null until the next lock.
    compressed_.clear();
    return true;
}

std::unique_ptr<Kiv::Bitmap> CompressAsciiResource::GetMip(uint32_t image, uint32_t level) const {
    // Mips come from the compressed copies, not the source.
    if (image >= compressed_.size()) return nullptr;
    return compressed_[image]->GetLevel(level);
}

bool CompressAsciiResource::CompressImage(uint32_t index, const TextureFormatChoice& choice) {
    // Only the source's top level is read and compressed.
    std::unique_ptr<Kiv::Bitmap> bitmap = AsciiTextureResource::GetMip(index, 0);
    if (!bitmap) return false;
    const Kiv::TextureSize size = GetSize();
    // Scaled only when the clamp changed the size.
    if (size != AsciiTextureResource::GetSize() && !bitmap->Scale(size.width, size.height))
        return false;
    if (GetModifyMap() == 1 && bitmap->GetFormat() == Kiv::Bitmap::kFormatBGRA)
        InvertGreen(*bitmap);
    TextureCompress::Settings settings;
    settings.format = choice.format;
    settings.alpha = choice.alpha;
    settings.repeat = GetWrapS() == Kiv::TextureDescription::kWrapRepeat ||
                      GetWrapT() == Kiv::TextureDescription::kWrapRepeat;
    settings.normalMap = IsNormalMap();
    settings.mipMaps = UsesMipMaps();
    settings.cuda = cuda_;
    auto compressed = std::make_unique<TextureCompress>();
    if (!compressed->Compress(TextureCompress::ImageOf(*bitmap), settings)) {
        // The compressor's message is kept and the image is not added.
        compressError_ = compressed->GetError();
        return false;
    }
    // Appended in order, so compressed_[i] is image i.
    compressed_.push_back(std::move(compressed));
    return true;
}

bool CompressAsciiResource::CompressImages() {
    // Clearing first keeps images and errors of an earlier run out of this one.
    compressed_.clear();
    compressError_.clear();
    const TextureFormatChoice choice = ChooseFormat();
    // One format choice serves every slice; the first failure stops the loop, leaving only the
    // earlier images.
    for (uint32_t image = 0; image < GetDepth(); ++image) {
        if (!CompressImage(image, choice)) return false;
    }
    return true;
}

bool CompressAsciiResource::SaveConverted(const Kiv::PString& location,
                                          const Kiv::File::Path& path) {
    if (!CompressImages()) return false;
    const Kiv::File::Path full = PathUnder(location, path);
    Kiv::File file;
    if (!file.Open(full.c_str(), Kiv::File::kOpenCreate | Kiv::File::kOpenWrite)) return false;
    // The offset marks the header's size field, patched once the body is written; negative means
    // the header failed.
    const int64_t sizeOffset = Kiv::KIRFWriteHeader(file, Kiv::kKIRFTextureTag);
    const bool saved =
        sizeOffset >= 0 && SaveLockedInternal(file) && Kiv::KIRFPatchSize(file, sizeOffset);
    file.Close();
    // Never leave a header without its body. Should the removal fail too, the caller still
    // learns that the save failed, which is what it acts on.
    if (!saved) static_cast<void>(Kiv::File::Unlink(full.c_str()));
    return saved;
}
