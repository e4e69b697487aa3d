// The ten texture-stage settings.
#include "content3d/materials/stage_program_settings.h"

#include <array>

#include "engine/display.h"

namespace Kiv {

namespace {

// S1..S10: (value, count, mode, function; four TexArgs {flag, first, second}).
const std::array<TextureArgs, 10>& Settings() {
    // Function-local static, so the ten settings are built on the first call and every later call
    // returns the same array; references handed out by StageSetting therefore stay valid for the
    // rest of the program.
    static const std::array<TextureArgs, 10> settings = {
        TextureArgs(0, 2, 0, 1, {{{0, 0, 0}, {0, 0, 2}, {0, 3, 3}, {0, 3, 3}}}),
        TextureArgs(0, 1, 1, 0, {{{0, 1, 0}, {0, 3, 3}, {0, 3, 3}, {0, 3, 3}}}),
        TextureArgs(1, 1, 0, 7, {{{0, 0, 2}, {0, 0, 0}, {0, 0, 3}, {0, 3, 3}}}),
        TextureArgs(1, 1, 1, 0, {{{0, 1, 1}, {0, 3, 3}, {0, 3, 3}, {0, 3, 3}}}),
        TextureArgs(0, 1, 1, 1, {{{1, 1, 2}, {0, 1, 3}, {0, 3, 3}, {0, 3, 3}}}),
        TextureArgs(1, 1, 0, 7, {{{0, 0, 3}, {0, 0, 0}, {0, 1, 0}, {0, 3, 3}}}),
        TextureArgs(0, 2, 0, 1, {{{0, 0, 2}, {0, 0, 0}, {0, 3, 3}, {0, 3, 3}}}),
        TextureArgs(0, 1, 1, 1, {{{0, 1, 2}, {0, 1, 0}, {0, 3, 3}, {0, 3, 3}}}),
        TextureArgs(1, 1, 0, 0, {{{0, 0, 0}, {0, 3, 3}, {0, 3, 3}, {0, 3, 3}}}),
        TextureArgs(1, 1, 1, 1, {{{0, 1, 0}, {0, 1, 2}, {0, 3, 3}, {0, 3, 3}}}),
    };
    return settings;
}

} // namespace

const TextureArgs& StageSetting(int n) {
    // Settings are numbered from 1, so n maps to index n - 1; at() throws std::out_of_range for
    // any n outside 1..10 (n = 0 casts to the largest size_t).
    return Settings().at(static_cast<size_t>(n - 1));
}

TextureStageProgram* MakeStageProgram(Display& display, const StageProgramRecipe& recipe) {
    // The recipe's colour and alpha are setting numbers looked up separately; e.g.
    // kGlossRustStages[1] = {1, 3, 4} asks the display for stage 1 with S3 as colour and S4 as
    // alpha.
    return display.CreateTextureStageProgram(recipe.stage, StageSetting(recipe.color),
                                             StageSetting(recipe.alpha));
}

} // namespace Kiv
