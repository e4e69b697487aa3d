// What the remove-and-read benchmark shares with the summary that main prints after the
// run: the numbers of rounds measured and the names of the counters that hold their seconds.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kRemoveReadRounds[] = {10000, 20000, 40000};

inline std::string RoundsCounter(int32_t rounds) {
    return "seconds_" + std::to_string(rounds);
}
