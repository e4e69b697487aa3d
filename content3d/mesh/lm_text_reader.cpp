// Reading "lm.txt": one part mesh file per level ("mesh" items whose value is a distance,
// then items whose value is a key name), and the LOD tuning values. Each part is loaded as
// an indexed mesh definition; the levels share its chunks and materials, and the parts
// are kept until load completion.
#include <cmath>

#include "content3d/mesh/geometry_base_resource.h"
#include "content3d/mesh/lod_mesh_definition.h"
#include "content3d/mesh/mesh_paths.h"
#include "engine/ascii.h"
#include "engine/display.h"

namespace Kiv {

namespace {

// Returns true when every character is a digit or '.', so "12.5" counts as a distance and "head"
// does not; an empty value also passes, because find_first_not_of then returns npos.
bool IsDistance(std::string_view value) {
    return value.find_first_not_of("1234567890.") == std::string_view::npos;
}

// Copies the text and lowercases each character. Keys, file extensions and calcPoint are compared
// through this, so "Near" and "near" match.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = Ascii::ToLower(c);
    return lower;
}

// Compares only the text after the last dot, ignoring case, so "Body.IMTXT" matches. A name with
// no dot never matches.
bool HasImtxtExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot != std::string_view::npos && Lower(name.substr(dot + 1)) == "imtxt";
}

// Returns the squared length of the box diagonal. It is only used to compare sizes, which the
// square keeps in the same order; for example min (0,0,0) and max (1,2,2) give 9.
float DiagonalSquared(const Vector3& min, const Vector3& max) {
    const float x = max.x - min.x, y = max.y - min.y, z = max.z - min.z;
    return x * x + y * y + z * z;
}

} // namespace

// Fills one LOD definition from a parsed config root. Read loads the levels and must succeed
// before Finish takes the tuning values and the base chunk set. The reader holds a reference and
// plain pointers and owns none of them.
class LODTextReader {
  public:
    LODTextReader(KodrinIndexedMeshLODDefinition& lod, Display* display, MaterialManager* manager,
                  KodrinGeometryBaseResource* resource, uint32_t colour)
        : lod_(lod), display_(display), manager_(manager), resource_(resource), colour_(colour) {}

    int Read(const ConfigData& root);
    void Finish(const ConfigData& root, const char* path);

  private:
    int ReadDistanceRun(const ConfigData& root, size_t& next);
    int ReadNamedRun(const ConfigData& root, size_t next);
    int LoadPart(const PString& file, bool first);
    void TakeFirstPart(const KodrinIndexedMeshDefinition& part);
    void AppendLevel(const KodrinIndexedMeshDefinition& part);

    KodrinIndexedMeshLODDefinition& lod_;
    Display* display_;
    MaterialManager* manager_;
    KodrinGeometryBaseResource* resource_;
    uint32_t colour_;
    // Holds the file name of each loaded level in level order, so entry i names level i. A named
    // item that repeats an exact file name reuses that level instead of loading it again.
    std::vector<PString> loadedFiles_;
};

// A parser version error maps to a version error; any other parse failure, or a missing root, maps
// to an open error.
int KodrinIndexedMeshLODDefinition::ParseText(Display* display, MaterialManager* manager,
                                              KodrinGeometryBaseResource* resource,
                                              std::string_view text, const char* path,
                                              uint32_t defaultColour) {
    // Set before parsing, so it is updated even when the text then fails to load.
    displaySkinningCapable_ = display && display->HasCapability(29);
    ConfigParser parser;
    const int parsed = parser.ParseText(text);
    if (parsed == ConfigParser::kVersion) return RES_FILE_VERSION_ERROR;
    if (parsed != ConfigParser::kOk || !parser.GetRoot()) return RES_FILE_OPEN_ERROR;
    const double version = parser.GetVersion();
    // Accepts versions whose hundredths truncate to 100. For example, 1.0 and 1.005 (100.5
    // truncates to 100) pass, while 1.01 (101) and 0.99 (99) are rejected.
    if (std::trunc(version * 100.0) != 100.0) return RES_FILE_VERSION_ERROR;
    LODTextReader reader(*this, display, manager, resource, defaultColour);
    const int result = reader.Read(*parser.GetRoot());
    // Finish runs only after every level has loaded, so the tuning values and the chunk set never
    // come from a partial level list.
    if (result == RES_OK) reader.Finish(*parser.GetRoot(), path);
    return result;
}

// Distance items must come first, and at least one is required; after them, only key-named items
// may follow. Each mesh item adds at most one level and one named part, which is why the item
// count is reserved for both.
int LODTextReader::Read(const ConfigData& root) {
    const size_t count = root.Count("mesh");
    if (count == 0) return RES_FILE_FORMAT_ERROR;
    lod_.levels_.reserve(count);
    lod_.namedParts_.reserve(count);
    size_t next = 0;
    const int result = ReadDistanceRun(root, next);
    if (result != RES_OK) return result;
    // A zero here means the first mesh item was not a distance.
    if (next == 0) return RES_FILE_FORMAT_ERROR;
    return ReadNamedRun(root, next);
}

int LODTextReader::ReadDistanceRun(const ConfigData& root, size_t& next) {
    const size_t count = root.Count("mesh");
    for (; next < count; ++next) {
        const ConfigData& item = root.Get("mesh", next);
        if (!IsDistance(item.AsText())) break;
        const float distance = item.AsFloat(0);
        const ConfigData& name = item.Get("name");
        if (name.IsMissing()) return RES_FILE_FORMAT_ERROR;
        // Distances must rise strictly. For example, 5, 20, 20 fails on the third item. The
        // comparison reads distances_.back(), which is pushed in step with each loaded level.
        if (next > 0 && !(lod_.distances_.back() < distance)) return RES_FILE_FORMAT_ERROR;
        // The first item's part supplies the transform, bounds, attachments and bone table that
        // later parts are checked against.
        const int result = LoadPart(name.AsPString(), next == 0);
        if (result != RES_OK) return result;
        loadedFiles_.push_back(name.AsPString());
        lod_.distances_.push_back(distance);
    }
    return RES_OK;
}

int LODTextReader::ReadNamedRun(const ConfigData& root, size_t next) {
    const size_t count = root.Count("mesh");
    for (; next < count; ++next) {
        const ConfigData& item = root.Get("mesh", next);
        const PString key(Lower(item.AsText()));
        // A distance-shaped value after the distance run is rejected. A key that repeats an
        // earlier one in any case, such as "Head" then "head", is rejected too.
        if (IsDistance(key.View())) return RES_FILE_FORMAT_ERROR;
        for (const LODNamedPart& part : lod_.namedParts_) {
            if (part.key == key) return RES_FILE_FORMAT_ERROR;
        }
        const bool animated = item.Get("animated").AsBool(false);
        const ConfigData& name = item.Get("name");
        if (name.IsMissing()) return RES_FILE_FORMAT_ERROR;
        const PString file = name.AsPString();
        uint32_t level = 0;
        while (level < loadedFiles_.size() && !(loadedFiles_[level] == file))
            ++level;
        // For a file not yet loaded, the new level is the last entry of levels_, because
        // AppendLevel has just added it; with levels 0 and 1 loaded, it becomes level 2. Such a
        // level gets no entry in distances_.
        if (level == loadedFiles_.size()) {
            const int result = LoadPart(file, false);
            if (result != RES_OK) return result;
            loadedFiles_.push_back(file);
            level = static_cast<uint32_t>(lod_.levels_.size() - 1);
        }
        lod_.namedParts_.push_back({key, level, animated});
    }
    return RES_OK;
}

// Loads one part file as a full mesh definition and appends it as a level. Files ending in
// ".imtxt" load as text; anything else is opened and read as binary. Later parts must have as many
// attachments and influences as the first part, or the load fails. A part that loads successfully
// is kept in partDefinitions_ until ShareLevelMaterials clears that list.
int LODTextReader::LoadPart(const PString& file, bool first) {
    auto part = std::make_unique<KodrinIndexedMeshDefinition>(lod_.GetLoaderSettings());
    // Later parts share the bone name list, which TakeFirstPart fills from the first part.
    if (!first) part->SetSharedBoneTable(&lod_.boneTableNames_);
    if (!resource_) return RES_FILE_OPEN_ERROR;
    // The file name is checked with StaysInFolder before ConvertResourceName turns it into a
    // resource name.
    if (!StaysInFolder(file.View())) return RES_FILE_FORMAT_ERROR;
    const PString converted = resource_->ConvertResourceName(file.View());
    int result = RES_OK;
    if (HasImtxtExtension(converted.View())) {
        result = part->LoadText(display_, manager_, resource_, converted.c_str(), colour_);
    } else {
        result = part->OpenFile(*resource_, converted.c_str());
        if (result == RES_OK)
            result = part->LoadBinary(display_, manager_, resource_, converted.c_str(), colour_);
    }
    if (result != RES_OK) return result;
    // TakeFirstPart must run before AppendLevel. That way, the bounds start from the first part,
    // and the bone table exists before level 0's influences are copied.
    if (first) {
        TakeFirstPart(*part);
    } else if (part->GetAttachments().size() != lod_.attachments_.size() ||
               part->GetInfluences().size() != lod_.influences_.size()) {
        return RES_FILE_FORMAT_ERROR;
    }
    AppendLevel(*part);
    lod_.partDefinitions_.push_back(std::move(part));
    return RES_OK;
}

// Copies the first part's transform, bounds, oriented box and attachments, and clones its skeleton
// tree. Each influence is stored without its groups, because per-level groups live in the bone
// table. Each influence also becomes a bone table entry with its bind pose, and its name goes into
// the shared name list.
void LODTextReader::TakeFirstPart(const KodrinIndexedMeshDefinition& part) {
    lod_.position_ = part.GetPosition();
    lod_.orientation_ = part.GetOrientation();
    lod_.boundsMin_ = part.GetBoundsMin();
    lod_.boundsMax_ = part.GetBoundsMax();
    lod_.orientedBox_ = part.GetOrientedBox();
    lod_.attachments_ = part.GetAttachments();
    if (part.GetSkeletonRoot()) lod_.skeletonRoot_ = part.GetSkeletonRoot()->CloneTree();
    for (const InfluenceDefinition& influence : part.GetInfluences()) {
        InfluenceDefinition record = influence;
        record.groups.clear();
        lod_.influences_.push_back(std::move(record));
        LODBone bone;
        bone.name = std::string(influence.name.View());
        bone.parent = std::string(influence.parentName.View());
        bone.position = influence.bindPosition;
        bone.rotation = influence.bindRotation;
        lod_.boneTable_.push_back(std::move(bone));
        lod_.boneTableNames_.push_back(influence.name);
    }
}

// Builds the level record from the part's counts and, for each chunk, its chunk, material and
// material name. A reference is added to each chunk and material, and LODLevel's destructor
// releases them.
void LODTextReader::AppendLevel(const KodrinIndexedMeshDefinition& part) {
    LODLevel& level = lod_.levels_.emplace_back();
    level.chunkCount = part.GetChunkCount();
    level.vertexCount = part.GetVertexTotal();
    level.faceCount = part.GetFaceTotal();
    level.hardwareSkinned = part.IsHardwareSkinning();
    for (uint32_t i = 0; i < part.GetChunkCount(); ++i) {
        level.chunks.push_back(part.GetChunk(i));
        level.chunks.back()->AddReference();
        level.materials.push_back(part.GetMaterial(i));
        level.materials.back()->AddReference();
        level.materialNames.push_back(part.GetChunkMaterialName(i));
    }
    // The whole min/max pair is replaced by the part with the largest diagonal. For example, a
    // first part with diagonal² 9 gives way to a later part with 16. The boxes are not merged.
    if (DiagonalSquared(part.GetBoundsMin(), part.GetBoundsMax()) >
        DiagonalSquared(lod_.boundsMin_, lod_.boundsMax_)) {
        lod_.boundsMin_ = part.GetBoundsMin();
        lod_.boundsMax_ = part.GetBoundsMax();
    }
    // Influences are copied only once TakeFirstPart has produced a bone table.
    if (!lod_.boneTable_.empty()) lod_.CopyPartInfluences(part.GetInfluences());
    for (const MeshMaterialEntry* entry : part.GetMaterialEntries()) {
        lod_.KeepStoredMaterialName(entry->material, entry->requestName);
    }
}

// Every tuning value is optional. Without one, offset and all cut-offs are 0 and multiplier is 1.
void LODTextReader::Finish(const ConfigData& root, const char* path) {
    lod_.name_ = PString(path);
    lod_.levelCount_ = static_cast<uint32_t>(lod_.levels_.size());
    lod_.offset_ = root.Get("offset").AsFloat(0.0f);
    lod_.multiplier_ = root.Get("multiplier").AsFloat(1.0f);
    lod_.animationCutOff_ = root.Get("animationCutOff").AsFloat(0.0f);
    lod_.renderCutOff_ = root.Get("renderCutOff").AsFloat(0.0f);
    lod_.attachmentCutOff_ = root.Get("attachmentCutOff").AsFloat(0.0f);
    const std::string calcPoint = Lower(root.Get("calcPoint").AsText());
    // The match ignores case: "near" gives 1, "far" gives 2, and any other or missing value gives
    // 0.
    lod_.calcPoint_ = calcPoint == "near" ? 1 : calcPoint == "far" ? 2 : 0;
    // The base chunk set comes from the last distance level, not from any named-only level added
    // after it. Read has already ensured that at least one distance exists, so the subtraction
    // cannot wrap.
    lod_.TakeLevelChunkSet(static_cast<uint32_t>(lod_.distances_.size() - 1));
    // Runs after TakeFirstPart has copied the attachments, and strips their ":cull" markers.
    lod_.ApplyCullMarkers();
}

} // namespace Kiv
