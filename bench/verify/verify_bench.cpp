// What the typed pass of the byte-code verifier costs a load: a generated source of kLines
// lines (classes whose functions branch, loop, call each other and build strings) is
// compiled once; then the whole load of its library (reading, the structural verifier,
// linking and the typed pass) is measured against the typed pass alone over the same
// library's functions, in one run. The summary gives the typed pass's time as a share of
// the load without it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/run_summary.h"
#include "foundation/streams/little_endian.h"
#include "script_compiler/gs_compile_log.h"
#include "script_compiler/gs_compiler.h"
#include "script_runtime/gs_class.h"
#include "script_runtime/gs_kind_verifier.h"
#include "script_runtime/gs_library.h"
#include "script_runtime/gs_machine.h"

namespace {

// The generated source has exactly this many lines, since Source pads up to it.
constexpr int kLines = 50000;

// Only the number changes between units and it holds no newline, so every unit has the same line
// count. Step branches and loops, Mix calls Step inside a for loop with a break, and Name calls
// both and slices a string.
std::string Unit(int i) {
    const std::string n = std::to_string(i);
    return "class C" + n +
           "\n{\n  int total;\n  float scale = 1.5;\n  string label = \"c\";\n"
           "  public int Step(int a, int b)\n  {\n    int c = a + b * 2;\n"
           "    if (c > 10) c = c - 3;\n    else c = c + 1;\n"
           "    while (c > 100) c = c / 2;\n    total = total + c;\n    return c;\n  }\n"
           "  public float Mix(float x)\n  {\n    int i;\n    float sum = 0.0;\n"
           "    for (i = 0; i < 8; i++)\n    {\n      sum = sum + x * scale + Step(i, 2);\n"
           "      if (sum > 100.0) break;\n    }\n    return sum;\n  }\n"
           "  public string Name()\n  {\n    label = label + Step(total, 1) + \" \" + Mix(0.5);\n"
           "    return label[0, 4];\n  }\n};\n";
}

// Whole units are appended while they fit, then "// pad" lines fill up to kLines. Example: with
// units of L lines, it keeps kLines / L units (rounded down) and adds kLines mod L pads.
std::string Source() {
    std::string text;
    int lines = 0;
    for (int i = 0;; ++i) {
        const std::string next = Unit(i);
        int count = 0;
        for (char c : next)
            count += c == '\n';
        // Stops before a unit that would pass kLines, so the loop always ends.
        if (lines + count > kLines) break;
        text += next;
        lines += count;
    }
    for (; lines < kLines; ++lines)
        text += "// pad\n";
    return text;
}

// The compiled library's bytes, made once.
const std::vector<uint8_t>& Image() {
    // Built on the first call only. A failed step leaves the vector empty, which the size check in
    // both benchmarks catches.
    static const std::vector<uint8_t> image = [] {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/kodrin-verify-XXXXXX";
        std::vector<uint8_t> bytes;
        // mkdtemp rewrites the Xs in pattern, so from here pattern names the new folder.
        if (!mkdtemp(pattern.data())) return bytes;
        const std::string source = pattern + "/bench.gs";
        std::ofstream(source, std::ios::binary) << Source();
        GSCompileLog log;
        // The library file is read only on a zero result, from bench.gsl beside the source.
        if (GSCompiler::CompileToFolder(source.c_str(), nullptr, {}, &log) == 0) {
            std::ifstream in(pattern + "/bench.gsl", std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The folder goes whether or not the compile worked; the error_code overload keeps
        // remove_all from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        return bytes;
    }();
    return image;
}

// A load as the machine makes it, the library's own pair registered as loading.
int Load(GSMachine& machine, GSLibrary& library) {
    const std::vector<uint8_t>& image = Image();
    auto entry = std::make_unique<GSLinkEntry>();
    // Both words are read little-endian at offsets 12 and 16, which is why a usable image needs at
    // least 20 bytes. The entry's ownership passes to the machine before the load starts.
    entry->id1 = static_cast<uint32_t>(LoadLittleEndian(image.data() + 12, 4));
    entry->id2 = static_cast<uint32_t>(LoadLittleEndian(image.data() + 16, 4));
    entry->library = &library;
    machine.InsertLinkEntry(std::move(entry));
    return library.Load(&machine, image);
}

void LoadLibrary(benchmark::State& state) {
    // Also covers the empty image a failed compile leaves.
    if (Image().size() < 20) return state.SkipWithError("the generated source did not compile");
    for (auto _ : state) {
        // Each round loads into a new machine and library. Building them is kept out of the
        // timing, so only Load is measured.
        state.PauseTiming();
        auto machine = std::make_unique<GSMachine>();
        machine->Init();
        auto library = std::make_unique<GSLibrary>();
        state.ResumeTiming();
        if (Load(*machine, *library) != GS_LOAD_OK)
            return state.SkipWithError("the library did not load");
        // Teardown is untimed too; the library is destroyed before the machine.
        state.PauseTiming();
        library.reset();
        machine.reset();
        state.ResumeTiming();
    }
}

// Loads once, untimed, then times only VerifyGSKinds over every function of every class, using
// that class's slot kinds.
void TypedPass(benchmark::State& state) {
    if (Image().size() < 20) return state.SkipWithError("the generated source did not compile");
    GSMachine machine;
    machine.Init();
    GSLibrary library;
    if (Load(machine, library) != GS_LOAD_OK)
        return state.SkipWithError("the library did not load");
    for (auto _ : state) {
        for (size_t i = 0; i < library.ClassCount(); ++i) {
            GSClass* gsClass = library.ClassAt(i);
            for (const GSFunction& function : gsClass->Functions())
                benchmark::DoNotOptimize(
                    VerifyGSKinds(const_cast<GSFunction&>(function), gsClass->SlotKinds()));
        }
    }
}

BENCHMARK(LoadLibrary)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(TypedPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RunSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // LoadLibrary includes the typed pass, so load minus typed estimates the load without it.
    // Example: 30 ms and 6 ms give 24 ms and a ratio of 1.25.
    const double load = reporter.RealSeconds("LoadLibrary") * 1e3;
    const double typed = reporter.RealSeconds("TypedPass") * 1e3;
    const double without = load - typed;
    std::printf("\nLibrary of %d lines: load %.2f ms, of which the typed pass %.2f ms; load with "
                "the pass / "
                "without it: %.2fx\n",
                kLines, load, typed, without > 0 ? load / without : 0);
    // Held to at most 1.5; with no positive "without", 0 is reported.
    RunSummary::Target("library load with the typed pass", "load without it",
                       without > 0 ? load / without : 0, 1.5, true);
    // Closed after the summary's targets are recorded and before Shutdown.
    reporter.Close();
    benchmark::Shutdown();
    return 0;
}
