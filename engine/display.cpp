// The null display: kept states, the call log and the texture-stage programs it makes.
#include "engine/display.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "engine/texture.h"
#include "engine/texture_combiner.h"
#include "engine/texture_stage_program.h"
#include "engine/vertex_program.h"

namespace Kiv {

namespace {

// These are the capabilities reported from construction on; SetCapability adds to or removes from
// this set.
constexpr int kDefaultCapabilities[] = {1, 17, 21, 29};

// A single counter shared by every display: creation raises it and the static destroy lowers it.
std::atomic<int> g_liveStagePrograms{0};

// Gives "-" for a null texture.
const char* NameOf(const Texture* texture) {
    return texture ? texture->GetName().c_str() : "-";
}

} // namespace

// Both managers are always made. The presence flag only hides them, so turning it back on returns
// the same objects.
Display::Display()
    : capabilities_(std::begin(kDefaultCapabilities), std::end(kDefaultCapabilities)),
      vertexPrograms_(std::make_unique<VertexProgramManager>()),
      combiners_(std::make_unique<TextureCombinerManager>()) {}

// Defined here, where the manager types are complete, as std::unique_ptr needs them to be for
// destruction.
Display::~Display() = default;

void Display::SetCapability(int capability, bool present) {
    if (present) {
        capabilities_.insert(capability);
    } else {
        capabilities_.erase(capability);
    }
}

VertexProgramManager* Display::GetVertexProgramManager() const {
    return programManagersPresent_ ? vertexPrograms_.get() : nullptr;
}

TextureCombinerManager* Display::GetTextureCombinerManager() const {
    return programManagersPresent_ ? combiners_.get() : nullptr;
}

// Nothing is formatted while recording is off. Lines are cut to 511 characters by vsnprintf.
void Display::Record(const char* format, ...) {
    if (!recording_) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    callLog_.emplace_back(line);
}

// The count rises before logging, so the first frame is number 1.
void Display::BeginFrame() {
    inFrame_ = true;
    ++frameNumber_;
    Record("BeginFrame");
}

void Display::EndFrame() {
    inFrame_ = false;
    Record("EndFrame");
}

void Display::SetAlphaTest(bool on) {
    alphaTest_ = on;
    Record("SetAlphaTest %d", on);
}

void Display::SetDepthWrite(bool on) {
    depthWrite_ = on;
    Record("SetDepthWrite %d", on);
}

void Display::SetAlphaBlendEnable(bool on) {
    alphaBlend_ = on;
    Record("SetAlphaBlendEnable %d", on);
}

void Display::GetBlendFactors(int& source, int& destination) const {
    source = blendSource_;
    destination = blendDestination_;
}

void Display::SetBlendFactors(int source, int destination) {
    blendSource_ = source;
    blendDestination_ = destination;
    Record("SetBlendFactors %d %d", source, destination);
}

void Display::SetFogMode(int mode) {
    fogMode_ = mode;
    Record("SetFogMode %d", mode);
}

void Display::SetFogDensity(float density) {
    fogDensity_ = density;
    Record("SetFogDensity %g", density);
}

void Display::SetCullMode(int mode) {
    cullMode_ = mode;
    Record("SetCullMode %d", mode);
}

void Display::SetColorMaterialMode(int mode) {
    colorMaterialMode_ = mode;
    Record("SetColorMaterialMode %d", mode);
}

void Display::SetSceneAmbient(const Color& color) {
    sceneAmbient_ = color;
    Record("SetSceneAmbient %g %g %g %g", color.r, color.g, color.b, color.a);
}

// The log line shows only the translation; RecordMatrix keeps the whole matrix.
void Display::SetModelMatrix(const Matrix4& matrix) {
    modelMatrix_ = matrix;
    const Vector3 t = matrix.GetTranslation();
    Record("SetModelMatrix %g %g %g", t.x, t.y, t.z);
    RecordMatrix(matrix);
}

// Pairs the matrix with the line that Record just appended. With recording off, nothing is kept.
void Display::RecordMatrix(const Matrix4& matrix) {
    if (recording_ && !callLog_.empty()) recordedMatrices_.push_back({callLog_.back(), matrix});
}

// Stages are checked against kMaxTextureStages (16), not against the settable stage count. A stage
// outside that range gives null.
Texture* Display::GetBoundTexture(int stage) const {
    return ValidStage(stage) ? boundTextures_[stage] : nullptr;
}

// Binding null clears the stage but logs a different line.
void Display::BindTexture(int stage, Texture* texture) {
    if (!ValidStage(stage)) return;
    boundTextures_[stage] = texture;
    if (texture) {
        Record("BindTexture %d %s", stage, NameOf(texture));
    } else {
        Record("ClearTextureStage %d", stage);
    }
}

// Both this and BindDefaultStageTexture clear the binding; only their log lines differ.
void Display::ResetTextureStage(int stage) {
    if (!ValidStage(stage)) return;
    boundTextures_[stage] = nullptr;
    Record("ResetTextureStage %d", stage);
}

void Display::BindDefaultStageTexture(int stage) {
    if (!ValidStage(stage)) return;
    boundTextures_[stage] = nullptr;
    Record("BindDefaultStageTexture %d", stage);
}

// An invalid stage gets a default Matrix4 that lives as long as the process, so the returned
// reference stays valid.
const Matrix4& Display::GetTextureMatrix(int stage) const {
    static const Matrix4 identity;
    return ValidStage(stage) ? textureMatrices_[stage] : identity;
}

void Display::SetTextureMatrix(int stage, const Matrix4& matrix) {
    if (!ValidStage(stage)) return;
    textureMatrices_[stage] = matrix;
    Record("SetTextureMatrix %d", stage);
    RecordMatrix(matrix);
}

void Display::ResetTextureMatrix(int stage) {
    if (!ValidStage(stage)) return;
    textureMatrices_[stage] = Matrix4();
    Record("ResetTextureMatrix %d", stage);
}

// No state is kept here; the call is only logged with its matrix.
void Display::SetCurrentTextureMatrix(const Matrix4& matrix) {
    Record("SetCurrentTextureMatrix");
    RecordMatrix(matrix);
}

// Only logged, with no stage check and no state kept.
void Display::SetTextureCoordGen(int stage, int mode, int value) {
    Record("SetTextureCoordGen %d %d %d", stage, mode, value);
}

void Display::SetTextureStageConstant(int stage, const Color& color) {
    if (!ValidStage(stage)) return;
    stageConstants_[stage] = color;
    Record("SetTextureStageConstant %d %g %g %g %g", stage, color.r, color.g, color.b, color.a);
}

Color Display::GetTextureStageConstant(int stage) const {
    return ValidStage(stage) ? stageConstants_[stage] : Color{};
}

TextureStageProgram* Display::CreateTextureStageProgram(int stage, const TextureArgs& color,
                                                        const TextureArgs& alpha) {
    // A countdown: after FailStageProgramCreation(3) the first two calls succeed and the third
    // returns null. The counter is then 0, so later calls succeed. A failed call changes neither
    // the serial nor the live count.
    if (stageProgramFailure_ > 0 && --stageProgramFailure_ == 0) return nullptr;
    g_liveStagePrograms.fetch_add(1);
    return new TextureStageProgram(stage, color, alpha, ++stageProgramSerial_);
}

// Static, so it works after the creating display is gone. A null program is ignored.
void Display::DestroyTextureStageProgram(TextureStageProgram* program) {
    if (!program) return;
    g_liveStagePrograms.fetch_sub(1);
    delete program;
}

int Display::GetLiveStageProgramCount() {
    return g_liveStagePrograms.load();
}

void Display::ApplyTextureStageProgram(const TextureStageProgram* program) {
    if (!program) return;
    Record("ApplyStageProgram %d", program->GetStage());
}

void Display::RegisterVertexType(const VertexType* type) {
    vertexTypes_.insert(type);
}

bool Display::IsVertexTypeRegistered(const VertexType* type) const {
    return vertexTypes_.count(type) != 0;
}

// Alpha and green stay in place while bytes 0 and 2 swap. For example, 0x80112233 becomes
// 0x80332211, and a second pass restores it.
void Display::ConvertColorArray(uint32_t* colors, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = colors[i];
        colors[i] = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
    }
}

} // namespace Kiv
