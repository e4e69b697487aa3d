// The game's parameter text. Numbers are written in the "C" locale, as the program never
// changes it.
#include "client/launcher/launch_game.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "client/launcher/game_display_settings.h"

namespace {

// " -Frequency=<Hz>" of refresh-rate choices 1 to 7.
constexpr const char* kFrequencies[] = {
    " -Frequency=60", " -Frequency=70", " -Frequency=72",  " -Frequency=75",
    " -Frequency=80", " -Frequency=85", " -Frequency=100",
};
// A ratio this close to zero counts as the "not given" 0, so no ratio option is written.
constexpr float kLeastScreenRatio = 0.01f;

void Append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// vsnprintf returns the full length it wanted, so the min cuts the text to the 127 characters that
// fit in the buffer; an error (negative) or empty result appends nothing.
void Append(std::string& text, const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length > 0) text.append(buffer, std::min(static_cast<size_t>(length), sizeof buffer - 1));
}

// With the defaults this appends " -Width=1024 -Height=768 -ColorBits=32 -fullscreen
// -multiSample=4 -Render=OpenGL".
void AppendDisplay(std::string& text, const GameDisplaySettings& settings) {
    Append(text, " -Width=%u", settings.width);
    Append(text, " -Height=%u", settings.height);
    Append(text, " -ColorBits=%u", settings.colourBits);
    text += settings.fullScreen ? " -fullscreen" : " -windowed";
    if (std::fabs(settings.physicalScreenRatio) > kLeastScreenRatio)
        Append(text, " -PhysicalScreenRatio=%f", settings.physicalScreenRatio);
    if (settings.multiSampleCount > 0) Append(text, " -multiSample=%d", settings.multiSampleCount);
    // Any renderer value other than 1 is passed as DirectX9.
    Append(text, " -Render=%s", settings.renderer == 1 ? "OpenGL" : "DirectX9");
}

void AppendRendering(std::string& text, const GameDisplaySettings& settings) {
    if (!settings.stencilEnabled) text += " -DisableStencil";
    if (settings.noHardwareTransformAndLighting) text += " -nohwtnl";
    if (settings.groundPolygonOffset) text += " -groundpolyoffset";
    // Vertical-sync values other than 1 and 2 add nothing.
    if (settings.verticalSync == 1) text += " -Vsync";
    if (settings.verticalSync == 2) text += " -Vsync=2";
    const uint32_t choice = settings.refreshRateChoice;
    // Choice 4 picks index 3, " -Frequency=75"; choice 0 or above 7 adds no frequency.
    if (choice >= 1 && choice <= std::size(kFrequencies)) text += kFrequencies[choice - 1];
    // One decimal place, so the default 0.5 gives " -offsetvertices=0.5".
    if (settings.vertexOffsetEnabled) Append(text, " -offsetvertices=%.1f", settings.vertexOffset);
}

} // namespace

std::string LaunchGameParameters(const char* installFolder, const char* extra,
                                 const GameDisplaySettings* settings) {
    GameDisplaySettings loaded;
    // Load's result is ignored: a missing file still leaves the defaults in loaded.
    if (!settings) {
        loaded.Load(installFolder);
        settings = &loaded;
    }
    // The extra text comes first and a null extra starts from empty text.
    std::string text = extra ? extra : "";
    AppendDisplay(text, *settings);
    AppendRendering(text, *settings);
    return text;
}
