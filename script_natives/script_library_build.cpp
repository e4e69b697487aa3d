// Copying the script sources into an installation and compiling them into its libraries.
#include "script_natives/script_library_build.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "script_compiler/gs_compile_log.h"
#include "script_compiler/gs_compiler.h"
#include "script_compiler/gs_include_list.h"

namespace {

namespace fs = std::filesystem;

// The ".gs" files of the folder, by name, so builds are repeatable.
std::vector<fs::path> SourcesOf(const fs::path& folder, std::error_code& error) {
    std::vector<fs::path> sources;
    // A failed read stops the loop and leaves the error for the caller. Folders, links and files
    // with other extensions are skipped.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && it->path().extension() == ".gs") sources.push_back(it->path());
    // Sorting the paths gives the same copy and compile order on every run.
    std::sort(sources.begin(), sources.end());
    return sources;
}

int Compile(const fs::path& source, const fs::path& libraries, std::vector<std::string>& messages) {
    // "trains.gs" compiles to libraries/trains.gsl.
    const fs::path output = libraries / source.filename().replace_extension(".gsl");
    GSCompileLog log;
    const int errors = GSCompiler::CompileToFolder(source.c_str(), output.c_str(), {}, &log);
    for (std::string line; log.Take(line);)
        messages.push_back(line);
    // The include list is cleared after each compile, so the next source starts with an empty one.
    GSIncludeList::Clear();
    return errors;
}

} // namespace

int BuildScriptLibraries(const std::string& sourceFolder, const std::string& installFolder,
                         std::vector<std::string>& messages) {
    const fs::path scripts = fs::path(installFolder) / "scripts";
    const fs::path libraries = fs::path(installFolder) / "libraries";
    std::error_code error;
    const std::vector<fs::path> sources = SourcesOf(sourceFolder, error);
    // Each step runs only if the ones before it succeeded, so one error check covers all three.
    if (!error) fs::create_directories(scripts, error);
    if (!error) fs::create_directories(libraries, error);
    if (error) {
        messages.push_back("cannot prepare the installation's script folders: " + error.message());
        // A folder failure counts as one error and nothing is copied.
        return 1;
    }
    int errors = 0;
    for (const fs::path& source : sources) {
        const fs::path installed = scripts / source.filename();
        // Existing files are overwritten. A failed copy is counted and the remaining files are
        // still tried.
        if (!fs::copy_file(source, installed, fs::copy_options::overwrite_existing, error)) {
            messages.push_back("cannot copy " + source.string() + ": " + error.message());
            ++errors;
        }
    }
    // Any copy failure stops the build before anything is compiled.
    if (errors != 0) return errors;
    for (const fs::path& source : sources)
        errors += Compile(scripts / source.filename(), libraries, messages);
    return errors;
}
