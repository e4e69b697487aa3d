// The largest single block the test program took from operator new (every form but the
// over-aligned ones) since the last reset, so a test can show that a length a peer declares
// sized no allocation. The program's operator new and delete are replaced for this: they
// take the same blocks from malloc and free, and only note the size.
#pragma once

#include <cstddef>

namespace test_support {

size_t LargestAllocation();
void ResetLargestAllocation();

} // namespace test_support
