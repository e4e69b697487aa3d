// What the unique-name benchmarks share with the summary that main prints after the run: the
// numbers of adds measured and the names of the counters that hold their seconds.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kUniqueAdds[] = {10000, 20000};

inline std::string AddsCounter(int32_t adds) {
    return "seconds_" + std::to_string(adds);
}
