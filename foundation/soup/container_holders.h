// ContainerHolders: which in-memory containers hold a container, each with the number of its
// entries that do. A container records its holders so that the test made before a sub-soup
// is stored ("does it hold its new parent?") can walk up from the parent instead of down
// through the whole sub-soup. Most containers have one holder, kept inline; a container
// shared by several parents keeps the others in a map, so adding and removing a holder cost
// the same however widely it is shared. A container's record is changed by the threads that
// edit its parents, so every change and every read takes the record's lock (one of a few
// shared by address).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class ACSChunk;

class ContainerHolders {
  public:
    // One more entry of holder holds the container.
    void Add(const ACSChunk* holder);
    // One entry of holder no longer holds it.
    void Remove(const ACSChunk* holder);
    // Appends every holder once to out.
    void CopyTo(std::vector<const ACSChunk*>& out) const;

  private:
    const ACSChunk* first_ = nullptr;
    uint32_t firstCount_ = 0;
    std::unique_ptr<std::unordered_map<const ACSChunk*, uint32_t>> others_;
};
