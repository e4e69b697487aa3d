// The daemon's category rule on the shared kind tables. The qualifier of each kind is read
// from the tag that tells its variety; the thresholds of a bridge's height are those by
// which validation tells a bridge, a tunnel and a double track apart.
#include "daemon/assets/asset_category.h"

#include <string_view>

#include "daemon/store/soup_text.h"
#include "engine/ascii.h"
#include "foundation/categories/kind_category.h"

namespace {

// Above this, a bridge runs below ground (a tunnel); below its negative, above ground.
constexpr float kLevelHeight = 0.001f;

std::string Lower(std::string text) {
    for (char& c : text)
        c = Kiv::Ascii::ToLower(c);
    return text;
}

std::string SceneryQualifier(const ACSChunkRef& config) {
    return config.HasTag(Kiv::PString("trackside")) ? "trackside" : "";
}

std::string TraincarQualifier(const ACSChunkRef& config) {
    switch (config.GetNamedTagAsInt(Kiv::PString("engine"), -1)) {
    case 1:
        return "locomotive";
    case 0:
        return "rollingstock";
    default:
        return "";
    }
}

std::string BridgeQualifier(const ACSChunkRef& config) {
    const Kiv::PString height("height");
    if (!config.HasTag(height)) return "";
    const float value = config.GetNamedTagAsFloat(height, 0.0f);
    if (value < -kLevelHeight) return "bridges";
    if (value > kLevelHeight) return "tunnels";
    return "track";
}

// Columns: kind, the reader of its qualifier. Kinds not listed have none.
struct QualifierRule {
    std::string_view kind;
    std::string (*read)(const ACSChunkRef& config);
};

constexpr QualifierRule kQualifierRules[] = {
    {"scenery", SceneryQualifier},
    {"traincar", TraincarQualifier},
    {"bridge", BridgeQualifier},
};

} // namespace

std::string AssetCategoryQualifier(const std::string& kind, const ACSChunkRef& config) {
    for (const QualifierRule& rule : kQualifierRules) {
        if (rule.kind == kind) return rule.read(config);
    }
    return "";
}

std::string AssetCategory(const ACSChunkRef& config) {
    const std::string kind = Lower(SoupText(config, "kind"));
    if (kind.empty()) return "";
    const Kiv::String legacy =
        LookupLegacyCategory(kind.c_str(), SoupText(config, "category-class").c_str());
    if (!legacy.IsEmpty()) return legacy.Std();
    const std::string qualifier = AssetCategoryQualifier(kind, config);
    const Kiv::PString qualifierName = qualifier.empty() ? Kiv::PString() : Kiv::PString(qualifier);
    return LookupKindCategory(Kiv::PString(kind), qualifierName).Std();
}
