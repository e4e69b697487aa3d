// Reading test_paths.txt beside the running program: one "name=path" a line.
#include "support/test_paths.h"

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace test_support {

namespace {

namespace fs = std::filesystem;

fs::path PathsFile() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("cannot find the test program's own folder: " + error.message());
    return program.parent_path() / "test_paths.txt";
}

std::map<std::string, fs::path> ReadPaths() {
    const fs::path file = PathsFile();
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error(
            "cannot read " + file.string() +
            ", which the build writes beside the test programs when it is configured");
    }
    std::map<std::string, fs::path> paths;
    for (std::string line; std::getline(in, line);) {
        const std::string::size_type equals = line.find('=');
        if (equals != std::string::npos) paths[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return paths;
}

fs::path Entry(const std::string& name) {
    static const std::map<std::string, fs::path> paths = ReadPaths();
    const auto found = paths.find(name);
    if (found == paths.end())
        throw std::runtime_error(PathsFile().string() + " has no entry \"" + name + "\"");
    return found->second;
}

} // namespace

fs::path SourceTree() {
    return Entry("source");
}
fs::path BuiltInstallation() {
    return Entry("dist");
}
fs::path InstalledDataList() {
    return Entry("installed_data");
}
fs::path PluginInstallation() {
    return Entry("plugin_installation");
}
fs::path FakeDaemon() {
    return Entry("fake_daemon");
}
fs::path ClientProbe() {
    return Entry("client_probe");
}

} // namespace test_support
