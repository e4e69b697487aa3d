// The bound on the nodes that one walk of a soup visits (copies, both writers, the text that
// shows a soup, the search for a node). A node counts at every visit, so a sub-soup shared
// under several names counts as often as the walk reaches it, while a tree read from a file
// counts each tag once. Shared sub-soups are the one way to make a soup whose walk grows
// without bound (a chain of soups each holding the previous twice doubles it per link):
// past the bound the walk fails cleanly instead of running for minutes and exhausting memory.
#pragma once

#include <cstdint>

constexpr int64_t kMaxSoupWalkNodes = int64_t{1} << 22;

class SoupWalkBudget {
  public:
    // Counts one node; false once the walk has gone past the bound.
    bool Visit() { return ++visited_ <= kMaxSoupWalkNodes; }

  private:
    int64_t visited_ = 0;
};
