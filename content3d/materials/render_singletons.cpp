// The debug viewport and the display interface object.
#include "content3d/materials/render_singletons.h"

namespace {

QXDebugVp* g_currentDebugViewport = nullptr;

class DebugViewport final : public QXDebugVp {};

// Forces the singleton to be built during static initialisation, so Current() is set before main
// runs.
[[maybe_unused]] QXDebugVp& kMadeAtStart = QXDebugVp::Instance();

} // namespace

DisplayInterface g_displayInterface;

QXDebugVp::QXDebugVp() {
    // Each viewport that is built becomes current, so the last one built wins.
    g_currentDebugViewport = this;
}

QXDebugVp::~QXDebugVp() {
    // Clears only when this one is still current, so destroying an older viewport leaves a newer
    // one in place.
    if (g_currentDebugViewport == this) g_currentDebugViewport = nullptr;
}

QXDebugVp& QXDebugVp::Instance() {
    static DebugViewport viewport;
    return viewport;
}

QXDebugVp* QXDebugVp::Current() {
    return g_currentDebugViewport;
}

// Draws nothing, so DrawLine has no visible effect either.
void QXDebugVp::DrawLineList(const Kiv::Vector3*, int, int, uint32_t) {}

void QXDebugVp::DrawLine(const Kiv::Vector3& from, const Kiv::Vector3& to, uint32_t color) {
    const Kiv::Vector3 points[2] = {from, to};
    DrawLineList(points, 2, 2, color);
}
