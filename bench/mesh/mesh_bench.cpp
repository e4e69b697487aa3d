// Loading an ".im" mesh against a floor measured in the same run: a 16-chunk skinned mesh
// of 200,000 vertices (normals, one uv set, two influences per vertex) is loaded through
// its resource type (file read, chunks made by their materials, streams filled, skeleton,
// blend streams, bounds, density and box); the floor reads the same file and copies its
// blocks into flat arrays, nothing more. The summary gives the load's time as a multiple
// of the floor's (target: at most 4x). Times are CPU seconds of the measuring thread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/run_summary.h"
#include "content3d/mesh/geometry_base_resource.h"
#include "content3d/program_plugins.h"
#include "engine/file.h"
#include "engine/render_kernel.h"
#include "engine/resource_database.h"
#include "engine/resource_system.h"
#include "tests/content3d/mesh_file_writer.h"

namespace {

// Sixteen chunks of 12,500 vertices each make 200,000 vertices.
constexpr int kChunks = 16;
constexpr int kVerticesPerChunk = 12500; // 200,000 in all
// File::Subst maps this location name to the temporary folder, and the resource database is opened
// under that name.
constexpr const char* kLocation = "kivmeshbench";

// Vertices lie on a 100-wide grid, with z set to the chunk index. Triangles are (i, i+1, i+2) for
// i up to 12,497, which gives 37,494 indices per chunk. That fits uint16 because every chunk has
// fewer than 65,536 vertices. Both bones get one group per chunk covering every vertex at weight
// 0.5, so each vertex has exactly two influences.
std::string MakeMesh() {
    meshtest::MeshSpec spec;
    spec.maxWeights = 2;
    spec.maxBones = 2;
    std::vector<meshtest::Influence> bones = {{"root", "", {}, {}}, {"arm", "root", {}, {}}};
    for (int c = 0; c < kChunks; ++c) {
        meshtest::Chnk chunk;
        chunk.geom.weightMode = 2;
        for (int i = 0; i < kVerticesPerChunk; ++i) {
            chunk.geom.positions.push_back(
                {static_cast<float>(i % 100), static_cast<float>(i / 100), static_cast<float>(c)});
        }
        for (int i = 0; i + 2 < kVerticesPerChunk; ++i) {
            for (int k = 0; k < 3; ++k)
                chunk.geom.indices.push_back(static_cast<uint16_t>(i + k));
        }
        spec.chunks.push_back(chunk);
        for (meshtest::Influence& bone : bones) {
            meshtest::Group group{static_cast<uint32_t>(c), {}};
            for (int i = 0; i < kVerticesPerChunk; ++i)
                group.entries.push_back({static_cast<uint32_t>(i), 0.5f});
            bone.groups.push_back(group);
        }
    }
    spec.influences = bones;
    return meshtest::WriteMesh(spec);
}

// The constructor writes the mesh and substitutes the location, and the destructor undoes both.
// mkdtemp replaces the XXXXXX in place, which is why it is given the string's own buffer.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kiv-meshbench-XXXXXX").string();
        root_ = mkdtemp(pattern.data()) ? pattern : std::string();
        std::ofstream(root_ + "/mesh.im", std::ios::binary) << MakeMesh();
        Kiv::File::Subst(kLocation, root_.c_str());
    }
    ~BenchFolder() {
        Kiv::File::Subst(kLocation);
        std::error_code ignored;
        // Removal errors are ignored, because this runs during teardown, where there is nothing
        // left to report to.
        std::filesystem::remove_all(root_, ignored);
    }
    std::string Path() const { return root_ + "/mesh.im"; }

  private:
    std::string root_;
};

// The folder is created once, on first use, and removed when static objects are destroyed after
// main returns.
BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

// The plugins, resource system, database and kernel are set up outside the timed loop. Each
// iteration creates a new resource, locks it to load it, and then unlocks and releases it, so
// every iteration performs a complete load.
void LoadRun(benchmark::State& state) {
    KivGetPlugins();
    Kiv::ResourceSystem system;
    Kiv::ResourceDatabase database{Kiv::PString(kLocation)};
    Folder();
    Kiv::RenderKernel kernel(nullptr, 1.0f);
    kernel.GetDisplay()->SetCapability(29, true);
    for (auto _ : state) {
        auto* resource = new Kiv::KodrinIndexedMeshResource(Kiv::PString("mesh.im"), &database,
                                                            Kiv::Resource::Form::kBinary);
        resource->SetRenderKernel(&kernel);
        if (!resource->Lock()) state.SkipWithError("the mesh does not load");
        resource->Unlock();
        resource->Release();
    }
    // One item is counted per load, so items per second reads as loads per second.
    state.SetItemsProcessed(state.iterations());
}

// The floor: the file's bytes, and each chunk's blocks and the influence entries copied
// into flat arrays.
struct Flat {
    std::vector<float> positions, uvs, normals, weights;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> vertices;
};

// memcpy reads an unaligned 32-bit value in host byte order without an aligned-access requirement.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A string is a 4-byte length followed by its bytes padded to a multiple of four. For example, n =
// 5 skips 4 + 8 bytes, and n = 0 skips only the 4-byte length.
size_t SkipPStr(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t n = U32At(b, at);
    return at + 4 + (n == 0 ? 0 : (n + 3) / 4 * 4);
}

// Each vertex record is 20 bytes: three position floats, then two uv floats. The indices follow, 2
// bytes each, and then three normal floats per vertex. With 12,500 vertices, the records take
// 250,000 bytes.
void CopyGeometry(const std::vector<uint8_t>& b, size_t at, Flat& flat) {
    at += 12 + 8; // header, flags, extra flags
    at += 4;      // hint value
    // The vertex count is read at the current offset and the index count 8 bytes further on.
    const uint32_t v = U32At(b, at), i = U32At(b, at + 8);
    at = SkipPStr(b, at + 16 + 4); // counts, weight mode, chunk material name
    for (uint32_t k = 0; k < v; ++k, at += 20) {
        flat.positions.insert(flat.positions.end(), reinterpret_cast<const float*>(b.data() + at),
                              reinterpret_cast<const float*>(b.data() + at) + 3);
        flat.uvs.insert(flat.uvs.end(), reinterpret_cast<const float*>(b.data() + at + 12),
                        reinterpret_cast<const float*>(b.data() + at + 12) + 2);
    }
    const auto* indices = reinterpret_cast<const uint16_t*>(b.data() + at);
    flat.indices.insert(flat.indices.end(), indices, indices + i);
    at += 2 * size_t{i};
    const auto* normals = reinterpret_cast<const float*>(b.data() + at);
    flat.normals.insert(flat.normals.end(), normals, normals + 3 * size_t{v});
}

// The influence count sits 12 bytes into the block's 16-byte header. Each influence holds two
// strings and 48 more bytes, then a group count. Each group has an 8-byte header whose second word
// is its entry count, followed by 20-byte entries that begin with a vertex index and a weight.
void CopyInfluences(const std::vector<uint8_t>& b, size_t at, Flat& flat) {
    const uint32_t count = U32At(b, at + 12);
    at += 16;
    for (uint32_t n = 0; n < count; ++n) {
        at = SkipPStr(b, SkipPStr(b, at)) + 48;
        const uint32_t groups = U32At(b, at);
        at += 4;
        for (uint32_t g = 0; g < groups; ++g) {
            const uint32_t entries = U32At(b, at + 4);
            at += 8;
            for (uint32_t e = 0; e < entries; ++e, at += 20) {
                flat.vertices.push_back(U32At(b, at));
                float weight;
                std::memcpy(&weight, b.data() + at + 4, 4);
                flat.weights.push_back(weight);
            }
        }
    }
}

// The file is read again on every iteration, so the floor pays the same file-read cost as a load
// does.
void FloorRun(benchmark::State& state) {
    const std::string path = Folder().Path();
    for (auto _ : state) {
        std::vector<uint8_t> bytes(std::filesystem::file_size(path));
        std::ifstream(path, std::ios::binary)
            .read(reinterpret_cast<char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        Flat flat;
        // Offset 12 skips the file header. Each block's size is read 4 bytes into its 8-byte
        // header, which lets the INFO block and each whole chunk be skipped. The MATL block starts
        // 16 bytes into a chunk, and GEOM follows it.
        size_t at = 12;
        at += 8 + U32At(bytes, at + 4); // INFO
        for (int c = 0; c < kChunks; ++c) {
            const size_t chunkEnd = at + 8 + U32At(bytes, at + 4);
            const size_t matl = at + 16;
            const size_t geom = matl + 8 + U32At(bytes, matl + 4);
            CopyGeometry(bytes, geom, flat);
            at = chunkEnd;
        }
        // After the last chunk, the offset stands at the influence block.
        CopyInfluences(bytes, at, flat);
        // 200,000 vertices of three floats each must give 600,000 position floats. Any other count
        // means the offsets went astray.
        if (flat.positions.size() != size_t{kChunks} * kVerticesPerChunk * 3)
            state.SkipWithError("floor misread");
        benchmark::DoNotOptimize(flat.weights.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void PrintSummary(const RunSummary& reporter) {
    // CPU seconds per iteration are used, so time spent by other threads is not included. Both
    // runs are looked up under the names registered in main.
    const double load = reporter.CpuSeconds("mesh/load");
    const double floor = reporter.CpuSeconds("mesh/floor");
    // A missing floor run gives a multiple of 0 instead of a division by zero.
    const double multiple = floor > 0 ? load / floor : 0;
    std::printf("\nLoading time as a multiple of the floor (same file, same run)\n");
    std::printf("im/200000 %6.2fx (target at most 4.00x) %s\n", multiple,
                multiple <= 4.0 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The registered names must match the strings PrintSummary looks up.
    benchmark::RegisterBenchmark("mesh/load", LoadRun)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("mesh/floor", FloorRun)->Unit(benchmark::kMillisecond);
    RunSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
