// The "imtxt" text mesh, built into a mesh definition as the parts of "lm.txt" meshes are
// (the text parsed, then its chunks, materials and skeleton made). A definition that builds
// must keep every index inside its chunk and every influence group inside the kept chunks.
// The names the text interns are collected after each input.
#include "content3d/mesh/indexed_mesh_definition.h"
#include "mesh_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    static fuzz::MeshWorld world;
    {
        std::ofstream out(world.folder + "/m.imtxt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto* resource = new Kiv::KodrinIndexedMeshResource(Kiv::PString("m.imtxt"), &world.database,
                                                        Kiv::Resource::Form::kBinary);
    resource->SetRenderKernel(&world.kernel);
    {
        Kiv::KodrinIndexedMeshDefinition definition{Kiv::MeshLoaderSettings{}};
        const int result = definition.LoadText(
            world.kernel.GetDisplay(), world.kernel.GetMaterialManager(), resource, "m.imtxt", 7);
        if (result == Kiv::RES_OK) fuzz::CheckLoadedMesh(definition);
    }
    resource->Release();
    return 0;
}
