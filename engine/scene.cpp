// The particle tree, the parallel light and the scene graph.
#include "engine/scene.h"

#include <algorithm>
#include <cmath>

#include "engine/view_point.h"

namespace Kiv {

Particle::~Particle() {
    // Unlinks itself from its parent and leaves its children parentless; the children are not
    // deleted.
    if (parent_) parent_->RemoveChild(this);
    for (Particle* child : children_)
        child->parent_ = nullptr;
}

void Particle::AddChild(Particle* child) {
    if (!child || child == this) return;
    // Unlinking from the old parent first keeps a child in only one children list; re-adding a
    // child to its own parent moves it to the end.
    if (child->parent_) child->parent_->RemoveChild(child);
    child->parent_ = this;
    children_.push_back(child);
}

void Particle::RemoveChild(Particle* child) {
    const auto found = std::find(children_.begin(), children_.end(), child);
    // A particle that is not a child here is left alone.
    if (found == children_.end()) return;
    children_.erase(found);
    child->parent_ = nullptr;
}

Particle* Particle::FindByName(const PString& name) {
    std::vector<Particle*> pending{this};
    while (!pending.empty()) {
        Particle* next = pending.back();
        pending.pop_back();
        if (next->name_ == name) return next;
        // Children go on the stack reversed so the first child pops next: for A with children B
        // and C, and D under B, the order is A, B, D, C.
        pending.insert(pending.end(), next->children_.rbegin(), next->children_.rend());
    }
    return nullptr;
}

void Particle::Cull(ViewPoint& viewpoint, const Matrix4& matrix) {
    lastCulledFrame_ = viewpoint.GetFrameNumber();
    worldMatrix_ = matrix;
}

void Particle::Render(Display&, Viewport*, const Matrix4&) {}

BoundingSphere Particle::GetBoundingSphere() const {
    const Vector3& h = boundingVolume_.halfExtents;
    // Only the centre passes through the world matrix; half extents (1, 2, 2) give radius 3
    // whatever the matrix scales.
    return {worldMatrix_.TransformPoint(boundingVolume_.centre),
            std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z)};
}

ParallelLight::ParallelLight(const Vector3& lightPosition, const Matrix4& orientation,
                             float lightRange, const Color& color, int lightType)
    : color_(color) {
    type = lightType;
    position = lightPosition;
    range = lightRange;
    direction = {orientation.At(2, 0), orientation.At(2, 1), orientation.At(2, 2)};
}

void SceneGraph::RemoveScene(Particle* root) {
    // Erases every entry equal to root; an absent root changes nothing.
    scenes_.erase(std::remove(scenes_.begin(), scenes_.end(), root), scenes_.end());
}

} // namespace Kiv
