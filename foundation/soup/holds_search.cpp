// ACSChunk::Holds, the test made before a sub-soup is stored: does the sub-soup hold its new
// parent? Two walks answer it and run by turns, one link at a time, the cheaper one on: down
// from the sub-soup through its children, and up from the parent through the holders that
// in-memory containers record (container_holders.h). Whichever ends first gives the answer,
// so a call costs at most about twice the smaller walk: a chain built downwards (each new
// soup stored into the last) ends at once below the new, empty soup, one built upwards (each
// new soup takes the last) ends at once above the new soup that nothing holds yet.
#include "foundation/soup/chunk.h"

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "foundation/soup/container_tag.h"

namespace {

enum class Outcome { Going, Found, Ended };

// The walk down from a root, each node looked into once, one child per step. Every node
// found stays referenced until the search ends, so no node made on access (the binary
// views) can take the address of one already seen.
class DownWalk {
  public:
    DownWalk(const ACSChunkRef& root, const ACSChunk* target) : target_(target) {
        seen_.insert(root.Get());
        found_.push_back(root);
    }

    int64_t Cost() const { return cost_; }

    Outcome Step() {
        while (next_ < found_.size() && child_ >= count_)
            Enter();
        if (child_ >= count_) return Outcome::Ended;
        ++cost_;
        Kiv::PString name;
        ACSChunkRef child;
        if (!current_->GetIndexedChild(child_++, name, child) || !child.Get())
            return Outcome::Going;
        if (child.Get() == target_) return Outcome::Found;
        if (seen_.insert(child.Get()).second) found_.push_back(std::move(child));
        return Outcome::Going;
    }

  private:
    void Enter() {
        current_ = found_[next_++];
        child_ = 0;
        count_ = current_->CountChildren();
        ++cost_;
    }

    const ACSChunk* target_;
    std::unordered_set<const ACSChunk*> seen_;
    std::vector<ACSChunkRef> found_;
    size_t next_ = 0;
    ACSChunkRef current_;
    int32_t child_ = 0;
    int32_t count_ = 0;
    int64_t cost_ = 0;
};

// The walk up from an in-memory container through the recorded holders, each container
// looked into once, one holder per step. The containers above the parent belong to the tree
// being edited, so no other thread releases them while the search runs.
class UpWalk {
  public:
    UpWalk(const TDBContainerTag* start, const ACSChunk* target) : target_(target) {
        seen_.insert(start);
        found_.push_back(start);
    }

    int64_t Cost() const { return cost_; }

    Outcome Step() {
        while (next_ < found_.size() && holder_ >= holders_.size())
            Enter();
        if (holder_ >= holders_.size()) return Outcome::Ended;
        ++cost_;
        const ACSChunk* holder = holders_[holder_++];
        if (holder == target_) return Outcome::Found;
        // Only in-memory containers record themselves as holders.
        if (seen_.insert(holder).second)
            found_.push_back(static_cast<const TDBContainerTag*>(holder));
        return Outcome::Going;
    }

  private:
    void Enter() {
        holders_.clear();
        holder_ = 0;
        found_[next_++]->CopyHoldersTo(holders_);
        ++cost_;
    }

    const ACSChunk* target_;
    std::unordered_set<const ACSChunk*> seen_;
    std::vector<const TDBContainerTag*> found_;
    size_t next_ = 0;
    std::vector<const ACSChunk*> holders_;
    size_t holder_ = 0;
    int64_t cost_ = 0;
};

// Runs the walks by turns, the cheaper one on, until one ends; without an upward walk only
// the downward one.
bool Answer(DownWalk& down, UpWalk* up) {
    for (;;) {
        const Outcome outcome = up && up->Cost() <= down.Cost() ? up->Step() : down.Step();
        if (outcome != Outcome::Going) return outcome == Outcome::Found;
    }
}

} // namespace

bool ACSChunk::Holds(const ACSChunkRef& root, const ACSChunk* node) {
    int64_t visited = 0;
    return Holds(root, node, visited);
}

bool ACSChunk::Holds(const ACSChunkRef& root, const ACSChunk* node, int64_t& visited) {
    if (!root.Get() || !node) return false;
    if (root.Get() == node) return true;
    DownWalk down(root, node);
    std::optional<UpWalk> up;
    const TDBContainerTag* parent = TDBContainerTag::InMemory(node);
    if (parent && TDBContainerTag::InMemory(root.Get())) up.emplace(parent, root.Get());
    const bool found = Answer(down, up ? &*up : nullptr);
    visited += down.Cost() + (up ? up->Cost() : 0);
    return found;
}
