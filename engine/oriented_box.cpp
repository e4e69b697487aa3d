// Fitting, corners and the ray test of oriented boxes.
#include "engine/oriented_box.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Kiv {

namespace {

template <typename At> OrientedBox FitPoints(size_t count, At at) {
    OrientedBox box;
    // No points give the default box, whose zero axes make IsZero true.
    if (count == 0) return box;
    Vector3 low = at(0), high = at(0);
    for (size_t i = 1; i < count; ++i) {
        const Vector3 p = at(i);
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    // For the points (0,0,0) and (2,4,-2), low is (0,0,-2) and high is (2,4,0), giving centre
    // (1,2,-1) and half extents (1,2,1).
    box.centre = {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
    box.halfExtents = {(high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f, (high.z - low.z) * 0.5f};
    box.axes = {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}};
    return box;
}

} // namespace

OrientedBox OrientedBox::Fit(std::span<const Vector3> points) {
    return FitPoints(points.size(), [&](size_t i) { return points[i]; });
}

OrientedBox OrientedBox::Fit(const float* xyz, size_t count) {
    // A null array gives the zero box even when count is non-zero.
    if (!xyz) return OrientedBox();
    return FitPoints(count, [&](size_t i) {
        return Vector3{xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
    });
}

std::array<Vector3, 8> OrientedBox::Corners() const {
    std::array<Vector3, 8> corners{};
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the sign along each axis; i = 5 (binary 101) is the +x, -y,
        // +z corner.
        const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f,
                    sz = (i & 4) ? 1.0f : -1.0f;
        Vector3 c = centre;
        const float scale[3] = {sx * halfExtents.x, sy * halfExtents.y, sz * halfExtents.z};
        for (int a = 0; a < 3; ++a) {
            c.x += axes[a].x * scale[a];
            c.y += axes[a].y * scale[a];
            c.z += axes[a].z * scale[a];
        }
        corners[i] = c;
    }
    return corners;
}

bool OrientedBox::IntersectsRay(const Vector3& point, const Vector3& direction) const {
    if (IsZero()) return false;
    const Vector3 toCentre{centre.x - point.x, centre.y - point.y, centre.z - point.z};
    const float half[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    // Starting the entry distance at 0 discards the part of the line behind point, so a box behind
    // the ray is not met while a point inside it is.
    float nearest = 0.0f;
    float farthest = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        const Vector3& axis = axes[static_cast<size_t>(i)];
        // along is the centre's distance from point along this axis; speed is how fast the ray
        // moves along it.
        const float along = toCentre.x * axis.x + toCentre.y * axis.y + toCentre.z * axis.z;
        const float speed = direction.x * axis.x + direction.y * axis.y + direction.z * axis.z;
        // A ray parallel to this pair of faces meets the box only if point already lies between
        // them.
        if (std::fabs(speed) < 1e-12f) {
            if (std::fabs(along) > half[i]) return false;
            continue;
        }
        // The ray parameters where it crosses the two faces; the swap handles a negative speed.
        float enter = (along - half[i]) / speed;
        float leave = (along + half[i]) / speed;
        if (enter > leave) std::swap(enter, leave);
        nearest = std::max(nearest, enter);
        farthest = std::min(farthest, leave);
        // Once the latest entry comes after the earliest exit, the slabs share no stretch of the
        // ray.
        if (nearest > farthest) return false;
    }
    return true;
}

} // namespace Kiv
