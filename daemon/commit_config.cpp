/*
 * Reads the config a commit would install from its edit copy: the first of config.txt and
 * config.chump that loads as a soup with tags, checked against the asset's KUID, with a null
 * handle and the reason in why when refused.
 */
#include "daemon/commit_config.h"

namespace fs = std::filesystem;

namespace {

const char* const kConfigFiles[] = {"config.txt", "config.chump"};

// The first config file of the folder that reads as a soup with tags; null when none does.
ACSChunkRef LoadConfig(const fs::path& folder, fs::path& read) {
    // config.txt is tried first, so a folder holding both commits its text config; one that loads
    // with no tags falls through.
    for (const char* name : kConfigFiles) {
        ACSChunkRef config;
        read = folder / name;
        if (config.LoadFromFile("", read.c_str(), nullptr, true) && !config.IsNull() &&
            config.CountTags() > 0) {
            return config;
        }
    }
    return ACSChunkRef();
}

} // namespace

ACSChunkRef ReadCommitConfig(const fs::path& editCopy, const KUID& kuid, std::string& why) {
    fs::path read;
    ACSChunkRef config = LoadConfig(editCopy, read);
    if (config.IsNull()) {
        why = "its edit copy " + editCopy.string() + " holds no readable config.txt";
        return ACSChunkRef();
    }
    const Kiv::PString kuidTag("kuid");
    if (config.HasTag(kuidTag)) {
        // A kuid tag that does not parse reads as the null KUID and is refused as not a KUID,
        // apart from one naming another asset.
        const KUID named = config.GetNamedTagAsKUID(kuidTag, KUID::Null());
        if (named == kuid) return config;
        why = named.IsNull() ? read.string() + " holds a kuid tag that is not a KUID"
                             : read.string() + " names " + std::string(named.ToTag().View()) +
                                   ", not the asset being committed";
        return ACSChunkRef();
    }
    if (!config.HasTag(Kiv::PString("kind"))) {
        why = read.string() + " names neither the asset's KUID nor its kind";
        return ACSChunkRef();
    }
    return config;
}
