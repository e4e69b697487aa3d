// Opening the texture compression module in the program's folder; the outcome of the first
// call is kept for the life of the process.
#include "content3d/textures/nvtt_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr const char* kModuleInInstallation = "bin/kodrin_nvtt.so";

std::string ProgramFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink does not terminate its result. A result that fills the whole buffer may be cut
    // short, so it is treated as unknown.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return {};
    const std::string program(path, static_cast<size_t>(length));
    // The folder keeps its trailing "/", so the module's relative path can be appended directly.
    return program.substr(0, program.rfind('/') + 1);
}

struct OpenedModule {
    KodrinNvttCompressFunction compress = nullptr;
    std::string error;
};

void* OpenModule(std::string& error) {
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        error =
            "could not load the texture compression module: the program's own folder is unknown";
        return nullptr;
    }
    // RTLD_NOW resolves every symbol at load, so a missing dependency of nvtt fails here with
    // dlerror's text rather than during a compression. RTLD_LOCAL keeps the module's symbols out
    // of the global namespace.
    void* module = dlopen((folder + kModuleInInstallation).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* text = dlerror();
        error = std::string("could not load the texture compression module: ") +
                (text ? text : "unknown error");
    }
    return module;
}

OpenedModule Open() {
    OpenedModule opened;
    void* module = OpenModule(opened.error);
    if (!module) return opened;
    opened.compress =
        reinterpret_cast<KodrinNvttCompressFunction>(dlsym(module, kKodrinNvttCompressSymbol));
    if (!opened.compress) opened.error = "the texture compression module has no compress function";
    return opened;
}

} // namespace

KodrinNvttCompressFunction NvttModuleCompress(std::string& error) {
    // A function-local static is initialised once, even with concurrent callers. A failed open is
    // never retried: every later call returns null with the same text.
    static const OpenedModule opened = Open();
    if (!opened.compress) error = opened.error;
    return opened.compress;
}
