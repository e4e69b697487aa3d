// Adding sub-soups under unique names, as the script native AddUniqueNamedSoup does (the first
// unused name "0", "1", ..., then the store), to one new soup: 10,000 adds and 20,000 in turn
// within each iteration, so that both see the same load of the machine. The cost must grow
// with the adds, not with their square: 20,000 cost at most 2.5 times 10,000. The peer makes
// the same adds under names the caller counts itself (SetNamedSoup).
#include "unique_name_bench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>

#include "foundation/soup/chunk_ref.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class Add> void RunAdds(benchmark::State& state, Add add) {
    double seconds[std::size(kUniqueAdds)] = {};
    for (auto _ : state) {
        for (size_t size = 0; size < std::size(kUniqueAdds); ++size) {
            const auto start = Clock::now();
            ACSChunkRef soup;
            for (int32_t i = 0; i < kUniqueAdds[size]; ++i)
                add(soup, i);
            seconds[size] += std::chrono::duration<double>(Clock::now() - start).count();
            if (soup.CountTags() != kUniqueAdds[size]) state.SkipWithError("soups were lost");
            benchmark::DoNotOptimize(soup.Get());
        }
    }
    for (size_t size = 0; size < std::size(kUniqueAdds); ++size)
        state.counters[AddsCounter(kUniqueAdds[size])] =
            benchmark::Counter(seconds[size], benchmark::Counter::kAvgIterations);
}

void BM_AddUniqueNamedSoup(benchmark::State& state) {
    RunAdds(state, [](ACSChunkRef& soup, int32_t) {
        ACSChunkRef sub;
        soup.SetNamedSoup(soup.GetUniqueTagName(), sub);
    });
}
BENCHMARK(BM_AddUniqueNamedSoup)->Unit(benchmark::kMillisecond);

void BM_SetNamedSoupCounted(benchmark::State& state) {
    RunAdds(state, [](ACSChunkRef& soup, int32_t i) {
        ACSChunkRef sub;
        soup.SetNamedSoup(Kiv::PString::Setf("%d", i), sub);
    });
}
BENCHMARK(BM_SetNamedSoupCounted)->Unit(benchmark::kMillisecond);

} // namespace
