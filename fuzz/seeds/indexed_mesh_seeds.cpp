// Seeds of the ".im" and ".pm" readers: every INFO and GEOM version, every primitive kind,
// both MATL versions with properties and textures, typed and bump materials, NINF, INFL
// with skinned chunks (and a group of a dropped chunk), SKEL with every BONE version,
// ATCH, and PMIN tables over one and two chunks, one of them with NINF.
#include "mesh_seeds.h"
#include "tests/content3d/mesh_file_writer.h"

namespace meshseeds {

namespace {

using namespace meshtest;

// A chunk of the given primitive kind over four vertices: two faces as a list, strip or
// fan, and a lone index list for the other kinds.
Chnk KindChunk(uint32_t kind, const std::string& material) {
    Chnk chunk;
    chunk.matl.name = material;
    chunk.geom.flags = kind;
    chunk.geom.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    if (kind == 4 || kind == 1) {
        chunk.geom.indices = {0, 1, 2, 1, 3, 2};
    } else {
        chunk.geom.indices = {0, 1, 2, 3};
        chunk.geom.faces = 2;
    }
    return chunk;
}

Chnk VersionedChunk(uint32_t version) {
    Chnk chunk = Triangles(2, "body.m.onetex");
    chunk.geom.version = version;
    return chunk;
}

MeshSpec EveryGeometryVersion() {
    MeshSpec spec;
    for (uint32_t version : {101u, 102u, 103u, 104u, 200u, 201u})
        spec.chunks.push_back(VersionedChunk(version));
    spec.chunks[2].geom.uvSets = 2;
    spec.chunks[3].geom.colours = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    spec.chunks[4].geom.chunkMaterialName = "paint";
    spec.chunks[5].geom.extraFlags = 1;
    spec.chunks[5].geom.faceNormals = {{0, 0, 1}, {0, 0, 1}};
    return spec;
}

// One chunk of the primitive kind; a list carries its face neighbours.
MeshSpec PrimitiveKind(uint32_t kind) {
    MeshSpec spec;
    spec.infoVersion = 104;
    spec.chunks.push_back(KindChunk(kind, "body"));
    if (kind == 1)
        spec.chunks[0].neighbours =
            std::vector<std::array<uint32_t, 3>>{{1, 0xFFFFFFFFu, 0}, {0, 0, 0}};
    return spec;
}

MeshSpec OldInfoAndMaterial() {
    MeshSpec spec;
    spec.infoVersion = 100;
    spec.chunks.push_back(VersionedChunk(101));
    spec.chunks[0].matl.version = 102;
    spec.chunks[0].matl.power = 4;
    return spec;
}

MeshSpec MaterialsWithTextures() {
    MeshSpec spec;
    spec.infoVersion = 101;
    spec.chunks.push_back(Triangles(1, "hull.m.gloss"));
    spec.chunks.push_back(Triangles(1, "glass.m.reflect"));
    Matl& matl = spec.chunks[0].matl;
    matl.properties = {{"colour", "1 0 0"}, {"shine", "0.5"}};
    matl.flag = 1;
    matl.opacity = 0.5f;
    matl.textures = {{0, "hull.tga", 1}, {1, "sub/detail.bmp", 0.5f}, {2, "", 0}};
    spec.chunks[1].matl.textures = {{0, "glass.tga", 1}};
    return spec;
}

// Two bones over two skinned chunks, one with a bump material (skinned in software) and an
// empty chunk between them that is dropped, with a group that names it.
MeshSpec SkinnedChunks() {
    MeshSpec spec;
    spec.maxWeights = 2;
    spec.maxBones = 2;
    spec.chunks.push_back(Triangles(2, "body.m.onetex"));
    spec.chunks.push_back(Chnk{});
    spec.chunks.push_back(Triangles(1, "skin.m.tbumptex"));
    for (Chnk& chunk : spec.chunks)
        chunk.geom.weightMode = 2;
    spec.influences = std::vector<Influence>{
        {"root", "", {}, {{0, {{0, 1}, {1, 0.5f}, {40, 1}}}, {1, {{0, 1}}}}},
        {"arm", "root", {0, 1, 0}, {{0, {{1, 0.5f}, {2, 1}}}, {2, {{0, 1}, {1, 1}, {2, 1}}}}},
        {"hand", "arm", {0, 2, 0}, {}},
    };
    spec.attachments = std::vector<Attachment>{{"a.hand", {0, 2, 0}}, {"a.lamp:Cull", {1, 1, 1}}};
    return spec;
}

MeshSpec SkeletonOfEveryBoneVersion() {
    MeshSpec spec;
    spec.infoVersion = 102;
    spec.chunks.push_back(Triangles(1));
    Bone root{"root", 100, {}};
    Bone spine{"spine", 1, {{"neck", 20, {{"head", 50, {}}}}, {"tail", 102, {}}}};
    root.children = {spine, {"leg", 100, {}}};
    spec.skeleton = root;
    spec.attachments = std::vector<Attachment>{{"a.head", {0, 0, 2}}};
    return spec;
}

// One step over one chunk of two triangles: its change adds one vertex and one face at
// two index positions.
Pmin OneChunkSteps() {
    Pmin pmin;
    pmin.positions = {0, 3};
    pmin.changes = {{1, 1, 0, 2}};
    pmin.chunkSteps = {{0, 1}};
    pmin.steps = {1};
    return pmin;
}

// Two steps over two chunks: the first touches both chunks, the second the second one twice.
Pmin TwoChunkSteps() {
    Pmin pmin;
    pmin.positions = {0, 5, 1, 2, 4};
    pmin.changes = {{1, 1, 0xFFFF, 2}, {1, 1, 1, 1}, {0, 1, 2, 1}, {2, 0, 0, 1}};
    pmin.chunkSteps = {{0, 1}, {1, 1}, {1, 2}};
    pmin.steps = {2, 1};
    return pmin;
}

MeshSpec Progressive(MeshSpec spec, Pmin pmin) {
    spec.pmin = std::move(pmin);
    return spec;
}

MeshSpec TwoChunks() {
    MeshSpec spec;
    spec.chunks.push_back(Triangles(2));
    spec.chunks.push_back(Triangles(2, "body.m.onetex"));
    return spec;
}

MeshSpec SkinnedTwoChunks() {
    MeshSpec spec = TwoChunks();
    spec.maxWeights = 1;
    spec.maxBones = 1;
    for (Chnk& chunk : spec.chunks)
        chunk.geom.weightMode = 1;
    spec.influences = std::vector<Influence>{{"root", "", {}, {{0, {{0, 1}}}, {1, {{5, 1}}}}}};
    spec.attachments = std::vector<Attachment>{{"a.light", {0, 0, 1}}};
    return spec;
}

// One chunk of two triangles that share an edge, with its face neighbours.
MeshSpec NeighbouringFaces() {
    MeshSpec spec;
    spec.chunks.push_back(Triangles(2));
    spec.chunks[0].neighbours = std::vector<std::array<uint32_t, 3>>{{1, 0xFFFFFFFFu, 0xFFFFFFFFu},
                                                                     {0xFFFFFFFFu, 0, 0xFFFFFFFFu}};
    return spec;
}

MeshSpec WithSkeleton(MeshSpec spec) {
    spec.skeleton = Bone{"root", 100, {{"child", 102, {}}}};
    return spec;
}

} // namespace

std::vector<Seed> IndexedMeshSeeds() {
    MeshSpec oneChunk;
    oneChunk.chunks.push_back(Triangles(2));
    std::vector<Seed> seeds = {
        {"mesh_im", "every_geometry_version.im", WriteMesh(EveryGeometryVersion())},
        {"mesh_im", "old_info_and_material.im", WriteMesh(OldInfoAndMaterial())},
        {"mesh_im", "materials_with_textures.im", WriteMesh(MaterialsWithTextures())},
        {"mesh_im", "skinned_chunks.im", WriteMesh(SkinnedChunks())},
        {"mesh_im", "skeleton_of_every_bone_version.im", WriteMesh(SkeletonOfEveryBoneVersion())},
        {"mesh_pm", "one_chunk_steps.pm", WriteMesh(Progressive(oneChunk, OneChunkSteps()))},
        {"mesh_pm", "two_chunk_steps.pm", WriteMesh(Progressive(TwoChunks(), TwoChunkSteps()))},
        {"mesh_pm", "skinned_steps.pm",
         WriteMesh(Progressive(SkinnedTwoChunks(), TwoChunkSteps()))},
        {"mesh_pm", "skeleton_steps.pm",
         WriteMesh(Progressive(WithSkeleton(TwoChunks()), TwoChunkSteps()))},
        {"mesh_pm", "every_geometry_version.pm",
         WriteMesh(Progressive(EveryGeometryVersion(), Pmin{}))},
        {"mesh_pm", "materials_with_textures.pm",
         WriteMesh(Progressive(MaterialsWithTextures(), Pmin{}))},
        {"mesh_pm", "skinned_chunks.pm", WriteMesh(Progressive(SkinnedChunks(), OneChunkSteps()))},
        {"mesh_pm", "neighbouring_faces.pm",
         WriteMesh(Progressive(NeighbouringFaces(), OneChunkSteps()))},
        {"mesh_pm", "skeleton_of_every_bone_version.pm",
         WriteMesh(Progressive(SkeletonOfEveryBoneVersion(), Pmin{}))},
    };
    for (uint32_t kind : {0u, 1u, 2u, 4u, 8u, 16u}) {
        seeds.push_back({"mesh_im", "primitive_kind_" + std::to_string(kind) + ".im",
                         WriteMesh(PrimitiveKind(kind))});
    }
    return seeds;
}

} // namespace meshseeds
