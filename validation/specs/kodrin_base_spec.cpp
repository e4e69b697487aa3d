// KodrinBaseSpec: the config-derived state of a scripted spec.
#include "validation/specs/kodrin_base_spec.h"

#include <algorithm>
#include <string>

#include "link/kav/kav_client.h"
#include "link/kav/kav_user_data.h"

namespace {

// Used when kodrin-build is missing or out of range and none of the scripted tags is present.
constexpr float kDefaultBuild = 1.3f;
// Assumed when mesh-table, class or scriptclass is present without a usable kodrin-build.
constexpr float kScriptedBuild = 2.0f;
constexpr int kNamedBuildLimit = 250; // builds × 100 below this keep their own name

// The asset's folder below the location's folder ("/" separated); the whole folder when it
// lies elsewhere.
Kiv::File::Path FolderBelowLocation(const Kiv::PString& location, const Kiv::String& basePath,
                                    const Kiv::String& folderName) {
    Kiv::File::Path folder(basePath);
    folder.AddPath(folderName.c_str());
    Kiv::File::Path relative;
    // When the folder is not below the location's folder, the full joined path comes back with its
    // separators untouched.
    if (!KAVUserData::MakeRelativePath(KAVUserData::GetLocationFolder(location), folder, relative))
        return folder;
    std::string text(relative.View());
    // Only the relative form gets slashes, e.g. a\b becomes a/b.
    std::replace(text.begin(), text.end(), '\\', '/');
    return Kiv::File::Path(text.c_str());
}

} // namespace

KodrinBaseSpec::KodrinBaseSpec(const Kiv::PString& location, const Kiv::String& basePath,
                               const Kiv::String& folderName, const KUID& kuid,
                               const ACSChunkRef& config, const Kiv::PString& name)
    : GizmorixSpec(kuid, location, basePath, folderName, config),
      scripts_(config, kuid, location, FolderBelowLocation(location, basePath, folderName),
               [this] { return GetDisplayName(); }) {
    // A null config leaves kind_ and build_ at their initial values.
    if (!config.IsNull()) {
        kind_ = config.GetNamedTag(Kiv::PString("kind")).ToPString();
        build_ = ReadBuildVersion(config);
    }
    // Worked example: kodrin-build 2.5 reads as 2.505; times 100 is 250.5, which truncates to 250,
    // so name_ becomes default. A build of 2.4 gives 240 and keeps a file name.
    if (static_cast<int>(build_ * 100.0f) >= kNamedBuildLimit) {
        name_ = Kiv::PString("default");
        return;
    }
    // Below the limit, the asset-filename tag wins; otherwise the name passed in is used.
    name_ = config.GetNamedTag(Kiv::PString("asset-filename")).ToPString();
    if (name_.IsEmpty()) name_ = name;
}

float KodrinBaseSpec::ReadBuildVersion(const ACSChunkRef& config) {
    const float build = config.GetNamedTagAsFloat(Kiv::PString("kodrin-build"), 0.0f);
    // Accepted range is [1, 100). The added 0.005 makes scaling by 100 and truncating land on the
    // written hundredths even when the float sits just below them.
    if (build >= 1.0f && build < 100.0f) return build + 0.005f;
    // An absent tag (read as 0) or an out-of-range tag falls back to 2.0 when any scripted tag is
    // present.
    for (const char* tag : {"mesh-table", "class", "scriptclass"}) {
        if (config.HasTag(Kiv::PString(tag))) return kScriptedBuild;
    }
    return kDefaultBuild;
}

bool KodrinBaseSpec::IsLocallyModified() {
    // A negative value means the client has not been asked yet, so the query runs once per spec.
    if (locallyModified_ < 0) locallyModified_ = KAVClient::IsAssetLocallyModified(kuid_) ? 1 : 0;
    return locallyModified_ != 0;
}

bool IsKodrinBaseSpec(GizmorixSpec* spec) {
    return dynamic_cast<KodrinBaseSpec*>(spec) != nullptr;
}

KodrinBaseSpec* NewKodrinBaseSpec(const Kiv::PString& location, const Kiv::String& basePath,
                                  const Kiv::String& folderName, const KUID& kuid,
                                  const ACSChunkRef& config) {
    // The folder name doubles as the fallback file name.
    return new KodrinBaseSpec(location, basePath, folderName, kuid, config, folderName.ToPString());
}
