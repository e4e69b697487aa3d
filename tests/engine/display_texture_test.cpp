// Texture objects of the null display (a surface once, uploads of the right size only, the
// failure switches, deletion after the display is gone) and immediate drawing, whose
// vertices of format 19 the display keeps, as many as the primitives need.
#include "engine/display_texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/bitmap.h"
#include "engine/display.h"

namespace {

// Builds a BGRA bitmap of the given size with every byte set to value, so a test can later check
// any pixel byte against that value; Create's result is used directly, so callers pass only sizes
// it accepts.
std::unique_ptr<Kiv::Bitmap> Filled(uint32_t width, uint32_t height, uint8_t value) {
    auto bitmap = Kiv::Bitmap::Create(width, height, Kiv::Bitmap::kFormatBGRA);
    std::fill(bitmap->GetPixels(), bitmap->GetPixels() + bitmap->GetByteCount(), value);
    return bitmap;
}

TEST(DisplayTexture, MakesOneSurfaceAndTakesLevelsOfItsSize) {
    // The live count is taken as a baseline rather than assumed to be zero, so the test still
    // holds when other textures exist; the last check expects the count to return to this value.
    const int live = Kiv::DisplayTexture::GetLiveCount();
    auto display = std::make_unique<Kiv::Display>();
    std::unique_ptr<Kiv::DisplayTexture> texture = display->CreateDisplayTexture();
    EXPECT_EQ(Kiv::DisplayTexture::GetLiveCount(), live + 1);
    // The texture has no surface yet, so it refuses even an upload of the size that later
    // succeeds.
    EXPECT_FALSE(texture->Upload(0, *Filled(8, 4, 1), 3)) << "no surface yet";
    // Neither this zero-width call nor the next one, a side one past kMaxSide, creates the
    // surface, because the valid call that follows still succeeds.
    EXPECT_FALSE(texture->CreateSurface(0, 4, 3, {}));
    EXPECT_FALSE(texture->CreateSurface(8, Kiv::Bitmap::kMaxSide + 1, 3, {}));
    // GetCreationArgs must return these arguments unchanged, so the values only need to differ
    // from the empty arguments used elsewhere.
    const Kiv::DisplayTexture::CreationArgs args = {0, 1, 0, 0, 1, 1, 0, 0, 0, 2, 2};
    ASSERT_TRUE(texture->CreateSurface(8, 4, 3, args));
    // A texture takes one surface only, and a second call with identical arguments fails.
    EXPECT_FALSE(texture->CreateSurface(8, 4, 3, args)) << "a second surface";
    EXPECT_EQ(texture->GetCreationArgs(), args);
    EXPECT_EQ(texture->GetFormat(), 3);

    struct Case {
        uint32_t level, width, height;
        bool taken;
    };
    // Each level halves each side, down to 1, from the 8x4 surface: 8x4, 4x2, 2x1, 1x1. Level 0
    // refuses 4x4, level 2 refuses 2x2 because it wants 2x1, and level 4 lies past the 1x1 end of
    // the chain.
    const Case cases[] = {
        {0, 8, 4, true}, {0, 4, 4, false}, {1, 4, 2, true},
        {3, 1, 1, true}, {2, 2, 2, false}, {4, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(texture->Upload(c.level, *Filled(c.width, c.height, 7), 3), c.taken);
    }
    // Byte 5 of level 0 is 7 from the accepted 8x4 upload, because the refused 4x4 upload that
    // came after it changed nothing.
    ASSERT_NE(texture->GetLevel(0), nullptr);
    EXPECT_EQ(texture->GetLevel(0)->GetPixels()[5], 7);
    // Level 2 never took an upload, so it has no bitmap.
    EXPECT_EQ(texture->GetLevel(2), nullptr);
    // The display is destroyed before the texture, so deleting a texture must work after its
    // display is gone, and the live count must still return to the baseline.
    display.reset();
    texture.reset();
    EXPECT_EQ(Kiv::DisplayTexture::GetLiveCount(), live);
}

TEST(DisplayTexture, FailureSwitchesAndTheCallLog) {
    Kiv::Display display;
    // Recording has to be on before any call is made, because the expected log starts with the
    // texture's creation.
    display.SetRecording(true);
    auto texture = display.CreateDisplayTexture();
    // A call refused by a failure switch is still logged, so the log holds two identical
    // CreateSurface lines, one failed and one successful.
    display.SetTextureSurfaceFailure(true);
    EXPECT_FALSE(texture->CreateSurface(2, 2, 1, {}));
    display.SetTextureSurfaceFailure(false);
    ASSERT_TRUE(texture->CreateSurface(2, 2, 1, {}));
    display.SetTextureUploadFailure(true);
    EXPECT_FALSE(texture->Upload(0, *Filled(2, 2, 0), 1));
    display.SetTextureUploadFailure(false);
    EXPECT_TRUE(texture->Upload(0, *Filled(2, 2, 0), 1));
    display.BindDisplayTexture(0, texture.get());
    EXPECT_EQ(display.GetBoundDisplayTexture(0), texture.get());
    // The 1 after each call name is the single texture, as in "BindDisplayTexture 0 1" for slot 0.
    // It is followed by width 2, height 2, format 1 and the eleven fields of the empty creation
    // arguments, all 0.
    const std::vector<std::string> expected = {"CreateDisplayTexture 1",
                                               "CreateSurface 1 2 2 1 0 0 0 0 0 0 0 0 0 0 0",
                                               "CreateSurface 1 2 2 1 0 0 0 0 0 0 0 0 0 0 0",
                                               "UploadTexture 1 0 1",
                                               "UploadTexture 1 0 1",
                                               "BindDisplayTexture 0 1"};
    EXPECT_EQ(display.GetCallLog(), expected);
}

TEST(Display, ImmediateDrawingKeepsTheVerticesItDrew) {
    struct Case {
        int type, count;
        size_t vertices;
    };
    // Vertices kept for each count: type 0 keeps count, type 1 twice count (3 gives 6), type 2
    // count plus 1, type 3 three times count (2 gives 6), and types 4 and 5 count plus 2 (3 gives
    // 5). A zero count keeps nothing, and so does the unknown type 9.
    const Case cases[] = {{0, 4, 4}, {1, 3, 6}, {2, 3, 4}, {3, 2, 6},
                          {4, 3, 5}, {5, 3, 5}, {3, 0, 0}, {9, 2, 0}};
    // Eight vertices cover the largest case of six, and each one differs in its first field, so a
    // slice taken from the wrong place fails the comparison.
    std::vector<Kiv::TransformedVertex> source(8);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = {float(i), 1, 0.5f, 0xFFu, 0, 1};
    Kiv::Display display;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        display.DrawImmediate(c.type, c.count, Kiv::Display::kTransformedVertexFormat,
                              source.data());
        const std::vector<Kiv::TransformedVertex> expected(source.begin(),
                                                           source.begin() + long(c.vertices));
        EXPECT_EQ(display.GetLastImmediateVertices(), expected);
    }
    // With format 18 instead of kTransformedVertexFormat, the same primitives that kept six
    // vertices above keep none.
    display.DrawImmediate(3, 2, 18, source.data());
    EXPECT_TRUE(display.GetLastImmediateVertices().empty()) << "another format is not kept";
}

TEST(Display, FramesWithATimeAndTheView) {
    Kiv::Display display;
    display.SetRecording(true);
    EXPECT_FALSE(display.IsInFrame());
    display.BeginFrame(0.5f);
    EXPECT_TRUE(display.IsInFrame());
    display.EndFrame(0.5f);
    EXPECT_FALSE(display.IsInFrame());
    // After a frame, the viewport covers the whole target, starting at the origin.
    int width = 0, height = 0;
    display.GetTargetSize(width, height);
    EXPECT_EQ(display.GetViewport(), (Kiv::ViewportRect{0, 0, width, height}));
    display.SetTransform(Kiv::Display::kProjectionTransform, Kiv::Matrix4::Translation({1, 0, 0}));
    // ResetTransform puts the projection transform back to a default-constructed Matrix4, undoing
    // the translation.
    display.ResetTransform();
    EXPECT_EQ(display.GetTransform(Kiv::Display::kProjectionTransform), Kiv::Matrix4());
    // The log holds only the calls that change state, with the transform kind given as a number;
    // the getters leave no entry.
    const std::vector<std::string> expected = {"BeginFrame 0.5", "EndFrame 0.5", "SetTransform 1",
                                               "ResetTransform"};
    EXPECT_EQ(display.GetCallLog(), expected);
}

} // namespace
