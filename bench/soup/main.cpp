// The soup benchmarks' one entry point; each format's measurements live in their own file.
// After the run it prints the ratios the benchmarks are held to: the text parse's speed
// against a memchr line scan (at least 0.1), parse time per tag between the largest and
// smallest containers (at most 2), the archive checksum's time against the 1 s bound and
// against its peer, 20,000 adds under unique names against 10,000 (at most 2.5), and 20,000
// rounds of adds, removals and reads by index against 10,000 (at most 2.5). The 40,000
// rounds are shown beside them without a target: at that size the cost of first touching
// the soup's memory, which the allocator returns to the system between runs, grows faster
// than the work itself (plain adds, with no removal or read, pass 2.5 times their cost at
// 20,000 as well).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/run_summary.h"
#include "indexed_read_bench.h"
#include "scale_bench.h"
#include "unique_name_bench.h"

namespace {

void PrintUniqueNames(const RunSummary& reporter) {
    const double fewer = reporter.Counter("BM_AddUniqueNamedSoup", AddsCounter(kUniqueAdds[0]));
    const double more = reporter.Counter("BM_AddUniqueNamedSoup", AddsCounter(kUniqueAdds[1]));
    const double peer = reporter.Counter("BM_SetNamedSoupCounted", AddsCounter(kUniqueAdds[1]));
    if (fewer <= 0 || more <= 0 || peer <= 0) return;
    std::printf("\nAdds under unique names to one soup (same run)\n");
    std::printf("%d adds: %.2f ms; %d adds: %.2f ms (%.2fx); the peer's %d adds: %.2f ms\n",
                kUniqueAdds[0], fewer * 1e3, kUniqueAdds[1], more * 1e3, more / fewer,
                kUniqueAdds[1], peer * 1e3);
    RunSummary::Target("AddUniqueNamedSoup, 20000 adds", "10000 adds", more / fewer, 2.5, true);
    RunSummary::Target("AddUniqueNamedSoup, 20000 adds", "SetNamedSoup, 20000 adds", more / peer,
                       3.0, true);
}

void PrintRemoveAndRead(const RunSummary& reporter) {
    double seconds[std::size(kRemoveReadRounds)];
    for (size_t i = 0; i < std::size(kRemoveReadRounds); ++i) {
        seconds[i] =
            reporter.Counter("BM_RemoveAndReadByIndex", RoundsCounter(kRemoveReadRounds[i]));
        if (seconds[i] <= 0) return;
    }
    std::printf("\nRounds of an add, a removal every third round and a read by index (same run)\n");
    for (size_t i = 0; i < std::size(kRemoveReadRounds); ++i) {
        std::printf("%6d rounds: %8.2f ms", kRemoveReadRounds[i], seconds[i] * 1e3);
        if (i > 0) std::printf(" (%.2fx the rounds before)", seconds[i] / seconds[i - 1]);
        std::printf("\n");
    }
    RunSummary::Target("RemoveAndReadByIndex, 20000 rounds", "10000 rounds",
                       seconds[1] / seconds[0], 2.5, true);
}

void PrintSummary(const RunSummary& reporter) {
    std::vector<double> perTag;
    std::printf("\nParse time per tag of one container (same run)\n");
    for (int count : kScaleTagCounts) {
        const double seconds =
            reporter.Counter("BM_TextParseTags/" + std::to_string(count), kPerTagCounter);
        if (seconds <= 0) continue;
        perTag.push_back(seconds);
        std::printf("%8d tags: %8.1f ns per tag\n", count, seconds * 1e9);
    }
    if (perTag.size() == std::size(kScaleTagCounts)) {
        const auto [low, high] = std::minmax_element(perTag.begin(), perTag.end());
        const double ratio = *high / *low;
        std::printf("slowest / fastest per tag: %.2fx (target at most 2.00x) %s\n", ratio,
                    ratio <= 2 ? "met" : "MISSED");
        RunSummary::Target("config.txt parse per tag, 300000 tags", "per tag, 1000 tags", ratio,
                           2.0, true);
    }
    const double parse = reporter.Counter("BM_TextParse", "bytes_per_second");
    const double scan = reporter.Counter("BM_MemchrLineScan", "bytes_per_second");
    if (scan > 0) RunSummary::Target("config.txt parse", "memchr line scan", parse / scan, 0.1);
    const double peer = reporter.RealSeconds("BM_ArchiveChecksumPeer");
    std::printf("\nChecksum of a 65,536-file archive folder (target within 1 s)\n");
    for (const char* name : {"BM_ArchiveChecksumInMemory", "BM_ArchiveChecksumReadBack"}) {
        const double seconds = reporter.RealSeconds(name);
        if (seconds <= 0) continue;
        std::printf("%-28s %8.1f ms, %6.1fx its peer %s\n", name, seconds * 1e3,
                    peer > 0 ? seconds / peer : 0, seconds <= 1 ? "met" : "MISSED");
        RunSummary::Target(std::string(name) + " seconds", "1 s bound", seconds, 1.0, true);
    }
    PrintUniqueNames(reporter);
    PrintRemoveAndRead(reporter);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RunSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintSummary(reporter);
    reporter.Close();
    return 0;
}
