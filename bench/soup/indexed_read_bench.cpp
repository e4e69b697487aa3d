// A script's loop over one soup: each round adds a tag, every third round removes an older
// one from the middle, and each round reads a tag by index (the name at the middle index).
// 10,000, 20,000 and 40,000 rounds run in turn within each iteration, so that all see the
// same load of the machine. A removal leaves a hole in the list, and the next read must not
// pay for the whole list: 20,000 rounds cost at most 2.5 times 10,000.
#include "indexed_read_bench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>

#include "foundation/soup/chunk_ref.h"

namespace {

using Clock = std::chrono::steady_clock;

// The tags left after the rounds.
int32_t RunRounds(int32_t rounds, benchmark::State& state) {
    ACSChunkRef soup;
    int32_t removed = 0;
    for (int32_t round = 0; round < rounds; ++round) {
        soup.SetNamedTagInt(Kiv::PString::Setf("t%d", round), round);
        if (round % 3 == 2) {
            soup.RemoveNamedTag(Kiv::PString::Setf("t%d", round / 2));
            ++removed;
        }
        const Kiv::PString name = soup.GetIndexedTagName(soup.CountTags() / 2);
        if (name.IsEmpty()) state.SkipWithError("a read by index found nothing");
    }
    if (soup.CountTags() != rounds - removed) state.SkipWithError("tags were lost");
    return soup.CountTags();
}

void BM_RemoveAndReadByIndex(benchmark::State& state) {
    double seconds[std::size(kRemoveReadRounds)] = {};
    for (auto _ : state) {
        for (size_t size = 0; size < std::size(kRemoveReadRounds); ++size) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(RunRounds(kRemoveReadRounds[size], state));
            seconds[size] += std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    for (size_t size = 0; size < std::size(kRemoveReadRounds); ++size)
        state.counters[RoundsCounter(kRemoveReadRounds[size])] =
            benchmark::Counter(seconds[size], benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RemoveAndReadByIndex)->Unit(benchmark::kMillisecond);

} // namespace
