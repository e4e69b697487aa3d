// mesh_seed_writer <corpus folder>: writes every mesh seed into <corpus folder>/<target>/,
// replacing files of the same name and leaving every other file alone.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "mesh_seeds.h"

int main(int argc, char** argv) {
    // Exactly one argument, the corpus folder, is taken; any other count prints the usage and
    // returns 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mesh_seed_writer <corpus folder>\n");
        return 2;
    }
    std::vector<meshseeds::Seed> seeds = meshseeds::IndexedMeshSeeds();
    // The lod and text seeds are moved onto the end of the indexed ones, so files are written in
    // that order.
    for (auto* more : {&meshseeds::LodMeshSeeds, &meshseeds::TextMeshSeeds}) {
        for (meshseeds::Seed& seed : more())
            seeds.push_back(std::move(seed));
    }
    for (const meshseeds::Seed& seed : seeds) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / seed.target;
        std::error_code error;
        // Errors land in the error code instead of throwing; a folder that cannot be made shows up
        // as the failed write below.
        std::filesystem::create_directories(folder, error);
        std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
        out << seed.bytes;
        // A file that failed to open fails here too; the run stops at it with 1, keeping the files
        // already written.
        if (!out.flush()) {
            std::fprintf(stderr, "mesh_seed_writer: cannot write %s\n",
                         (folder / seed.name).c_str());
            return 1;
        }
    }
    std::printf("mesh_seed_writer: %zu seeds written\n", seeds.size());
    return 0;
}
