// The mesh seeds written by mesh_seed_writer: per fuzz target a few small files that reach
// every chunk and record kind of its reader. The binary ones are laid out by the tests'
// mesh writers, the text ones are written out here.
#pragma once

#include <string>
#include <vector>

namespace meshseeds {

struct Seed {
    std::string target; // the fuzz target, and so the folder under the corpus
    std::string name;
    std::string bytes;
};

std::vector<Seed> IndexedMeshSeeds(); // mesh_im and mesh_pm
std::vector<Seed> LodMeshSeeds();     // mesh_lm
std::vector<Seed> TextMeshSeeds();    // mesh_imtxt and mesh_lm_text

} // namespace meshseeds
