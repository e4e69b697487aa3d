// Each section is read in turn; the first problem stops the seeding with its place named
// ("assets/0: ...").
#include "daemon/assets/asset_table_seed.h"

#include <fstream>

#include "daemon/folders/asset_table_names.h"
#include "daemon/store/soup_text.h"
#include "engine/ascii.h"
#include "foundation/soup/asset_config_file.h"

namespace fs = std::filesystem;

namespace {

Kiv::PString Name(const char* text) {
    return Kiv::PString(text);
}

// Builds "place: what" into error and returns false, so callers can end with `return Fail(...)`.
// For example, place "assets/0" and what "the config has no kuid" give "assets/0: the config has
// no kuid".
bool Fail(std::string& error, const std::string& place, const std::string& what) {
    error = place + ": " + what;
    return false;
}

// The asset's config files are the seeded config's, written by the seed itself: a file
// of either name would stand in its place.
bool IsConfigName(const std::string& name) {
    return Kiv::Ascii::EqualsIgnoreCase(name, kAssetConfigText) ||
           Kiv::Ascii::EqualsIgnoreCase(name, kAssetConfigBinary);
}

// Writes each entry of the files soup into folder, in order. An empty soup writes nothing and
// succeeds. On a failure, the files already written stay where they are.
bool WriteFiles(const ACSChunkRef& files, const fs::path& folder, const std::string& place,
                std::string& error) {
    for (int32_t i = 0; i < files.CountTags(); ++i) {
        const ACSChunkRef file = files.GetIndexedSoup(i);
        const std::string name = SoupText(file, "name");
        // The name is checked before anything is opened, so a name with separators or ".." never
        // reaches the path join below.
        if (!IsPlainFolderName(name) || IsConfigName(name)) {
            return Fail(error, place, "bad file name \"" + name + "\"");
        }
        // Binary mode keeps the text byte for byte. Truncation replaces a file of the same name.
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << SoupText(file, "text");
        // The stream check also catches a file that could not be opened, because writing to an
        // unopened stream fails too.
        if (!out) return Fail(error, place, "cannot write " + name);
    }
    return true;
}

// Uses the kuid from the asset's config soup to pick the asset's folder. Writes config.txt and the
// extra files there, then has the table read the folder in.
bool SeedAsset(AssetTable& table, const ACSChunkRef& asset, const std::string& place,
               std::string& error) {
    const ACSChunkRef config = asset.GetNamedSoup(Name("config"));
    const KUID kuid = config.GetNamedTagAsKUID(Name("kuid"), KUID::Null());
    if (kuid.IsNull()) return Fail(error, place, "the config has no kuid");
    // An asset the table already finds counts as success, and nothing on disk is touched.
    if (table.Find(kuid)) return true;
    std::string location = SoupText(asset, "location");
    if (location.empty()) location = "local";
    if (location != "local" && location != "editing") {
        return Fail(error, place, "unknown location \"" + location + "\"");
    }
    std::string folder = SoupText(asset, "folder");
    if (folder.empty()) {
        // For example, userId 12, contentId 1 and version 0 give "kuid_12_1_0".
        folder = "kuid_" + std::to_string(kuid.userId) + "_" + std::to_string(kuid.contentId) +
                 "_" + std::to_string(kuid.version);
    }
    if (!IsPlainFolderName(folder)) return Fail(error, place, "bad folder name \"" + folder + "\"");
    const fs::path path = table.UserData() / location / folder;
    std::error_code failure;
    // This overload reports through failure rather than throwing. A folder that already exists is
    // not an error.
    fs::create_directories(path, failure);
    // Because of short-circuiting, the config is only saved once the folder exists.
    if (failure || !config.SaveToFile("", (path / kAssetConfigText).string().c_str(), "txt")) {
        return Fail(error, place, "cannot write " + path.string());
    }
    if (!WriteFiles(asset.GetNamedSoup(Name("files")), path, place, error)) return false;
    // Only "local" is passed on as the location; "editing" passes an empty string.
    if (!table.AddFromFolder(path, location == "local" ? location : std::string(), error)) {
        // The new text is built in full before it replaces error, so error can serve as both input
        // and output. For example, "x" becomes "assets/0: x".
        return Fail(error, place, error);
    }
    return true;
}

// The values besides the assets; false with the cause when the table cannot be saved.
bool SeedTables(AssetTable& table, const ACSChunkRef& script, std::string& error) {
    // saved guards every later loop and step, so the first Set call that fails stops the rest, and
    // error keeps that call's cause.
    bool saved = true;
    const ACSChunkRef settings = script.GetNamedSoup(Name("settings"));
    for (int32_t i = 0; saved && i < settings.CountTags(); ++i) {
        saved = table.SetSettings(std::string(settings.GetIndexedTagName(i).View()),
                                  settings.GetIndexedSoup(i), &error);
    }
    const ACSChunkRef authors = script.GetNamedSoup(Name("authors"));
    for (int32_t i = 0; saved && i < authors.CountTags(); ++i) {
        const ACSChunkRef author = authors.GetIndexedSoup(i);
        saved = table.SetAuthor(
            author.GetNamedTagAsInt(Name("id"), 0),
            {author.GetNamedTagAsInt(Name("account"), -1), SoupText(author, "name")}, &error);
    }
    const ACSChunkRef urls = script.GetNamedSoup(Name("urls"));
    for (int32_t i = 0; saved && i < urls.CountTags(); ++i) {
        const ACSChunkRef url = urls.GetIndexedSoup(i);
        saved = table.SetUrl(
            SoupText(url, "url"),
            {SoupText(url, "file"), url.GetNamedTagAsInt(Name("status"), 0), SoupText(url, "text")},
            &error);
    }
    // Without a builds tag, the table's build list is not set at all.
    if (saved && script.HasTag(Name("builds"))) {
        saved = table.SetBuildList(SoupText(script, "builds"), &error);
    }
    const ACSChunkRef user = script.GetNamedSoup(Name("localuser"));
    // The local user is set only when a user tag is present; next defaults to 1.
    if (saved && user.HasTag(Name("user"))) {
        saved = table.SetLocalUser(user.GetNamedTagAsInt(Name("user"), -1),
                                   user.GetNamedTagAsInt(Name("next"), 1), &error);
    }
    if (!saved) error = "cannot save the asset table: " + error;
    return saved;
}

} // namespace

// Seeds the assets in their order before any other values. A failing asset returns before
// SeedTables runs, so settings, authors, urls, builds and the local user are then left unset.
bool SeedAssetTable(AssetTable& table, const ACSChunkRef& script, std::string& error) {
    const ACSChunkRef assets = script.GetNamedSoup(Name("assets"));
    for (int32_t i = 0; i < assets.CountTags(); ++i) {
        // The place names the entry by its tag, for example "assets/0", and prefixes every error
        // about it.
        const std::string place = "assets/" + std::string(assets.GetIndexedTagName(i).View());
        const ACSChunkRef asset = assets.GetIndexedSoup(i);
        if (asset.IsNull()) return Fail(error, place, "an asset is a container");
        if (!SeedAsset(table, asset, place, error)) return false;
    }
    return SeedTables(table, script, error);
}
