// The text mesh ("imtxt", a part of LOD meshes): parsed by the engine's ConfigParser into
// GeometryConfigData, then built chunk by chunk like a binary mesh. Its materials get the
// power x 128 of the text form and, when undecorated, a name of their own; its chunks are
// made with geometry type 0 and, when skinned by the display, the chunk's own weight count.
#include <cstring>

#include "content3d/mesh/geometry_base_resource.h"
#include "content3d/mesh/indexed_mesh_definition.h"
#include "content3d/mesh/mesh_paths.h"
#include "engine/display.h"
#include "engine/material_manager.h"
#include "engine/resource_database.h"

namespace Kiv {

namespace {

// The file name of path without its extension.
std::string BaseName(std::string_view path) {
    // For example, "meshes/rock.imtxt" gives "rock". A name without '.' makes rfind return npos,
    // so the whole name is kept.
    const std::string_view name = FileNameOf(path);
    return std::string(name.substr(0, name.rfind('.')));
}

// The match ignores case because the name is lowered before the search.
bool HasDecoration(const PString& name) {
    return name.ToLower().View().find(MaterialManager::DecoratedTypeToken) !=
           std::string_view::npos;
}

// Copies count items of width floats each into the chunk's stream of kind; false when the
// chunk has no such stream.
bool CopyFloats(GeometryChunk& chunk, int kind, const float* values, size_t count, size_t width) {
    // An empty copy succeeds before any stream lookup, so a chunk without the stream still passes
    // when there is nothing to copy.
    if (count == 0) return true;
    float* stream = chunk.GetFloatItem(kind);
    if (!stream) return false;
    // For example, 10 positions of width 3 copy 30 floats, which is 120 bytes.
    std::memcpy(stream, values, count * width * sizeof(float));
    return true;
}

bool CopyWords(GeometryChunk& chunk, int kind, const std::vector<uint32_t>& words) {
    // The same rule holds for 32-bit words: nothing to copy means success, whatever streams the
    // chunk has.
    if (words.empty()) return true;
    uint32_t* stream = chunk.GetWordItem(kind);
    if (!stream) return false;
    std::memcpy(stream, words.data(), words.size() * sizeof(uint32_t));
    return true;
}

} // namespace

// A single function-local static is shared by every definition and built on the first call.
Rand& KodrinIndexedMeshDefinition::MaterialNameRand() {
    static Rand rand;
    return rand;
}

int KodrinIndexedMeshDefinition::LoadText(Display* display, MaterialManager* manager,
                                          KodrinGeometryBaseResource* resource, const char* name,
                                          uint32_t defaultColour) {
    // With no database the call fails before fileName_ is touched.
    ResourceDatabase* database = resource ? resource->GetDatabase() : nullptr;
    if (!database) return RES_FILE_OPEN_ERROR;
    // fileName_ is set before parsing because CreateMaterial later takes the base name from it.
    fileName_ = PString(database->GetFileName(name).c_str());
    std::vector<uint8_t> bytes;
    ConfigParser parser;
    // An unreadable file is turned into kUnreadable so it leaves by the same path as parser
    // failures.
    const int parsed = database->ReadFile(name, bytes)
                           ? parser.ParseText(std::string_view(
                                 reinterpret_cast<const char*>(bytes.data()), bytes.size()))
                           : ConfigParser::kUnreadable;
    // These three results are returned as the parser's own codes. Any other non-kOk result becomes
    // RES_UNKNOWN.
    if (parsed == ConfigParser::kUnreadable || parsed == ConfigParser::kSyntax ||
        parsed == ConfigParser::kVersion) {
        return parsed;
    }
    if (parsed != ConfigParser::kOk) return RES_UNKNOWN;
    if (!parser.GetRoot()) return RES_FILE_FORMAT_ERROR;
    return LoadConfig(display, manager, resource, *parser.GetRoot(), name, defaultColour);
}

int KodrinIndexedMeshDefinition::LoadConfig(Display* display, MaterialManager* manager,
                                            KodrinGeometryBaseResource* resource,
                                            const ConfigData& root, const char*,
                                            uint32_t defaultColour) {
    if (!manager) return RES_NO_MATERIAL_MANAGER;
    GeometryConfigData data;
    // A false return from LoadConfigData is tolerated as long as some vertices were read. Only a
    // failure with zero vertices is rejected.
    if (!data.LoadConfigData(root, true, true, true, fileName_.c_str()) &&
        data.GetVertexTotal() == 0) {
        return RES_FILE_FORMAT_ERROR;
    }
    // This is set before the chunk loop because DecideHardwareSkinning, called from
    // BuildConfigChunk, reads it along with the weight and bone maxima set just below.
    displaySkinningCapable_ = display && display->HasCapability(29);
    position_ = data.position;
    orientation_ = data.orientation;
    maxWeightsPerVertex_ = data.maxWeightsPerVertex;
    maxBonesPerChunk_ = data.maxBonesPerChunk;
    chunkCount_ = static_cast<uint32_t>(data.chunks.size());
    // For each position the material comes before the chunk, because BuildConfigChunk gets the
    // chunk's material through GetMaterial(i) and creates the chunk from it. The first failure
    // ends the load, and chunks already kept are released by the destructor.
    for (uint32_t i = 0; i < chunkCount_; ++i) {
        int result = CreateMaterial(manager, resource, i, data.chunks[i].material);
        if (result == RES_OK) result = BuildConfigChunk(resource, i, data.chunks[i], defaultColour);
        if (result != RES_OK) return result;
    }
    // These steps run only after every chunk exists. Unlike LoadBinary, no oriented box is
    // computed here.
    ReadConfigInfluences(data);
    ReadConfigAttachments(data);
    CountTotals();
    BuildSkeletonFromInfluences();
    BuildInfluenceStreams();
    ComputeBounds();
    ComputeTextureDensity();
    return RES_OK;
}

int KodrinIndexedMeshDefinition::CreateMaterial(MaterialManager* manager,
                                                KodrinGeometryBaseResource* resource,
                                                uint32_t position, const ConfigMaterial& material) {
    MeshMaterialRecord record;
    record.requestName = material.name;
    record.properties = material.properties;
    record.flag = material.flag;
    record.opacity = material.opacity;
    record.display = material.display;
    // The text form's power is scaled by 128, so 0.25 becomes 32. AdjustForVersion is not applied
    // on this path.
    record.display.power *= 128.0f;
    for (const ConfigTexture& texture : material.textures)
        record.textures.push_back({texture.slot, texture.file, texture.amount});
    // A name without the decoration token gets a generated one. For example, base name "rock",
    // random value 0x1f and material "stone" give "KodrinIndexedMeshDefinition::CreateMaterial>
    // *rock*1f*stone*". Decorated names are sent unchanged, and neither form gets the
    // owner*folder* prefix.
    if (!HasDecoration(record.requestName)) {
        record.requestName = PString::Setf(
            "KodrinIndexedMeshDefinition::CreateMaterial> *%s*%x*%s*",
            BaseName(fileName_.View()).c_str(),
            static_cast<unsigned>(MaterialNameRand().NextInt(0, 0x7FFF)), material.name.c_str());
    }
    return CreateChunkMaterial(manager, resource, position, record);
}

int KodrinIndexedMeshDefinition::BuildConfigChunk(KodrinGeometryBaseResource* resource,
                                                  uint32_t position, const ConfigChunk& data,
                                                  uint32_t defaultColour) {
    // This runs once per chunk and can only turn hardwareSkinning_ on, never off.
    DecideHardwareSkinning();
    ChunkHint hint = MakeChunkHint(resource, data.weightMode, true);
    hint.texCoordSets = static_cast<int32_t>(data.uvSets.size());
    // One empty name per chunk keeps chunkMaterialNames_ aligned with chunk positions.
    chunkMaterialNames_.push_back(PString());
    const int v = static_cast<int>(data.positions.size());
    const int indices = static_cast<int>(data.indices.size());
    Material* material = GetMaterial(position);
    // The primitive count is the index count divided by 3, so 36 indices give 12 triangles. A
    // missing material makes the load a format error.
    GeometryChunk* chunk =
        material ? material->CreateGeometryChunk(v, indices / 3, indices,
                                                 static_cast<int>(data.faceNormals.size()), 0, hint)
                 : nullptr;
    if (!chunk) return RES_FILE_FORMAT_ERROR;
    // The chunk is kept before it is filled, so if a later copy fails it is still released by the
    // destructor.
    KeepChunk(position, chunk);
    // Blend streams are filled only when hardware skinning is on, the chunk's weight mode is
    // nonzero and there are vertices.
    if (v > 0 && hardwareSkinning_ && data.weightMode != 0) {
        if (!FillBlendStreams(*chunk, chunk->GetHint())) return RES_FAIL_CHUNK_CREATE;
    }
    if (v > 0 &&
        !CopyFloats(*chunk, kItemPosition, &data.positions[0].x, data.positions.size(), 3)) {
        return RES_FAIL_CHUNK_CREATE;
    }
    // Set n is copied into stream kItemTexCoord0 + n.
    for (size_t set = 0; set < data.uvSets.size(); ++set) {
        if (!CopyFloats(*chunk, kItemTexCoord0 + static_cast<int>(set), data.uvSets[set][0].data(),
                        data.uvSets[set].size(), 2)) {
            return RES_FAIL_CHUNK_CREATE;
        }
    }
    if (indices > 0) {
        if (!chunk->GetIndices()) return RES_FAIL_CHUNK_CREATE;
        // Indices are copied as 16-bit values.
        std::memcpy(chunk->GetIndices(), data.indices.data(),
                    data.indices.size() * sizeof(uint16_t));
    }
    if (!data.normals.empty() &&
        !CopyFloats(*chunk, kItemNormal, &data.normals[0].x, data.normals.size(), 3)) {
        return RES_FAIL_CHUNK_CREATE;
    }
    // The default colour is written only when the text gives no colours. Otherwise the CopyWords
    // call below overwrites the stream.
    if (uint32_t* colours = chunk->GetWordItem(kItemColor); colours && data.colours.empty()) {
        for (int i = 0; i < v; ++i)
            colours[i] = defaultColour;
    }
    if (!CopyWords(*chunk, kItemColor, data.colours) ||
        !CopyWords(*chunk, kItemColor2, data.colours2)) {
        return RES_FAIL_CHUNK_CREATE;
    }
    // Face normals are copied only when the text has them, and the chunk must then provide room
    // for them.
    if (!data.faceNormals.empty()) {
        if (!chunk->GetFaceNormals()) return RES_FAIL_CHUNK_CREATE;
        std::memcpy(chunk->GetFaceNormals(), data.faceNormals.data(),
                    data.faceNormals.size() * sizeof(Vector3));
    }
    return RES_OK;
}

void KodrinIndexedMeshDefinition::ReadConfigInfluences(const GeometryConfigData& data) {
    // Clearing first means a repeated load replaces the influences rather than appending to them.
    influences_.clear();
    for (const ConfigInfluence& source : data.influences) {
        InfluenceDefinition influence;
        influence.name = source.name;
        influence.parentName = source.parentName;
        influence.bindPosition = source.position;
        // The text stores the rotation as a quaternion, and the influence keeps it as a 3x3
        // matrix.
        influence.bindRotation = QuaternionToMatrix3(source.rotation);
        influence.groups = source.groups;
        influences_.push_back(std::move(influence));
    }
}

void KodrinIndexedMeshDefinition::ReadConfigAttachments(const GeometryConfigData& data) {
    attachments_.clear();
    for (const ConfigAttachment& source : data.attachments) {
        // The rotation gets the same quaternion-to-matrix conversion, with fields in the order
        // rotation, position, name.
        attachments_.push_back(
            {QuaternionToMatrix3(source.rotation), source.position, source.name});
    }
}

} // namespace Kiv
