// Building, compacting and searching the collision tree.
#include "content3d/mesh/qx_axis_box_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/std_math.h"

namespace Kiv {

namespace {

// Starts inverted (min at the largest float, max at its negative) so the first Add collapses it
// onto that point; a box that is never added to stays inverted.
struct Box {
    Vector3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                std::numeric_limits<float>::max()};
    Vector3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                -std::numeric_limits<float>::max()};
    void Add(const Vector3& p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    void Add(const Box& b) {
        Add(b.min);
        Add(b.max);
    }
};

float Axis(const Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Vector3 Add(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 Scale(const Vector3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

bool Finite(const Vector3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

// Data needed only while building: welded vertices and their lookup map, triangle records with
// boxes, the order array the splits rearrange, unpacked nodes and the leaf triangle list; Build
// frees it all.
struct QXAxisBoxTree::BuildState {
    struct Triangle {
        uint32_t vertices[3];
        uint32_t id;
        Box box;
        float Centre(int axis) const { return (Axis(box.min, axis) + Axis(box.max, axis)) * 0.5f; }
    };
    struct WorkNode {
        Box box;
        // An inner node's words are its two children's node indices; a leaf's are the complement
        // of its first entry in leafTriangles and its triangle count.
        uint32_t words[2] = {0, 0};
    };
    std::vector<Vector3> vertices;
    QXMapKDTree map;
    std::vector<Triangle> triangles;
    std::vector<uint32_t> order; // triangle numbers, rearranged by the splits
    std::vector<WorkNode> nodes;
    std::vector<uint32_t> leafTriangles;
};

QXAxisBoxTree::QXAxisBoxTree() = default;
QXAxisBoxTree::~QXAxisBoxTree() = default;

void QXAxisBoxTree::SetExternalGeometry(const QXAxisBoxTreeExternalGeometry* geometry) {
    geometry_ = geometry;
    // A fresh build state drops any triangles added before; the geometry is kept for fetching
    // triangle corners when searching.
    build_ = std::make_unique<BuildState>();
}

void QXAxisBoxTree::AddTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                                uint32_t id) {
    if (!build_) return;
    // The id carries a chunk in its high 16 bits and an index position in its low 16; parts over
    // the limits are counted in rejected_.
    if ((id >> 16) > kMaxChunk || (id & 0xFFFF) > kMaxPosition) {
        ++rejected_;
        return;
    }
    // Past the triangle or vertex limit, further triangles are dropped without being counted as
    // rejected.
    if (build_->triangles.size() >= kMaxTriangles || build_->vertices.size() >= kMaxVertices)
        return;
    const Plane plane = Plane::FromPoints(p0, p1, p2);
    // Non-finite corners, or a plane normal whose squared length is below 0.1 or NaN, reject the
    // triangle.
    if (!Finite(p0) || !Finite(p1) || !Finite(p2) || !(Dot(plane.normal, plane.normal) >= 0.1f)) {
        ++rejected_;
        return;
    }
    BuildState::Triangle triangle{};
    triangle.id = id;
    const Vector3* corners[3] = {&p0, &p1, &p2};
    for (int k = 0; k < 3; ++k) {
        // Equal corner positions are welded: the map gives back the vertex already stored, so
        // triangles sharing a corner share its number.
        int32_t vertex = build_->map.Find(*corners[k]);
        if (vertex < 0) {
            vertex = static_cast<int32_t>(build_->vertices.size());
            // Reaching the vertex limit mid-triangle abandons the triangle; vertices already
            // stored for its earlier corners remain.
            if (static_cast<uint32_t>(vertex) >= kMaxVertices) return;
            build_->vertices.push_back(*corners[k]);
            build_->map.Insert(*corners[k], vertex);
        }
        triangle.vertices[k] = static_cast<uint32_t>(vertex);
        triangle.box.Add(*corners[k]);
    }
    build_->triangles.push_back(triangle);
}

size_t QXAxisBoxTree::GetWeldedVertexCount() const {
    return build_ ? build_->vertices.size() : 0;
}

size_t QXAxisBoxTree::GetBuildTriangleCount() const {
    return build_ ? build_->triangles.size() : 0;
}

bool QXAxisBoxTree::Build() {
    // With no build state or no triangles nothing changes and any earlier nodes are kept.
    if (!build_ || build_->triangles.empty()) return false;
    build_->order.resize(build_->triangles.size());
    for (uint32_t i = 0; i < build_->order.size(); ++i)
        build_->order[i] = i;
    // Split makes node 0 the root over all triangles, Compact packs the nodes, and the build state
    // is freed, so AddTriangle does nothing until SetExternalGeometry is called again.
    Split(0, build_->order.size());
    Compact();
    build_.reset();
    return true;
}

uint32_t QXAxisBoxTree::Split(size_t begin, size_t end) {
    BuildState& b = *build_;
    const auto first = b.order.begin() + static_cast<ptrdiff_t>(begin);
    const auto last = b.order.begin() + static_cast<ptrdiff_t>(end);
    Box box;
    for (auto it = first; it != last; ++it)
        box.Add(b.triangles[*it].box);
    // The root box is taken from every welded vertex instead, which includes any vertex left by an
    // abandoned triangle.
    if (begin == 0 && end == b.order.size()) {
        box = Box();
        for (const Vector3& v : b.vertices)
            box.Add(v);
    }
    // The index is taken before recursing, so a parent precedes its children and the root is node
    // 0.
    const uint32_t index = static_cast<uint32_t>(b.nodes.size());
    // b.nodes can reallocate during the recursion below, so this node is later written through its
    // index, never a held reference.
    b.nodes.push_back({box, {0, 0}});
    const size_t count = end - begin;
    // A range of at most kLeafSize triangles becomes a leaf: its triangle numbers are appended to
    // leafTriangles, and the complement in words[0] marks it as a leaf.
    if (count <= kLeafSize) {
        b.nodes[index].words[0] = ~static_cast<uint32_t>(b.leafTriangles.size());
        b.nodes[index].words[1] = static_cast<uint32_t>(count);
        b.leafTriangles.insert(b.leafTriangles.end(), first, last);
        return index;
    }
    // Axes are tried from longest to shortest box extent; stable_sort keeps x, y, z order on ties,
    // and on equal overlaps the earlier axis wins.
    int axes[3] = {0, 1, 2};
    std::stable_sort(axes, axes + 3, [&](int x, int y) {
        return Axis(box.max, x) - Axis(box.min, x) > Axis(box.max, y) - Axis(box.min, y);
    });
    // The split is the middle, moved down by one when both halves would be odd: count 10 gives 5
    // and 5, so lower becomes 4 and the halves hold 4 and 6; count 9 stays at 4 and 5.
    size_t lower = count / 2;
    if (lower % 2 == 1 && (count - lower) % 2 == 1) --lower;
    int bestAxis = axes[0];
    float bestOverlap = std::numeric_limits<float>::infinity();
    for (int axis : axes) {
        // Per axis, triangles are sorted by box centre; the overlap is how far the lower half's
        // highest max passes the upper half's lowest min, as a fraction of the extent. Extent 10,
        // lower max 6, upper min 5 gives 0.1; separated halves give a negative value.
        std::stable_sort(first, last, [&](uint32_t x, uint32_t y) {
            return b.triangles[x].Centre(axis) < b.triangles[y].Centre(axis);
        });
        float high = -std::numeric_limits<float>::max(), low = std::numeric_limits<float>::max();
        for (size_t i = 0; i < count; ++i) {
            const Box& t = b.triangles[first[static_cast<ptrdiff_t>(i)]].box;
            if (i < lower)
                high = std::max(high, Axis(t.max, axis));
            else
                low = std::min(low, Axis(t.min, axis));
        }
        const float extent = Axis(box.max, axis) - Axis(box.min, axis);
        // A flat axis scores 0 rather than dividing by zero.
        const float overlap = extent > 0 ? (high - low) / extent : 0.0f;
        if (overlap < bestOverlap) {
            bestOverlap = overlap;
            bestAxis = axis;
        }
    }
    // Sorted again on the chosen axis, as the loop left the order sorted by the last axis tried.
    std::stable_sort(first, last, [&](uint32_t x, uint32_t y) {
        return b.triangles[x].Centre(bestAxis) < b.triangles[y].Centre(bestAxis);
    });
    const uint32_t low = Split(begin, begin + lower);
    // The two halves recurse over adjacent ranges of order, which each recursion only rearranges
    // within its own range.
    const uint32_t high = Split(begin + lower, end);
    b.nodes[index].words[0] = low;
    b.nodes[index].words[1] = high;
    return index;
}

void QXAxisBoxTree::Compact() {
    const BuildState& b = *build_;
    // Every node's box is packed to 16-bit integers per axis: a signed centre on one scale and an
    // unsigned half extent on a second, both shared by all nodes.
    float centreMax = 0, halfMax = 0;
    for (const BuildState::WorkNode& node : b.nodes) {
        for (int a = 0; a < 3; ++a) {
            const float lo = Axis(node.box.min, a), hi = Axis(node.box.max, a);
            centreMax = std::max(centreMax, std::fabs((lo + hi) * 0.5f));
            halfMax = std::max(halfMax, (hi - lo) * 0.5f);
        }
    }
    // Each scale maps the largest absolute centre, or largest half extent, to 32767: centreMax 100
    // gives 327.67, so a centre of 50 stores 16383. All zeros keep the scale at 1.
    const float centreScale = centreMax > 0 ? 32767.0f / centreMax : 1.0f;
    const float extentScale = halfMax > 0 ? 32767.0f / halfMax : 1.0f;
    inverseCentreScale_ = 1.0f / centreScale;
    inverseExtentScale_ = 1.0f / extentScale;
    nodes_.resize(b.nodes.size());
    for (size_t n = 0; n < b.nodes.size(); ++n) {
        const BuildState::WorkNode& work = b.nodes[n];
        Node& node = nodes_[n];
        node.words[0] = work.words[0];
        node.words[1] = work.words[1];
        for (int a = 0; a < 3; ++a) {
            const float lo = Axis(work.box.min, a), hi = Axis(work.box.max, a);
            const float c =
                std::clamp(std::trunc((lo + hi) * 0.5f * centreScale), -32767.0f, 32767.0f);
            node.centre[a] = static_cast<int16_t>(c);
            // The half extent is measured from the rounded centre, then raised one unit at a time
            // until the decoded box encloses the original, so packing only enlarges boxes and a
            // search cannot miss a triangle through it; 65535 is the cap.
            const float centre = node.centre[a] * inverseCentreScale_;
            const float need = std::max(centre - lo, hi - centre);
            float half = std::clamp(std::trunc(need * extentScale), 0.0f, 65535.0f);
            while (half < 65535.0f && (centre - half * inverseExtentScale_ > lo ||
                                       centre + half * inverseExtentScale_ < hi)) {
                half += 1.0f;
            }
            node.half[a] = static_cast<uint16_t>(half);
        }
    }
    // Each leaf triangle becomes 3 bytes: the position / 3 as a 15-bit number (low byte, then 7
    // bits in byte 1) and the chunk as 9 bits (its low bit at the top of byte 1, the rest in byte
    // 2). Chunk 3, position 300: number 100 gives bytes 100, 128, 1.
    references_.reserve(b.leafTriangles.size() * 3);
    for (uint32_t t : b.leafTriangles) {
        const uint32_t id = b.triangles[t].id;
        // TestLeaf rebuilds the id as chunk << 16 | 3 * number, so only positions that are
        // multiples of 3 come back unchanged.
        const uint32_t chunk = id >> 16, number = (id & 0xFFFF) / 3;
        references_.push_back(static_cast<uint8_t>(number & 255));
        references_.push_back(static_cast<uint8_t>((chunk & 1) << 7 | (number >> 8 & 127)));
        references_.push_back(static_cast<uint8_t>(chunk >> 1));
    }
}

namespace {

// Whether the segment (midpoint m, half vector h) can touch the box (centre c, half
// extents e): no separating axis among the box axes and their cross products with h.
bool SegmentMeetsBox(const Vector3& m, const Vector3& h, const Vector3& c, const Vector3& e) {
    // First the three box axes: the centre distance must not exceed the box half extent plus the
    // segment's half projection. Box at the origin with half 1, segment midpoint (3, 0, 0) and
    // half (0.5, 0, 0): 3 > 1.5, so they do not meet.
    const Vector3 d = Sub(m, c);
    const Vector3 ah{std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)};
    if (std::fabs(d.x) > e.x + ah.x || std::fabs(d.y) > e.y + ah.y || std::fabs(d.z) > e.z + ah.z)
        return false;
    // Then the segment direction crossed with each box axis; a separation on any of them rules out
    // contact.
    if (std::fabs(d.y * h.z - d.z * h.y) > e.y * ah.z + e.z * ah.y) return false;
    if (std::fabs(d.z * h.x - d.x * h.z) > e.x * ah.z + e.z * ah.x) return false;
    return std::fabs(d.x * h.y - d.y * h.x) <= e.x * ah.y + e.y * ah.x;
}

// The fraction along the segment where it crosses the triangle, or a negative value.
float CrossTriangle(const std::array<Vector3, 3>& p, const Vector3& start, const Vector3& dir,
                    Vector3& normal) {
    normal = StdMath::Normalise(Cross(Sub(p[1], p[0]), Sub(p[2], p[0])));
    const float denominator = Dot(normal, dir);
    // A segment parallel to the plane (denominator 0) or a non-finite denominator gives no
    // crossing.
    if (denominator == 0.0f || !std::isfinite(denominator)) return -1;
    const float s = Dot(normal, Sub(p[0], start)) / denominator;
    // s is where the line meets the plane as a fraction from start to end; outside 0..1, or NaN,
    // the segment stops short of it.
    if (!(s >= 0.0f && s <= 1.0f)) return -1;
    const Vector3 q = Add(start, Scale(dir, s));
    const float an[3] = {std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)};
    // The inside test drops to 2D along the normal's largest component: each edge crossed with the
    // point must not oppose that component's sign, so points on an edge count as inside.
    const int k = an[0] >= an[1] && an[0] >= an[2] ? 0 : an[1] >= an[2] ? 1 : 2;
    const float sign = Axis(normal, k);
    for (int i = 0; i < 3; ++i) {
        const Vector3& a = p[i];
        const Vector3& b = p[(i + 1) % 3];
        if (Axis(Cross(Sub(b, a), Sub(q, a)), k) * sign < 0) return -1;
    }
    return s;
}

} // namespace

bool QXAxisBoxTree::TestLeaf(const Node& node, const Vector3& start, const Vector3& end,
                             QXHit& hit) const {
    // Undoing the complement recovers the leaf's first reference.
    const uint32_t first = ~node.words[0];
    bool found = false;
    const Vector3 dir = Sub(end, start);
    // Stops at the end of references_ even when the leaf's count runs past it.
    for (uint32_t r = 0; r < node.words[1] && 3 * size_t{first + r} + 2 < references_.size(); ++r) {
        const uint8_t* ref = &references_[3 * size_t{first + r}];
        const uint32_t number = ref[0] | (ref[1] & 127u) << 8;
        const uint32_t chunk = (ref[1] >> 7) | uint32_t{ref[2]} << 1;
        const uint32_t id = chunk << 16 | 3 * number;
        std::array<Vector3, 3> corners;
        // Corners come from the external geometry by the rebuilt id; a triangle it cannot supply
        // is skipped.
        if (!geometry_ || !geometry_->GetTriangle(id, corners)) continue;
        Vector3 normal;
        const float s = CrossTriangle(corners, start, dir, normal);
        if (s < 0) continue;
        const float distance = s * StdMath::Length(dir);
        // A negative hit.distance means no hit yet; otherwise only a strictly nearer crossing
        // replaces it.
        if (hit.distance >= 0 && distance >= hit.distance) continue;
        hit = {Add(start, Scale(dir, s)),  normal, distance, s, static_cast<int32_t>(id),
               static_cast<int32_t>(chunk)};
        found = true;
    }
    return found;
}

bool QXAxisBoxTree::IntersectSegment(const Vector3& start, const Vector3& end, QXHit& hit) const {
    // hit is reset first; the return value tells whether it was filled.
    hit = QXHit();
    if (nodes_.empty()) return false;
    // The segment as midpoint and half vector, the form SegmentMeetsBox takes.
    const Vector3 m = Scale(Add(start, end), 0.5f);
    const Vector3 h = Scale(Sub(end, start), 0.5f);
    bool found = false;
    // Depth-first from the root with an explicit stack; the nearest hit wins whatever the visiting
    // order.
    std::vector<uint32_t> stack = {0};
    while (!stack.empty()) {
        const uint32_t index = stack.back();
        stack.pop_back();
        // A child index outside the nodes is skipped.
        if (index >= nodes_.size()) continue;
        const Node& node = nodes_[index];
        const Vector3 c{node.centre[0] * inverseCentreScale_, node.centre[1] * inverseCentreScale_,
                        node.centre[2] * inverseCentreScale_};
        const Vector3 e{node.half[0] * inverseExtentScale_, node.half[1] * inverseExtentScale_,
                        node.half[2] * inverseExtentScale_};
        if (!SegmentMeetsBox(m, h, c, e)) continue;
        if (IsLeaf(node)) {
            // TestLeaf is called before the ||, so every leaf reached is tested even after an
            // earlier hit.
            found = TestLeaf(node, start, end, hit) || found;
            continue;
        }
        stack.push_back(node.words[1]);
        // words[0] is pushed last so the low child is visited first.
        stack.push_back(node.words[0]);
    }
    return found;
}

} // namespace Kiv
