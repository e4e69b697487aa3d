// Texture descriptions and the texture resource: the description text and its hint keys,
// a ".texture" name reaching the engine's ASCII texture type through its text form, the
// alpha kind derived from the images when no hint is given, mip levels while locked, and
// the converted file's bytes worked out by hand.
#include "engine/ascii_texture_resource.h"

#include <gtest/gtest.h>

#include "engine/display_texture.h"
#include "engine/file.h"
#include "engine/resource_database.h"
#include "engine/resource_system.h"
#include "temp_folder.h"

namespace {

using namespace std::string_literals;

// A TGA of 24-bit (colour) or 8-bit (grey) pixels, top-down; values are B, G, R or grey.
std::string Tga(uint16_t width, uint16_t height, const std::string& pixels, bool grey = false) {
    // The third byte and the two depth bytes switch between the colour and grey forms. Width and
    // height are written low byte first, so a width of 300 becomes 0x2C then 0x01.
    std::string file = "\0\0"s + (grey ? "\x03"s : "\x02"s) + std::string(9, '\0');
    file += static_cast<char>(width & 0xFF);
    file += static_cast<char>(width >> 8);
    file += static_cast<char>(height & 0xFF);
    file += static_cast<char>(height >> 8);
    file += grey ? "\x08\x20"s : "\x18\x20"s;
    return file + pixels;
}

TEST(TextureDescription, ReadsEveryKey) {
    Kiv::TextureDescription description;
    std::string error;
    // Keys match whatever their case and with spaces around the equals sign, and comment and blank
    // lines are skipped. Each Primary opens a new image, and an Alpha that follows attaches to it.
    ASSERT_TRUE(description.Parse("; a comment\r\n"
                                  "Primary = a.tga\n"
                                  "alpha=a_alpha.bmp\n"
                                  "\n"
                                  "PRIMARY=b.tga\n"
                                  "Hint=2\nAlphaHint=onebit\nAnisotropy=4\nAutoMip=box\n"
                                  "MagFilter=point\nMinFilter=Linear\nMipFilter=none\n"
                                  "Tile=s\nNormalMap=1\nModifyMap=1\n",
                                  error))
        << error;
    ASSERT_EQ(description.images.size(), 2u);
    EXPECT_EQ(description.images[0].primary, "a.tga");
    EXPECT_EQ(description.images[0].alpha, "a_alpha.bmp");
    EXPECT_EQ(description.images[1].primary, "b.tga");
    EXPECT_EQ(description.images[1].alpha, "");
    EXPECT_EQ(description.compressionHint, 2);
    EXPECT_EQ(description.alphaKind, Kiv::TextureDescription::kAlphaOneBit);
    EXPECT_EQ(description.anisotropy, 4);
    EXPECT_EQ(description.autoMip, "box");
    EXPECT_EQ(description.magFilter, "point");
    // The value Linear comes back lower-cased, and MipFilter=none turns UsesMipMaps off.
    EXPECT_EQ(description.minFilter, "linear");
    EXPECT_FALSE(description.UsesMipMaps());
    // Tile=s repeats along S only and leaves T clamped.
    EXPECT_EQ(description.wrapS, Kiv::TextureDescription::kWrapRepeat);
    EXPECT_EQ(description.wrapT, Kiv::TextureDescription::kWrapClamp);
    EXPECT_TRUE(description.normalMap);
    EXPECT_EQ(description.modifyMap, 1);

    Kiv::TextureDescription defaults;
    // With no keys the hint is -1, the alpha kind is left to be worked out, and mip maps are on.
    EXPECT_EQ(defaults.compressionHint, -1);
    EXPECT_EQ(defaults.alphaKind, Kiv::TextureDescription::kAlphaUndetermined);
    EXPECT_TRUE(defaults.UsesMipMaps());
}

TEST(TextureDescription, BadLinesFailWithTheirNumber) {
    const char* cases[] = {
        "Primary=a.tga\nnonsense",
        "Alpha=a.tga",                             // no primary yet
        "Primary=a.tga\nAlpha=b.tga\nAlpha=c.tga", // two alphas for one image
        "Primary=",
        "Primary=a.tga\nHint=128",
        "Primary=a.tga\nHint=2x",
        "Primary=a.tga\nAlphaHint=some",
        "Primary=a.tga\nTile=x",
        "Primary=a.tga\nMipFilter=cubic",
        "Primary=a.tga\nCompression=dxt1", // a conversion option, not a description key
    };
    for (const char* text : cases) {
        Kiv::TextureDescription description;
        std::string error;
        EXPECT_FALSE(description.Parse(text, error)) << text;
        // Every refusal names the line it fell on, whether the fault is an unknown key, an Alpha
        // before or beyond its image, an empty name or a bad value.
        EXPECT_NE(error.find("line "), std::string::npos) << text;
    }
    std::string many;
    // i runs from 0 to 64 inclusive, so 65 images are written, and the parse must refuse them.
    for (int i = 0; i <= 64; ++i)
        many += "Primary=a.tga\n";
    Kiv::TextureDescription description;
    std::string error;
    EXPECT_FALSE(description.Parse(many, error));
}

TEST(DisplayTexture, CountsTheFullChain) {
    const struct {
        uint32_t width, height, levels;
    } cases[] = {{1, 1, 1}, {256, 128, 9}, {100, 100, 7}, {0, 0, 0}, {16384, 1, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(Kiv::DisplayTexture::GetNumMipLevels(nullptr, c.width, c.height), c.levels)
            << c.width << "x" << c.height;
}

class TextureResourceTest : public testing::Test {
  protected:
    // The alias kivtexasset points the database at this test's temporary folder and is removed
    // again in TearDown.
    void SetUp() override { Kiv::File::Subst("kivtexasset", temp.Root().c_str()); }
    void TearDown() override { Kiv::File::Subst("kivtexasset"); }

    // The texture of name, locked; null when it does not load.
    Kiv::AsciiTextureResource* Load(const char* name) {
        Kiv::Resource* resource = database.Get(Kiv::PString(name));
        auto* texture = dynamic_cast<Kiv::AsciiTextureResource*>(resource);
        // A resource of another type is released at once, so the fixture never holds what it does
        // not return.
        if (!texture) {
            if (resource) resource->Release();
            return nullptr;
        }
        // The texture is kept before Lock so that the destructor releases it even when the lock
        // fails and null is returned.
        held.push_back(texture);
        return texture->Lock() ? texture : nullptr;
    }
    // The destructor body runs before the members are destroyed, so every held resource is
    // released while database still exists.
    ~TextureResourceTest() override {
        for (Kiv::Resource* resource : held)
            resource->Release();
    }

    Kiv::ResourceSystem system;
    TempFolder temp;
    Kiv::ResourceDatabase database{Kiv::PString("kivtexasset")};
    std::vector<Kiv::Resource*> held;
};

TEST_F(TextureResourceTest, TheAlphaKindComesFromTheImagesWhenNoHintIsGiven) {
    const std::string colour = Tga(2, 2, std::string(12, '\x40'));
    temp.WriteFile("colour.tga", colour);
    temp.WriteFile("onebit.tga", Tga(2, 2, "\x00\xFF\x00\xFF"s, true));
    temp.WriteFile("full.tga", Tga(2, 2, "\x00\x80\xFF\xFF"s, true));
    temp.WriteFile("small.tga", Tga(1, 1, "\x00"s, true));
    // A 32-bit primary with alpha 0 and 255 only.
    temp.WriteFile("own.tga", "\0\0\x02"s + std::string(9, '\0') + "\x01\0\x02\0"s + "\x20\x28"s +
                                  "\x01\x02\x03\x00\x01\x02\x03\xFF"s);
    // The grey alpha images decide the kind: no alpha gives 0, only 0 and 255 (onebit.tga) give 2,
    // and any value in between, such as full.tga's 0x80, gives 1. One image of each sort gives 1
    // for the whole texture, and an AlphaHint overrides the images whether or not an alpha image
    // exists.
    const struct {
        const char* text;
        int8_t alphaKind;
    } cases[] = {
        {"Primary=colour.tga", 0},
        {"Primary=colour.tga\nAlpha=onebit.tga", 2},
        {"Primary=colour.tga\nAlpha=full.tga", 1},
        {"Primary=colour.tga\nAlpha=onebit.tga\nPrimary=colour.tga\nAlpha=full.tga", 1},
        {"Primary=colour.tga\nAlpha=onebit.tga\nAlphaHint=full", 1},
        {"Primary=colour.tga\nAlphaHint=onebit", 2},
        {"Primary=own.tga", 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case writes its own description file, t0.texture.txt to t6.texture.txt.
        const std::string name = "t" + std::to_string(n++) + ".texture";
        temp.WriteFile(name + ".txt", c.text);
        Kiv::AsciiTextureResource* texture = Load(name.c_str());
        ASSERT_NE(texture, nullptr) << c.text;
        EXPECT_EQ(texture->GetAlphaKind(), c.alphaKind) << c.text;
    }
}

TEST_F(TextureResourceTest, ImageFaultsFailTheLoadWithAReason) {
    temp.WriteFile("a.tga", Tga(2, 2, std::string(12, '\x40')));
    temp.WriteFile("wide.tga", Tga(4, 2, std::string(24, '\x40')));
    // broken.tga declares 2 x 2 colour pixels, which need 2 x 2 x 3 = 12 bytes, but carries only
    // the five bytes of short.
    temp.WriteFile("broken.tga", Tga(2, 2, "short"));
    temp.MakeFolder("sub");
    temp.WriteFile("sub/escape.texture.txt", "Primary=../a.tga");
    // The faults are a missing file, a truncated image, a second image or an alpha whose size
    // differs from the first, an absolute path, a folder, and a description with no Primary.
    const char* cases[] = {
        "Primary=missing.tga",
        "Primary=broken.tga",
        "Primary=a.tga\nPrimary=wide.tga",
        "Primary=a.tga\nAlpha=wide.tga",
        "Primary=/etc/hostname",
        "Primary=sub",    // a folder, not an image
        "AlphaHint=full", // no image at all
    };
    int n = 0;
    for (const char* text : cases) {
        const std::string name = "bad" + std::to_string(n++) + ".texture";
        temp.WriteFile(name + ".txt", text);
        Kiv::Resource* resource = database.Get(Kiv::PString(name));
        ASSERT_NE(resource, nullptr) << text;
        EXPECT_FALSE(resource->Lock()) << text;
        // The static_cast relies on each ".texture" name here giving a TextureResource, and the
        // load error must say why Lock failed.
        EXPECT_FALSE(static_cast<Kiv::TextureResource*>(resource)->GetLoadError().empty()) << text;
        resource->Release();
    }
    // sub/../a.tga would land on a.tga inside the asset folder, yet the climbing path is still
    // refused.
    Kiv::Resource* escape = database.Get(Kiv::PString("sub/escape.texture"));
    ASSERT_NE(escape, nullptr);
    EXPECT_FALSE(escape->Lock());
    escape->Release();
}

TEST_F(TextureResourceTest, MipLevelsExistOnlyWhileLocked) {
    // Each pixel has equal B, G and R, running from 0x00 to 0x30 along the top row and from 0x40
    // to 0x70 along the bottom one.
    temp.WriteFile("a.tga", Tga(4, 2,
                                "\x00\x00\x00"s
                                "\x10\x10\x10"s
                                "\x20\x20\x20"s
                                "\x30\x30\x30"s
                                "\x40\x40\x40"s
                                "\x50\x50\x50"s
                                "\x60\x60\x60"s
                                "\x70\x70\x70"s));
    temp.WriteFile("m.texture.txt", "Primary=a.tga\n");
    Kiv::AsciiTextureResource* texture = Load("m.texture");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetNumMipLevels(), 3u); // 4x2, 2x1, 1x1
    // Mip data can be reached only between GetMipLock and GetMipUnlock, so level 0 reads as null
    // even though the texture is locked.
    EXPECT_EQ(texture->GetMip(0, 0), nullptr);
    ASSERT_TRUE(texture->GetMipLock());
    auto level1 = texture->GetMip(0, 1);
    ASSERT_NE(level1, nullptr);
    EXPECT_EQ(level1->GetWidth(), 2u);
    EXPECT_EQ(level1->GetHeight(), 1u);
    EXPECT_EQ(level1->PixelAt(0, 0)[0], 0x28); // (0x00 + 0x10 + 0x40 + 0x50) / 4
    // The 24-bit source has no alpha, so the fourth channel comes out fully opaque.
    EXPECT_EQ(level1->PixelAt(1, 0)[3], 0xFF);
    // Level 3 is past the last of the three levels, and image 1 does not exist for a texture with
    // a single Primary.
    EXPECT_EQ(texture->GetMip(0, 3), nullptr);
    EXPECT_EQ(texture->GetMip(1, 0), nullptr);
    EXPECT_TRUE(texture->GetMipUnlock());
    // A second unlock reports false, and once unlocked the levels are gone.
    EXPECT_FALSE(texture->GetMipUnlock());
    EXPECT_EQ(texture->GetMip(0, 0), nullptr);
}

TEST_F(TextureResourceTest, TheConvertedFileHasTheHeaderAndBodyWorkedOutByHand) {
    temp.WriteFile("a.tga", Tga(2, 1, "\x01\x02\x03\x04\x05\x06"s));
    temp.WriteFile("c.texture.txt", "Primary=a.tga\nMipFilter=none\nTile=t\n");
    Kiv::AsciiTextureResource* texture = Load("c.texture");
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->SaveToFile(temp.Path("c.texture").c_str()));
    // 52 = 4 tag + 4 version + 4 format + 8 size + 8 counts + 4 flag bytes + 12 for the three
    // words before the pixels + 8 pixel bytes. Each B, G, R pixel is stored as its three bytes in
    // order plus 0xFF, and 8 is 2 x 1 pixels at 4 bytes each.
    const std::string expected =
        "KIRF"s + "\x34\0\0\0"s + "MMTF"s + // 52 bytes follow the size
        "\x01\0\0\0"s +                     // body version
        "\x03\0\0\0"s +                     // format 3: uncompressed, no alpha
        "\x02\0\0\0"s + "\x01\0\0\0"s +     // 2 x 1
        "\x01\0\0\0"s + "\x01\0\0\0"s +     // one image, one level
        "\x00\x01\x02\x00"s +               // alpha kind 0, clamp S, repeat T, no normal map
        "\x02\0\0\0"s + "\x01\0\0\0"s + "\x08\0\0\0"s + "\x01\x02\x03\xFF\x04\x05\x06\xFF"s;
    EXPECT_EQ(temp.ReadFile("c.texture"), expected);
}

TEST_F(TextureResourceTest, OptionsApplyHintsAndRefuseUnknownKeys) {
    temp.WriteFile("a.tga", Tga(1, 1, "\x01\x02\x03"s));
    temp.WriteFile("o.texture.txt", "Primary=a.tga\nHint=3\n");
    Kiv::Resource* resource = database.Get(Kiv::PString("o.texture"));
    auto* texture = dynamic_cast<Kiv::AsciiTextureResource*>(resource);
    ASSERT_NE(texture, nullptr);
    // The options are accepted as a set; AlphaHint and Tile take effect because the description
    // leaves them unset.
    EXPECT_TRUE(
        texture->LoadTextureOptions({{"Hint", "1"}, {"AlphaHint", "full"}, {"Tile", "none"}}));
    ASSERT_TRUE(texture->Lock());
    EXPECT_EQ(texture->GetCompressionHint(), 3); // the description's own value wins
    EXPECT_EQ(texture->GetAlphaKind(), Kiv::TextureDescription::kAlphaFull);
    EXPECT_EQ(texture->GetWrapS(), Kiv::TextureDescription::kWrapClamp);
    // Primary is not accepted as an option, and a Hint that is not a number is refused too, so
    // both calls fail.
    EXPECT_FALSE(texture->LoadTextureOptions({{"Primary", "b.tga"}}));
    EXPECT_FALSE(texture->LoadTextureOptions({{"Hint", "high"}}));
    // This resource was never put in held, so it is released here.
    resource->Release();
}

} // namespace
