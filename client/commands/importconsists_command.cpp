// `importconsists <list>`: turns an old route-editor consist list into consist assets, one
// per train ("train-0", "train-1", ... up to the first missing number). The list is read in
// the working folder the process started in; the program folder is restored on every path.
// A train whose name matches an existing local consist is left out. Every other train that
// does not become a committed consist is an error naming it, after the daemon's note saying
// why (the store held by another program, say), and the command fails: a new asset the
// daemon did not create, or whose folder it did not name, gets no config (an unknown folder
// would be the working folder); a config that cannot be written is named with its cause,
// and that asset is not committed (the commit would install the daemon's stub config in its
// place) but reverted, so no nameless stub stays open for editing.
#include <memory>
#include <set>
#include <string>

#include "client/commands/filter_conditions.h"
#include "client/commands/road_commands.h"
#include "client/commands/startup_folder_scope.h"
#include "engine/file_path.h"
#include "foundation/soup/chunk_ref.h"
#include "foundation/soup/soup_file.h"
#include "link/kav/kav_client.h"
#include "link/kav/kav_filter.h"

namespace KodrinUtil {

namespace {

constexpr float kConsistBuild = 3.1f;

Kiv::PString Numbered(const char* prefix, int32_t n) {
    return Kiv::PString((std::string(prefix) + std::to_string(n)).c_str());
}

Kiv::PString Name(const char* text) {
    return Kiv::PString(text);
}

// Local consists that may be listed: category "CN", local, locally available, listable,
// and not obsolete.
std::unique_ptr<KAVFilterElementGroup> ConsistFilter() {
    auto group = std::make_unique<KAVFilterElementGroup>(
        std::make_unique<KAVFilterElementString>(FilterCondition::kCategoryList, Name("CN")));
    group->Append(std::make_unique<KAVFilterElementBool>(FilterCondition::kLocal));
    group->Append(std::make_unique<KAVFilterElementBool>(FilterCondition::kLocallyAvailable));
    group->Append(std::make_unique<KAVFilterElementBool>(FilterCondition::kListingPrivilege));
    KAVFilterElementGroup::OpenSubgroup(
        *group, std::make_unique<KAVFilterElementBool>(FilterCondition::kObsolete));
    return group;
}

bool ConsistExists(const Kiv::String& name) {
    const std::unique_ptr<KAVFilterElementGroup> filter = ConsistFilter();
    KUIDList consists;
    KAVClient::QueryAssets(filter.get(), consists);
    for (const KUID& kuid : consists) {
        if (Kiv::AnsiString(KAVClient::GetAssetName(kuid)).Compare(name.c_str()) == 0) return true;
    }
    return false;
}

// The train's cars in the consist-config form; each car's KUID joins the table set.
ACSChunkRef ConsistList(const ACSChunkRef& list, std::set<KUID>& table) {
    ACSChunkRef consist;
    consist.EnsureContainer();
    for (int32_t n = 0; list.HasTag(Numbered("car-", n)); ++n) {
        const KUID kuid = list.GetNamedTagAsKUID(Numbered("car-", n), KUID::Null());
        ACSChunkRef car;
        car.SetNamedTagKUID(Name("car-kuid"), kuid);
        car.SetNamedTagInt(Name("car-num"), list.GetNamedTagAsInt(Numbered("num-", n), 0));
        car.SetNamedTagInt(Name("car-dir"),
                           list.GetNamedTagAsBool(Numbered("dir-", n), false) ? 1 : 0);
        consist.SetNamedSoup(Numbered("car-", n), car);
        table.insert(kuid);
    }
    return consist;
}

// The config names the KUID the daemon gave the new asset, so every later reader (validate,
// the script stage) knows which asset it is.
ACSChunkRef ConsistConfig(const KUID& kuid, const Kiv::String& name, const ACSChunkRef& list) {
    ACSChunkRef config;
    config.SetNamedTagKUID(Name("kuid"), kuid);
    config.SetNamedTagString(Name("kind"), "consist");
    config.SetNamedTagString(Name("username"), name.c_str());
    config.SetNamedTagFloat(Name("kodrin-build"), kConsistBuild);
    std::set<KUID> kuids;
    ACSChunkRef consist = ConsistList(list, kuids);
    config.SetNamedSoup(Name("consist-list"), consist);
    ACSChunkRef table;
    table.EnsureContainer();
    int32_t index = 0;
    for (const KUID& kuid : kuids)
        table.SetNamedTagKUID(Numbered("", index++), kuid);
    config.SetNamedSoup(Name("kuid-table"), table);
    return config;
}

void AddConsistError(ResultsLog& log, const KUID& kuid, const Kiv::String& name,
                     const std::string& what) {
    const std::string text = std::string("The consist \"") + name.c_str() + "\" " + what;
    AddAssetError(log, kuid, text.c_str());
}

// False, with an error naming the consist after the daemon's note saying why, when the
// train was not made into a committed consist. A train left out is no failure.
bool ImportTrain(const ACSChunkRef& train, const char* listPath, ResultsLog& log) {
    const Kiv::PString nameTag = Name("name");
    const Kiv::PString listTag = Name("list");
    if (!train.HasTag(nameTag) || !train.HasTag(listTag)) return true;
    const Kiv::String name = train.GetNamedTag(nameTag);
    if (ConsistExists(name)) return true;
    KAVAssetHandle handle = KAVClient::CreateAsset(KUID::Null(), true, Kiv::String(), &log);
    Kiv::PString location;
    Kiv::File::Path folder;
    if (!handle.IsValid() || !handle.FetchDetails(location, folder) || folder.View().empty()) {
        if (handle.IsValid()) KAVClient::RevertAsset(handle, &log);
        AddConsistError(log, KUID::Null(), name,
                        "was not made: the database made no asset for it.");
        return false;
    }
    const KUID kuid = handle.Record()->kuid;
    const ACSChunkRef config = ConsistConfig(kuid, name, train.GetNamedSoup(listTag));
    Kiv::File::Path file = folder;
    file.AddPath("config.txt");
    std::string error;
    if (!SaveUserSoupFile(config, file.c_str(), "txt", {listPath}, error)) {
        AddConsistError(log, kuid, name,
                        std::string("was not committed: its config ") + file.c_str() +
                            " cannot be written (" + error + ").");
        KAVClient::RevertAsset(handle, &log);
        return false;
    }
    bool secondResult = false;
    if (KAVClient::CommitAsset(handle, 0, &log, secondResult)) return true;
    AddConsistError(log, kuid, name, "was not committed.");
    return false;
}

} // namespace

int CommandImportConsists(CommandContext& context) {
    StartupFolderScope folder;
    ACSChunkRef list;
    if (!list.LoadFromFile(nullptr, context.Element(2), nullptr, false)) {
        AddError(context.log, "Invalid input path.");
        AddReadCause(context.log, context.Element(2));
        return -1;
    }
    bool allMade = true;
    for (int32_t t = 0; list.HasTag(Numbered("train-", t)); ++t)
        allMade = ImportTrain(list.GetNamedSoup(Numbered("train-", t)), context.Element(2),
                              context.log) &&
                  allMade;
    return allMade ? 0 : -1;
}

} // namespace KodrinUtil
