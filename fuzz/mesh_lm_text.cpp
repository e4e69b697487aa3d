// The "lm.txt" LOD mesh text, through the LOD resource's text form. The scratch folder
// holds two text part meshes ("a.imtxt" and "b.imtxt") and two binary ones ("c.im" and
// "d.im") of the same bone and attachment, and a binary one without either ("e.im"), that
// the input may name; a mesh that loads must have a distance level and every level's chunks
// must exist, and its instance is drawn, hit and copied. The names an input interns are
// collected after it, so they neither pile up nor make every input look like a leak.
#include "content3d/mesh/lod_mesh_resource.h"
#include "mesh_fuzz.h"
#include "tests/content3d/mesh_file_writer.h"

namespace {

constexpr const char* kPart =
    "version 1\n"
    "chunk {\n"
    "  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n"
    "  triangle 0 1 2\n"
    "}\n"
    "influence {\n  name root\n  group {\n    chunk 0\n    entry 1 1 0 0 0\n  }\n}\n"
    "attachment {\n  name a.lamp:Cull\n}\n";

// A binary part of n triangles; skinned ones carry the text parts' bone and attachment.
std::string BinaryPart(int triangles, bool skinned) {
    meshtest::MeshSpec spec;
    spec.chunks.push_back(meshtest::Triangles(triangles));
    if (!skinned) return meshtest::WriteMesh(spec);
    spec.maxWeights = 1;
    spec.maxBones = 1;
    spec.chunks[0].geom.weightMode = 1;
    spec.influences = std::vector<meshtest::Influence>{{"root", "", {}, {{0, {{1, 1}}}}}};
    spec.attachments = std::vector<meshtest::Attachment>{{"a.lamp:Cull", {}}};
    return meshtest::WriteMesh(spec);
}

void WritePart(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    static fuzz::MeshWorld world;
    static const bool parts = [] {
        WritePart(world.folder + "/a.imtxt", kPart);
        WritePart(world.folder + "/b.imtxt", kPart);
        WritePart(world.folder + "/c.im", BinaryPart(1, true));
        WritePart(world.folder + "/d.im", BinaryPart(2, true));
        WritePart(world.folder + "/e.im", BinaryPart(1, false));
        return true;
    }();
    (void)parts;
    {
        std::ofstream out(world.folder + "/m.lm.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto* resource = new Kiv::KodrinIndexedMeshLODResource(Kiv::PString("m.lm"), &world.database,
                                                           Kiv::Resource::Form::kText);
    resource->SetRenderKernel(&world.kernel);
    if (resource->Lock()) {
        const Kiv::KodrinIndexedMeshLODDefinition* lod = resource->GetLODDefinition();
        fuzz::Require(lod != nullptr && !lod->GetDistances().empty(),
                      "a loaded LOD mesh has a distance level");
        for (const Kiv::LODLevel& level : lod->GetLevels()) {
            fuzz::Require(level.chunks.size() == level.chunkCount, "chunk counts match the chunks");
        }
        fuzz::ExerciseInstance(*resource, world.kernel);
        resource->Unlock();
    } else {
        fuzz::Require(resource->GetDefinition() == nullptr, "a failed load keeps no definition");
    }
    resource->Release();
    return 0;
}
