// KodrinScripts (kodrin_scripts.h): the asset's build and script names, the include-table
// libraries, the library of the primary script, its class, and the check of the class
// against the asset's category.
#include "validation/specs/kodrin_scripts.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "foundation/console/log_message.h"
#include "foundation/results/results_log.h"
#include "foundation/soup/chunk.h"
#include "foundation/text/category_pattern.h"
#include "link/kav/kav_asset_info.h"
#include "link/kav/kav_client.h"
#include "link/kav/kav_user_data.h"
#include "script_compiler/gs_include_list.h"
#include "script_runtime/gs_class.h"
#include "script_runtime/gs_library.h"
#include "script_runtime/gs_machine.h"
#include "validation/specs/kodrin_base_spec.h"
#include "validation/specs/kodrin_scripts_include_text.h"
#include "validation/specs/spec_lookup.h"

namespace {

// Entry kind given to every log entry this file adds.
constexpr int32_t kErrorEntry = 3;
// Build in hundredths from which the script-include-table is read.
constexpr int kIncludeTableBuild = 290;
constexpr int32_t kCategoryDetails = 4;

// Optional lookup for library specs; while it is null, ManagerLookup asks the spec manager.
std::atomic<KodrinScriptsLookup> g_lookup{nullptr};

KodrinBaseSpec* ManagerLookup(const KUID& kuid) {
    return static_cast<KodrinBaseSpec*>(GetKodrinBaseSpec(kuid, false));
}

int Hundredths(float build) {
    const float scaled = build * 100.0f;
    // Saturates at INT_MAX so the cast cannot overflow; e.g. 2.905 gives 290.
    return scaled >= 2147483647.0f ? 2147483647 : static_cast<int>(scaled);
}

} // namespace

std::string& ScriptIncludeText() {
    // Function-local static, so the text exists on first use; in this file it is only appended to.
    static std::string text;
    return text;
}

void SetKodrinScriptsLookup(KodrinScriptsLookup lookup) {
    g_lookup.store(lookup);
}

KodrinScripts::KodrinScripts(const ACSChunkRef& config, const KUID& kuid,
                             const Kiv::PString& location, const Kiv::File::Path& folder,
                             DisplayName displayName)
    : config_(config), kuid_(kuid), location_(location), folder_(folder),
      displayName_(std::move(displayName)) {
    // Kind and build are read only from a container config; otherwise they keep their initial
    // values.
    if (config_.Get() && config_->GetType() == ACSTagType::Container) {
        kind_ = config_.GetNamedTag("kind").ToPString();
        build_ = KodrinBaseSpec::ReadBuildVersion(config_);
    }
}

// Wraps the fixed name in a lambda so both constructors share one path.
KodrinScripts::KodrinScripts(const ACSChunkRef& config, const KUID& kuid,
                             const Kiv::PString& location, const Kiv::File::Path& folder,
                             const Kiv::PString& displayName)
    : KodrinScripts(config, kuid, location, folder, [displayName] { return displayName; }) {}

void KodrinScripts::AppendScriptInclude(const char* line) {
    ScriptIncludeText() += line;
    ScriptIncludeText() += "\r\n";
}

Kiv::File::Path KodrinScripts::GetCacheFolder() {
    // Without a user data folder, the relative path libraries is used.
    if (KAVUserData::GetUserDataFolder().IsEmpty()) return Kiv::File::Path("libraries");
    Kiv::File::Path folder = KAVUserData::GetCacheFolder();
    folder.AddPath("libraries");
    folder.Normalize(); // the compiler writes its output through the platform's own names
    return folder;
}

void KodrinScripts::ReadScriptLibraries(std::vector<KUID>& kuids) const {
    // Below 2.90 nothing is read and kuids is left unchanged.
    if (Hundredths(build_) < kIncludeTableBuild) return;
    const ACSChunkRef table = config_.GetNamedSoup("script-include-table");
    // Tag names are ignored: each tag's value is read as a KUID and null ones are skipped. Results
    // are appended, so callers can gather several tables into one vector.
    for (int32_t i = 0; i < table.CountTags(); ++i) {
        const KUID kuid = table.GetNamedTagAsKUID(table.GetIndexedTagName(i), KUID::Null());
        if (!kuid.IsNull()) kuids.push_back(kuid);
    }
}

void KodrinScripts::ResolveScriptPath() {
    // The resolved flag is cleared first, so a failed lookup leaves it unset while the previous
    // names stay.
    flags_ &= ~kScriptPathResolved;
    Kiv::File::Path path;
    Kiv::String className;
    if (!KAVClient::GetAssetScriptInfo(kuid_, path, className)) return;
    // The extension becomes gsl, e.g. scripts/loco.gs becomes scripts/loco.gsl.
    if (!path.IsEmpty()) path.SetExt("gsl");
    SetScript(Kiv::PString(path.View()), className.ToPString());
}

void KodrinScripts::SetScript(const Kiv::PString& path, const Kiv::PString& className) {
    std::string_view text = path.View();
    flags_ &= ~(kSharedScript | kClassLookedUp);
    // A leading slash marks a shared library: it is stripped and kSharedScript is set, so
    // /Library.gsl is stored as Library.gsl. Any new script also drops the cached class lookup.
    if (!text.empty() && text.front() == '/') {
        text.remove_prefix(1);
        flags_ |= kSharedScript;
    }
    scriptLibrary_ = Kiv::PString(text);
    className_ = className;
    flags_ |= kScriptPathResolved;
}

bool KodrinScripts::LoadScriptLibraries() {
    // Older builds get one fixed include for the activity and behavior kinds and always succeed.
    if (Hundredths(build_) < kIncludeTableBuild) {
        if (kind_ == Kiv::PString("activity") || kind_ == Kiv::PString("behavior"))
            AppendScriptInclude("include \"ScenarioStringTable.gs\"");
        return true;
    }
    bool result = true;
    std::vector<KUID> todo;
    std::vector<KUID> done;
    ReadScriptLibraries(todo);
    while (!todo.empty()) {
        const KUID kuid = todo.front();
        todo.erase(todo.begin());
        if (std::find(done.begin(), done.end(), kuid) != done.end()) continue;
        done.push_back(kuid);
        const KodrinScriptsLookup lookup = g_lookup.load();
        KodrinBaseSpec* spec = lookup ? lookup(kuid) : ManagerLookup(kuid);
        // A missing spec marks the result false, but the walk goes on with the rest.
        if (!spec) {
            result = false;
            continue;
        }
        KodrinScripts& scripts = spec->Scripts();
        scripts.ResolveScriptPath();
        // When no compiled library is found, the spec's folder is pushed onto the include list
        // instead.
        if (!scripts.LoadScriptLibrary()) {
            Kiv::File::Path folder = KAVUserData::GetLocationFolder(scripts.location_);
            folder.AddPath(scripts.folder_.c_str());
            GSIncludeList::PushBack(GSIncludePath(folder, Kiv::PString(), true));
        }
        // The library's own table is queued, so nested includes are followed.
        scripts.ReadScriptLibraries(todo);
        spec->ReleaseUse();
    }
    return result;
}

Kiv::File::Path KodrinScripts::PrimarySource() const {
    Kiv::File::Path primary = folder_;
    primary.AddPath(scriptLibrary_.c_str());
    primary.SetExt("gs");
    return primary;
}

GSLibrary* KodrinScripts::LoadScriptLibrary() {
    // Shared scripts come from the machine by name. Others are compiled on first need, with that
    // log thrown away, and are then fetched by id1_ and id2_ once either is non-zero.
    if (IsSharedScript()) return GSMachine::Get().GetLibraryByName(scriptLibrary_.c_str());
    if (id1_ == 0 && id2_ == 0) {
        ResultsLog discarded;
        CacheScripts(location_, folder_, PrimarySource(), discarded);
    }
    if (id1_ == 0 && id2_ == 0) return nullptr;
    return GSMachine::Get().GetLibrary(id1_, id2_);
}

GSClass* KodrinScripts::GetGSClass() {
    // The result is cached, null included, until SetScript or LinkScriptClass clears
    // kClassLookedUp.
    if (flags_ & kClassLookedUp) return scriptClass_;
    ResolveScriptPath();
    scriptClass_ = nullptr;
    if (!scriptLibrary_.IsEmpty()) {
        GSLibrary* library = LoadScriptLibrary();
        if (library) scriptClass_ = library->FindClass(className_.View());
        // A library that lacks the class is logged; null is still returned.
        if (library && !scriptClass_)
            LogMessage("KodrinBaseSpec::GetGSClass> Could not load Kodrin class %s from library "
                       "%s for %s",
                       className_.c_str(), scriptLibrary_.c_str(), displayName_().c_str());
        if (!library)
            LogMessage("KodrinBaseSpec::GetGSClass> Could not load Kodrin library %s for '%s'",
                       scriptLibrary_.c_str(), displayName_().c_str());
    }
    flags_ |= kClassLookedUp;
    return scriptClass_;
}

// Each base must be inherited exactly when the category calls for it. For example, a category
// matching TR;TV needs Vehicle and Trackside but not Signal. The first mismatch is logged and ends
// the check.
bool CheckScriptClassCategory(const GSClass& scriptClass, const char* category, ResultsLog& log) {
    const bool vehicle = MatchCategoryPattern("TR;TV", category);
    const bool signal = MatchCategoryPattern("?WA", category);
    // Vehicles and signals also count as trackside.
    const bool trackside = vehicle || signal || MatchCategoryPattern("TO", category);
    const struct {
        const char* base;
        bool wanted;
        const char* error;
    } checks[] = {
        {"Vehicle", vehicle, "Script class does not match asset kind (vehicle)."},
        {"Trackside", trackside, "Script class does not match asset kind (trackside)."},
        {"Signal", signal, "Script class does not match asset kind (signal)."},
    };
    for (const auto& check : checks) {
        if (scriptClass.IsA(check.base) == check.wanted) continue;
        log.AddEntry(kErrorEntry, nullptr, Kiv::String(check.error));
        return false;
    }
    return true;
}

bool KodrinScripts::LinkScriptClass(ResultsLog& log) {
    // Drops the cached class so GetGSClass looks it up again after CacheScripts.
    flags_ &= ~(kClassLookedUp | kSourcesCached);
    ResolveScriptPath();
    // No script, or a shared one, has nothing to link and counts as success.
    if (scriptLibrary_.IsEmpty() || IsSharedScript()) return true;
    if (!CacheScripts(location_, folder_, PrimarySource(), log)) return false;
    GSClass* scriptClass = GetGSClass();
    if (!scriptClass) {
        log.AddEntry(kErrorEntry, nullptr, Kiv::String("Unable to link compiled script class."));
        return false;
    }
    KAVAssetInfo info;
    KAVClient::GetAssetInfo(kuid_, info, kCategoryDetails);
    // Only the category text of the asset info is used.
    return CheckScriptClassCategory(*scriptClass, info.categoryText.c_str(), log);
}
