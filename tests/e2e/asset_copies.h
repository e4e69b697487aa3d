// Known contents of one asset, for the tests of what a kill leaves: each content is a
// config naming the asset and a set of files, written into a folder and told again from
// one, so a test can say of every folder under UserData which whole copy it is, or that it
// is none (a part of a copy, a stranger's folder).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tool_process.h"

namespace e2e {

// The asset the tests of what a kill leaves change: its KUID, and its record, installed under
// the folder name an install gives it ("kuid_12_1_0"), which is also the name of its copies'
// family in the trash (its folder's files are written once it is seeded). And what the tool
// says of a run with nothing to tell, and the line a repair begins with.
inline constexpr char kAssetKuid[] = "<kuid:12:1>";
inline constexpr char kAssetSeed[] = R"(assets
{
  0
  {
    folder "kuid_12_1_0"
    config
    {
      kuid <kuid:12:1>
      kind "scenery"
      username "Old shed"
    }
  }
}
)";
inline constexpr char kCleanRun[] = "OK (0 Errors, 0 Warnings)\n";
inline constexpr char kRepairingLine[] = "Repairing asset database (this may take some time)\n";

// One content of the asset: the name its config gives and its other files (paths relative
// to the folder).
struct AssetContent {
    std::string label;
    std::string username;
    std::map<std::string, std::string> files;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline std::string ContentConfig(const std::string& kuid, const AssetContent& content) {
    return "kuid " + kuid + "\nkind \"scenery\"\nusername \"" + content.username + "\"\n";
}

// Makes folder hold the content, and nothing else.
inline void WriteContent(const std::filesystem::path& folder, const std::string& kuid,
                         const AssetContent& content) {
    std::filesystem::remove_all(folder);
    WriteFile(folder / "config.txt", ContentConfig(kuid, content));
    for (const auto& [name, text] : content.files)
        WriteFile(folder / name, text);
}

// The label of the content among known that folder holds, whole and nothing else, its files
// byte for byte and its config naming the content's name; empty when it holds none of
// them. The daemon may write the config again, so only the name in it is looked for.
inline std::string LabelOf(const std::filesystem::path& folder,
                           const std::vector<const AssetContent*>& known) {
    std::map<std::string, std::string> files;
    std::string config;
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) return {};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (name == "config.txt") {
            config = ReadText(entry.path());
        } else {
            files[name] = ReadText(entry.path());
        }
    }
    for (const AssetContent* content : known) {
        if (files == content->files &&
            config.find("\"" + content->username + "\"") != std::string::npos) {
            return content->label;
        }
    }
    return {};
}

// Whether a folder's name ends as no asset's folder and no copy in the trash does: a
// folder set aside or being removed ("name.removed", "name.deleting"...), not a numbered
// copy ("name.2").
inline bool IsSetAsideName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return false;
    return name.find_first_not_of("0123456789", dot + 1) != std::string::npos;
}

inline std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        entries.push_back(entry.path());
    return entries;
}

} // namespace e2e
