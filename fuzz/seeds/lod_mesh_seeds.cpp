// Seeds of the ".lm" reader: distance and key-named levels (one animated), both calculation
// points, a material table of typed materials with properties and textures, the bone table
// (BONT) with its per-level influences (LODB) and a skeleton (RBOT) with a repeated name,
// attachments, GEOM versions with face normals, tangents and a strip, NINF, and a dropped
// empty chunk whose groups are mapped to the kept ones.
#include "mesh_seeds.h"
#include "tests/content3d/lm_file_writer.h"

namespace meshseeds {

namespace {

using namespace meshtest;

LmSpec NamedLevels() {
    LmSpec spec;
    spec.calcPoint = 1;
    spec.levels = {TriangleLevel(0), TriangleLevel(50), TriangleLevel(-1), TriangleLevel(-1)};
    spec.named = {{2, "collision", false}, {3, "shadow", true}};
    return spec;
}

LmChunk SkinnedChunk(int triangles, uint32_t material) {
    LmChunk chunk;
    chunk.materialIndex = material;
    chunk.geom = Triangles(triangles).geom;
    chunk.geom.weightMode = 1;
    return chunk;
}

// Three bones in the table, a skeleton where "arm" is borne twice, and two skinned levels
// whose groups name both chunks of the first level and the one chunk of the second.
LmSpec SkeletonAndBoneTable() {
    LmSpec spec;
    spec.materials = {Matl{}, Matl{}};
    spec.materials[1].name = "skin.m.tbumptex";
    spec.bones = std::vector<LmBone>{{"root", ""}, {"arm", "root"}, {"hand", "arm"}};
    spec.skeleton = std::vector<LmBone>{{"root", ""},    {"arm", "root"},   {"hand", "arm"},
                                        {"arm", "root"}, {"finger", "arm"}, {"toe", "nobody"}};
    spec.attachments = std::vector<Attachment>{{"a.hand", {0, 2, 0}}, {"a.lamp:Cull", {1, 1, 1}}};
    LmLevel near;
    near.maxWeights = 1;
    near.maxBones = 3;
    near.chunks = {SkinnedChunk(2, 0), SkinnedChunk(1, 1)};
    near.lodb = {{{0, {{0, 1}, {5, 1}}}, {1, {{2, 1}}}}, {{0, {{1, 1}}}}, {}};
    LmLevel far;
    far.distance = 100;
    far.maxWeights = 1;
    far.maxBones = 3;
    far.chunks = {SkinnedChunk(1, 0)};
    far.lodb = {{{0, {{0, 1}, {1, 1}, {2, 1}}}}, {}, {{0, {{9, 1}}}}};
    spec.levels = {near, far};
    return spec;
}

LmChunk VersionedChunk(uint32_t version, uint32_t material) {
    LmChunk chunk;
    chunk.materialIndex = material;
    chunk.geom = Triangles(2).geom;
    chunk.geom.version = version;
    return chunk;
}

LmSpec GeometryAndMaterials() {
    LmSpec spec;
    spec.calcPoint = 2;
    spec.materials = {Matl{}, Matl{}, Matl{}};
    spec.materials[0].name = "hull.m.gloss";
    spec.materials[0].properties = {{"shine", "0.5"}};
    spec.materials[0].textures = {{0, "hull.tga", 1}, {1, "sub/detail.bmp", 0.5f}};
    spec.materials[1].name = "glass.m.reflect";
    spec.materials[1].flag = 1;
    spec.materials[1].opacity = 0.25f;
    spec.materials[2].name = "body.m.onetex";
    LmLevel level;
    level.chunks = {VersionedChunk(101, 0), VersionedChunk(102, 1), VersionedChunk(200, 2),
                    VersionedChunk(201, 0)};
    level.chunks[2].geom.chunkMaterialName = "paint";
    level.chunks[3].geom.extraFlags = 1;
    level.chunks[3].geom.faceNormals = {{0, 0, 1}, {0, 0, 1}};
    level.chunks[0].neighbours =
        std::vector<std::array<uint32_t, 3>>{{1, 0xFFFFFFFFu, 0}, {0, 0xFFFFFFFFu, 0}};
    LmChunk strip;
    strip.geom.flags = 8;
    strip.geom.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    strip.geom.indices = {0, 1, 2, 3};
    strip.geom.faces = 2;
    level.chunks.push_back(strip);
    spec.levels = {level};
    return spec;
}

// A first chunk without vertices is dropped: the groups of the chunk after it move to its
// place, groups of the dropped chunk or past the level are skipped, and the second level
// has no influences written at all.
LmSpec DroppedChunk() {
    LmSpec spec;
    spec.bones = std::vector<LmBone>{{"root", ""}, {"arm", "root"}};
    LmLevel level;
    LmChunk empty;
    empty.geom.weightMode = 1;
    level.chunks = {empty, SkinnedChunk(1, 0)};
    level.lodb = {{{0, {{0, 1}}}, {1, {{1, 1}}}}, {{7, {{0, 1}}}}};
    LmLevel bare = TriangleLevel(30);
    bare.writeLodb = false;
    spec.levels = {level, bare};
    return spec;
}

} // namespace

std::vector<Seed> LodMeshSeeds() {
    return {
        {"mesh_lm", "named_levels.lm", WriteLm(NamedLevels())},
        {"mesh_lm", "skeleton_and_bone_table.lm", WriteLm(SkeletonAndBoneTable())},
        {"mesh_lm", "geometry_and_materials.lm", WriteLm(GeometryAndMaterials())},
        {"mesh_lm", "dropped_chunk.lm", WriteLm(DroppedChunk())},
    };
}

} // namespace meshseeds
