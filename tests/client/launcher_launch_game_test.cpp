// The game's parameter text: every switch with the setting that turns it on, in the fixed
// order, and the settings taken from "Kodrin.cfg" when none are given.
#include "client/launcher/launch_game.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "client/launcher/game_display_settings.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Expected text for default-constructed settings. It begins with a space, so a non-empty extra
// text sits directly in front ("-log" gives "-log -Width=..."), and every optional switch is
// appended after -Render.
const std::string kDefaults =
    " -Width=1024 -Height=768 -ColorBits=32 -fullscreen -multiSample=4 -Render=OpenGL";

// Each case starts from fresh defaults, applies one change and compares the whole text, so a
// switch's place in the order is checked as well as its presence.
TEST(LaunchGameParameters, EachSettingGivesItsSwitch) {
    using Change = std::function<void(GameDisplaySettings&)>;
    // The cases also show which values give no switch: a screen ratio of 0.01 (while 1.6 and -0.5
    // print with six decimals), a multisample count of 0 or -2 (which also drops -multiSample=4),
    // vertical sync 3, refresh choice 8 and the reserved flag.
    const struct {
        // Passed as the second argument and placed before the switches; an empty one leaves the
        // leading space of kDefaults first.
        const char* extra;
        Change change;
        std::string expected;
    } cases[] = {
        {"", [](GameDisplaySettings&) {}, kDefaults},
        {"-log", [](GameDisplaySettings&) {}, "-log" + kDefaults},
        {"",
         [](GameDisplaySettings& s) {
             // Resolution and colour depth replace the first three switches in place; nothing else
             // in the text changes.
             s.width = 800;
             s.height = 600;
             s.colourBits = 16;
         },
         " -Width=800 -Height=600 -ColorBits=16 -fullscreen -multiSample=4 -Render=OpenGL"},
        {"", [](GameDisplaySettings& s) { s.fullScreen = 0; },
         " -Width=1024 -Height=768 -ColorBits=32 -windowed -multiSample=4 -Render=OpenGL"},
        {"", [](GameDisplaySettings& s) { s.physicalScreenRatio = 1.6f; },
         " -Width=1024 -Height=768 -ColorBits=32 -fullscreen -PhysicalScreenRatio=1.600000"
         " -multiSample=4 -Render=OpenGL"},
        {"", [](GameDisplaySettings& s) { s.physicalScreenRatio = -0.5f; },
         " -Width=1024 -Height=768 -ColorBits=32 -fullscreen -PhysicalScreenRatio=-0.500000"
         " -multiSample=4 -Render=OpenGL"},
        {"", [](GameDisplaySettings& s) { s.physicalScreenRatio = 0.01f; }, kDefaults},
        {"", [](GameDisplaySettings& s) { s.multiSampleCount = 0; },
         " -Width=1024 -Height=768 -ColorBits=32 -fullscreen -Render=OpenGL"},
        {"", [](GameDisplaySettings& s) { s.multiSampleCount = -2; },
         " -Width=1024 -Height=768 -ColorBits=32 -fullscreen -Render=OpenGL"},
        {"", [](GameDisplaySettings& s) { s.renderer = 0; },
         " -Width=1024 -Height=768 -ColorBits=32 -fullscreen -multiSample=4 -Render=DirectX9"},
        {"", [](GameDisplaySettings& s) { s.stencilEnabled = 0; }, kDefaults + " -DisableStencil"},
        {"", [](GameDisplaySettings& s) { s.noHardwareTransformAndLighting = 1; },
         kDefaults + " -nohwtnl"},
        {"", [](GameDisplaySettings& s) { s.groundPolygonOffset = 1; },
         kDefaults + " -groundpolyoffset"},
        {"", [](GameDisplaySettings& s) { s.reservedFlag = 1; }, kDefaults},
        {"", [](GameDisplaySettings& s) { s.verticalSync = 1; }, kDefaults + " -Vsync"},
        {"", [](GameDisplaySettings& s) { s.verticalSync = 2; }, kDefaults + " -Vsync=2"},
        {"", [](GameDisplaySettings& s) { s.verticalSync = 3; }, kDefaults},
        {"", [](GameDisplaySettings& s) { s.refreshRateChoice = 1; }, kDefaults + " -Frequency=60"},
        {"", [](GameDisplaySettings& s) { s.refreshRateChoice = 2; }, kDefaults + " -Frequency=70"},
        {"", [](GameDisplaySettings& s) { s.refreshRateChoice = 3; }, kDefaults + " -Frequency=72"},
        {"", [](GameDisplaySettings& s) { s.refreshRateChoice = 4; }, kDefaults + " -Frequency=75"},
        {"", [](GameDisplaySettings& s) { s.refreshRateChoice = 5; }, kDefaults + " -Frequency=80"},
        {"", [](GameDisplaySettings& s) { s.refreshRateChoice = 6; }, kDefaults + " -Frequency=85"},
        {"", [](GameDisplaySettings& s) { s.refreshRateChoice = 7; },
         kDefaults + " -Frequency=100"},
        {"", [](GameDisplaySettings& s) { s.refreshRateChoice = 8; }, kDefaults},
        {"", [](GameDisplaySettings& s) { s.vertexOffsetEnabled = 1; },
         kDefaults + " -offsetvertices=0.5"},
        {"",
         [](GameDisplaySettings& s) {
             // With only the flag set the switch reads 0.5, so 0.5 is what the untouched offset
             // gives; setting 1.0 prints it with one decimal.
             s.vertexOffsetEnabled = 1;
             s.vertexOffset = 1.0f;
         },
         kDefaults + " -offsetvertices=1.0"},
        {"-a",
         [](GameDisplaySettings& s) {
             // Every optional switch at once; the expected text puts them after the fixed ones as
             // stencil, nohwtnl, groundpolyoffset, Vsync, Frequency, offsetvertices.
             s.stencilEnabled = 0;
             s.noHardwareTransformAndLighting = 1;
             s.groundPolygonOffset = 1;
             s.verticalSync = 2;
             s.refreshRateChoice = 7;
             s.vertexOffsetEnabled = 1;
         },
         "-a" + kDefaults +
             " -DisableStencil -nohwtnl -groundpolyoffset -Vsync=2 -Frequency=100"
             " -offsetvertices=0.5"},
    };
    // A new settings object per case, so no change carries into the next one; the folder argument
    // stays empty since the settings are passed in.
    for (const auto& c : cases) {
        GameDisplaySettings settings;
        c.change(settings);
        EXPECT_EQ(LaunchGameParameters("", c.extra, &settings), c.expected);
    }
}

// With null settings the function reads them from the folder given first. An empty folder yields
// the defaults, and after Save writes windowed mode and vertical sync 1 there, the text carries
// -windowed and -Vsync. A null extra text adds nothing in front.
TEST(LaunchGameParameters, WithoutSettingsTheInstallationsFileOrTheDefaults) {
    // A new, empty folder, so no settings file exists before the first call.
    const test_support::TempFolder folder("kodrin-launch");
    ASSERT_TRUE(folder.Ok());
    const std::string& pattern = folder.Path();
    EXPECT_EQ(LaunchGameParameters(pattern.c_str(), nullptr, nullptr), kDefaults);
    GameDisplaySettings saved;
    saved.fullScreen = 0;
    saved.verticalSync = 1;
    // Save must succeed, or the second expectation would compare against defaults.
    ASSERT_TRUE(saved.Save(pattern.c_str()));
    EXPECT_EQ(
        LaunchGameParameters(pattern.c_str(), "x", nullptr),
        "x -Width=1024 -Height=768 -ColorBits=32 -windowed -multiSample=4 -Render=OpenGL -Vsync");
}

} // namespace
