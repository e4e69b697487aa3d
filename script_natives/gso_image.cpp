// The image object: construction and loading, colours, the bitmap's replacement and
// resizing, soup export and import, and the registration of the "Image" natives.
#include "script_natives/gso_image.h"

#include <cmath>
#include <string>

#include "foundation/soup/chunk_ref.h"
#include "script_natives/gso_soup.h"
#include "script_natives/native_arguments.h"
#include "script_natives/native_registration.h"
#include "script_natives/script_class_slots.h"
#include "script_natives/script_system_setup.h"
#include "script_runtime/gs_stack.h"

namespace {

// The three DrawImage overloads differ only by signature and map to three members;
// RegisterImageNatives registers the whole table under "Image".
const MemberNative<GSOImage> kImageNatives[] = {
    {"$void@Image::Clear(int,int)", &GSOImage::Clear},
    {"$void@Image::Resize(int,int,bool)", &GSOImage::Resize},
    {"$int@Image::GetWidth()", &GSOImage::GetWidth},
    {"$int@Image::GetHeight()", &GSOImage::GetHeight},
    {"$void@Image::SetLineColor(float,float,float,float)", &GSOImage::SetLineColor},
    {"$void@Image::SetFillColor(float,float,float,float)", &GSOImage::SetFillColor},
    {"$void@Image::DrawPoint(int,int)", &GSOImage::DrawPoint},
    {"$void@Image::DrawRect(int,int,int,int)", &GSOImage::DrawRect},
    {"$void@Image::DrawLine(int,int,int,int)", &GSOImage::DrawLine},
    {"$void@Image::DrawCircle(int,int,int)", &GSOImage::DrawCircle},
    {"$void@Image::DrawTriangle(int,int,int,int,int,int)", &GSOImage::DrawTriangle},
    {"$void@Image::DrawImage(int,int,Image)", &GSOImage::DrawImageAt},
    {"$void@Image::DrawImage(int,int,int,int,Image)", &GSOImage::DrawImageInRect},
    {"$void@Image::DrawImage(int,int,int,int,Image,int,int,int,int)", &GSOImage::DrawImagePart},
    {"$void@Image::SetTextFont(string,int)", &GSOImage::SetTextFont},
    {"$int@Image::MeasureTextWidth(string)", &GSOImage::MeasureTextWidth},
    {"$void@Image::DrawText(int,int,string)", &GSOImage::DrawText},
    {"$Soup@Image::ExportImage()", &GSOImage::ExportImage},
    {"$void@Image::ImportImage(Soup)", &GSOImage::ImportImage},
};

// NaN gives 0; otherwise the value is clamped to [0, 255], multiplied by 255, rounded by adding
// 0.5 and truncating, and only the low byte is kept. Examples: 0.5 gives 128.0, so 128; 2.0 gives
// 510.5, so 510, whose low byte is 254.
uint8_t PackComponent(float component) {
    if (std::isnan(component)) return 0;
    const double clamped = std::fmin(std::fmax(static_cast<double>(component), 0.0), 255.0);
    return static_cast<uint8_t>(static_cast<uint32_t>(clamped * 255.0 + 0.5) & 0xFF);
}

} // namespace

void RegisterImageNatives(GSMachine& machine) {
    RegisterMemberNatives<GSOImage>(machine, "Image", kImageNatives);
}

// When Attach fails, the object is deleted and null is returned.
GSOImage* GSOImage::Construct(GSContext* context) {
    auto* object = new GSOImage();
    if (object->Attach(ScriptClasses().image, context)) return object;
    delete object;
    return nullptr;
}

// The bitmap loads before any object exists, so a file that fails to load makes no object and the
// error text is dropped. If Construct then fails, the loaded bitmap is freed when it goes out of
// scope.
GSOImage* GSOImage::CreateFromFile(GSContext* context, const char* location, const char* path) {
    std::string error;
    std::unique_ptr<Kiv::Bitmap> bitmap = Kiv::Bitmap::Load(path, location, false, error);
    if (!bitmap) return nullptr;
    GSOImage* image = Construct(context);
    if (image) image->bitmap_ = std::move(bitmap);
    return image;
}

// Example: (1, 0, 0, 1) packs to {0, 0, 255, 255}, because the first component goes to the third
// byte.
GSOImage::PackedColor GSOImage::PackColor(float c1, float c2, float c3, float c4) {
    return {PackComponent(c3), PackComponent(c2), PackComponent(c1), PackComponent(c4)};
}

Kiv::BitmapColor GSOImage::Colour(const PackedColor& packed) {
    return Kiv::BitmapColor{{packed[0], packed[1], packed[2], packed[3]}};
}

// The old bitmap is freed first, so a non-positive width or height leaves no bitmap at all. The
// change counter rises even when no bitmap is made.
void GSOImage::ReplaceBitmap(int32_t width, int32_t height) {
    bitmap_.reset();
    if (width > 0 && height > 0) {
        bitmap_ = Kiv::Bitmap::Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                      Kiv::Bitmap::kFormatBGRA);
        // Create may fail, which leaves bitmap_ null, and nothing gets cleared.
        if (bitmap_) bitmap_->Clear(Colour(fillColor_));
    }
    ++changeCount_;
}

void GSOImage::Clear(GSStack* stack) {
    // Arguments 1 and 2 are the width and height; the old picture is not kept.
    ReplaceBitmap(ArgumentValue(stack, 1).i, ArgumentValue(stack, 2).i);
}

void GSOImage::Resize(GSStack* stack) {
    const int32_t width = ArgumentValue(stack, 1).i, height = ArgumentValue(stack, 2).i;
    const bool scale = ArgumentValue(stack, 3).i != 0;
    const int32_t oldWidth = bitmap_ ? static_cast<int32_t>(bitmap_->GetWidth()) : 0;
    const int32_t oldHeight = bitmap_ ? static_cast<int32_t>(bitmap_->GetHeight()) : 0;
    // The same size is a no-op and leaves the counter as it is. This also holds with no bitmap
    // when both sizes are 0, since a missing bitmap counts as 0 x 0.
    if (width == oldWidth && height == oldHeight) return;
    // A non-positive size or a missing bitmap falls back to ReplaceBitmap. Example: Resize(0, 5)
    // on a 10 x 10 image deletes its bitmap, and Resize(4, 4) with no bitmap makes a 4 x 4 one in
    // the fill colour.
    if (width <= 0 || height <= 0 || !bitmap_) return ReplaceBitmap(width, height);
    std::unique_ptr<Kiv::Bitmap> resized = Kiv::Bitmap::Create(
        static_cast<uint32_t>(width), static_cast<uint32_t>(height), Kiv::Bitmap::kFormatBGRA);
    // A failed allocation keeps the old bitmap and does not raise the counter.
    if (!resized) return;
    const Kiv::BitmapRect whole{0, 0, width, height};
    // When scaling, the whole old rectangle is stretched onto the whole new one. Otherwise the old
    // pixels are copied unscaled from the origin, so a smaller target crops them.
    if (scale)
        resized->Image(*bitmap_, whole, Kiv::BitmapRect{0, 0, oldWidth, oldHeight},
                       Kiv::Bitmap::kDrawReplace, whole);
    else
        resized->Image(*bitmap_, Kiv::BitmapPoint{0, 0}, whole, Kiv::Bitmap::kDrawReplace);
    // The old bitmap is freed only now, after the copy has read from it.
    bitmap_ = std::move(resized);
    ++changeCount_;
}

void GSOImage::GetWidth(GSStack* stack) {
    // With no bitmap the width is 0, and GetHeight below behaves the same way.
    stack->PushInt(bitmap_ ? static_cast<int32_t>(bitmap_->GetWidth()) : 0);
}

void GSOImage::GetHeight(GSStack* stack) {
    stack->PushInt(bitmap_ ? static_cast<int32_t>(bitmap_->GetHeight()) : 0);
}

void GSOImage::SetLineColor(GSStack* stack) {
    // The four float arguments are passed in script order; PackColor reorders them into B, G, R, A
    // bytes.
    lineColor_ = PackColor(ArgumentValue(stack, 1).f, ArgumentValue(stack, 2).f,
                           ArgumentValue(stack, 3).f, ArgumentValue(stack, 4).f);
}

void GSOImage::SetFillColor(GSStack* stack) {
    fillColor_ = PackColor(ArgumentValue(stack, 1).f, ArgumentValue(stack, 2).f,
                           ArgumentValue(stack, 3).f, ArgumentValue(stack, 4).f);
}

void GSOImage::ExportImage(GSStack* stack) {
    stack->PushObjectNoRef(GSOSoup::CreateForSoup(Context(), ACSChunkRef()), ScriptClasses().soup);
}

void GSOImage::ImportImage(GSStack* stack) {
    GSOSoup* soup;
    if (CheckObjectArgument(stack, 1, soup)) ++changeCount_;
}
