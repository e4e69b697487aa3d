// The release of a container's children without one nested call per level. Dropping the last
// reference to a container releases its children, which may release theirs, and so on: a
// chain of a million soups (a script can make one in a second) would need as many nested
// destructors and end the stack. Instead the first container released on a thread becomes
// the thread's releaser: the children of every container released while it works are queued
// and released by it one after another, so the stack stays as it is at any depth.
#pragma once

#include <vector>

#include "foundation/soup/child_list.h"

// Releases the entries' chunks (queued while this thread already releases a tree) and names.
void ReleaseChildEntries(std::vector<ACSChildEntry>& entries) noexcept;
