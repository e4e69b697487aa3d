// The skeleton a skinned mesh's influences describe: one bone per influence, the first
// parentless one the root, later parentless ones and those whose parent is unknown hung
// under the root. A parent that would close a loop (a bone named as its own ancestor) is
// replaced by the root too, so the tree stays a tree.
#include "content3d/mesh/indexed_mesh_definition.h"

#include <unordered_map>

namespace Kiv {

namespace {

// The trees made so far, as sets whose top is the bone without a parent: a bone that is
// still a top closes a loop exactly when its would-be parent is in its own set. Nearly
// linear in the bones (path halving), so a long chain costs no more than a flat skeleton.
class TreeTops {
  public:
    explicit TreeTops(size_t count) : up_(count), top_(count) {
        for (size_t i = 0; i < count; ++i)
            up_[i] = top_[i] = i;
    }
    size_t TopOf(size_t bone) { return top_[Find(bone)]; }
    // Hangs the tree topped by child under parent's tree.
    void Join(size_t child, size_t parent) {
        const size_t into = Find(parent);
        up_[Find(child)] = into;
    }

  private:
    size_t Find(size_t i) {
        while (up_[i] != i)
            i = up_[i] = up_[up_[i]];
        return i;
    }
    std::vector<size_t> up_, top_;
};

} // namespace

void KodrinIndexedMeshDefinition::BuildSkeletonFromInfluences() {
    if (influences_.empty()) return;
    std::vector<ParticleBone*> bones;
    std::unordered_map<PString, size_t> firstNamed;
    for (size_t i = 0; i < influences_.size(); ++i) {
        const InfluenceDefinition& influence = influences_[i];
        auto* bone = new ParticleBone(influence.name);
        bone->SetRest(influence.bindPosition, Matrix3ToQuaternion(influence.bindRotation));
        bone->boxMin = {-0.01f, -0.01f, -0.01f};
        bone->boxMax = {0.01f, 0.01f, 0.01f};
        bones.push_back(bone);
        firstNamed.try_emplace(influence.name, i);
    }
    int root = -1;
    for (size_t i = 0; i < influences_.size(); ++i) {
        if (!influences_[i].parentName.IsEmpty()) continue;
        if (root < 0) {
            root = static_cast<int>(i);
        } else {
            influences_[i].parentName = influences_[static_cast<size_t>(root)].name;
        }
    }
    if (root < 0) {
        for (ParticleBone* bone : bones)
            delete bone;
        return;
    }
    const size_t rootIndex = static_cast<size_t>(root);
    TreeTops tops(bones.size());
    for (size_t i = 0; i < influences_.size(); ++i) {
        if (i == rootIndex) continue;
        InfluenceDefinition& influence = influences_[i];
        const auto named = firstNamed.find(influence.parentName);
        size_t parent = rootIndex;
        if (named != firstNamed.end() && tops.TopOf(named->second) != i) {
            parent = named->second;
        } else {
            influence.parentName = bones[rootIndex]->GetName();
        }
        bones[parent]->AddChild(bones[i]);
        tops.Join(i, parent);
    }
    ParticleBone::DeleteTree(skeletonRoot_);
    skeletonRoot_ = bones[rootIndex];
}

} // namespace Kiv
