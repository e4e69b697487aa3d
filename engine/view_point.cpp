// The viewpoint of a cull pass.
#include "engine/view_point.h"

#include <cmath>

namespace Kiv {

Vector3 ViewPoint::GetCameraPosition() const {
    return camera_ ? camera_->GetPosition() : Vector3{};
}

int ViewPoint::CalcWantedMipLevelsForCull(const BoundingSphere& sphere,
                                          float textureDensity) const {
    const Vector3 camera = GetCameraPosition();
    const float dx = camera.x - sphere.centre.x, dy = camera.y - sphere.centre.y,
                dz = camera.z - sphere.centre.z;
    // The distance from the camera to the sphere's centre, minus the radius; it is negative when
    // the camera is inside.
    const float nearSide = std::sqrt(dx * dx + dy * dy + dz * dz) - sphere.radius;
    const float scaled = nearSide * textureDensity;
    // The negated test also sends NaN to 0. For example, 20 units away at density 0.5 gives 10,
    // log2 is about 3.32, and the level is 3. Anything at 1 or below gives level 0.
    if (!(scaled > 1.0f)) return 0;
    return static_cast<int>(std::floor(std::log2(scaled)));
}

} // namespace Kiv
