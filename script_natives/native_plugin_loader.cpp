// Loading and calling native plug-ins.
#include "script_natives/native_plugin_loader.h"

#include <dlfcn.h>

#include "engine/path_policy.h"
#include "link/kav/kav_user_data.h"
#include "script_runtime/gs_log.h"

namespace {

// The plug-in's answer to a call, as text; every reference handed over is released.
std::string TakeText(ZRIObject* result) {
    // The text is read only from a string object; any other result, or a failed class check, gives
    // "".
    const char* text =
        ZRIGetObjectClass(result) == ZRI_CLASS_STRING ? ZRIGetStringText(result) : nullptr;
    // The text is copied before the release because it belongs to the result object.
    std::string taken = text ? text : "";
    ZRIRelease(result);
    return taken;
}

// The function name travels as a string object, which is released once the call returns. The
// result's reference passes to the caller.
ZRIObject* CallByName(ZRIObject* plugin, const char* name, ZRIObject* arguments) {
    ZRIObject* function = ZRIAllocString(name);
    ZRIObject* result = ZRICallLibraryFunction(plugin, function, arguments);
    ZRIRelease(function);
    return result;
}

} // namespace

bool IsNativePluginNameSafe(std::string_view name) {
    // "net" passes. "a/b", "c:x", "..\\x" and even "a..b" are refused, the last for containing
    // "..".
    return !name.empty() && name.find_first_of("/\\:") == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

Kiv::File::Path GetNativePluginFolder() {
    Kiv::File::Path folder = KAVUserData::GetInstallFolder();
    // An empty folder is passed back as it is, and LoadNativePlugin logs it.
    if (folder.IsEmpty()) return folder;
    return folder.AddPath("bin").AddPath("plugins");
}

ZRIObject* LoadNativePlugin(ZRIObject* context, std::string_view name) {
    const std::string text(name);
    if (!IsNativePluginNameSafe(name)) {
        GSLog("LoadNativePlugin> refused the plug-in name '%s'", text.c_str());
        return nullptr;
    }
    const Kiv::File::Path folder = GetNativePluginFolder();
    if (folder.IsEmpty()) {
        GSLog("LoadNativePlugin> no installation folder for plug-in '%s'", text.c_str());
        return nullptr;
    }
    Kiv::File::Path path = folder;
    // For "net" this gives <install>/bin/plugins/net.so.
    path.AddPath((text + ".so").c_str());
    const std::string real = Kiv::PathPolicy::Resolve(path.View());
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. RTLD_LOCAL keeps
    // the plug-in's symbols out of the lookup for modules loaded afterwards.
    void* module = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlerror is read right after the failure and may itself be null.
        const char* error = dlerror();
        GSLog("LoadNativePlugin> could not load '%s': %s", path.c_str(),
              error ? error : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<ZRIEntryPointFunction>(dlsym(module, "ZRIEntryPoint"));
    ZRIObject* plugin = entry ? entry(context) : nullptr;
    if (!plugin) {
        GSLog("LoadNativePlugin> '%s' gave no plug-in", path.c_str());
        // The module is closed only on this path. On success its handle is dropped, so the file
        // stays loaded.
        dlclose(module);
        return nullptr;
    }
    // Init's answer is released without being read.
    ZRIRelease(CallByName(plugin, "Init", nullptr));
    return plugin;
}

std::string CallNativePlugin(ZRIObject* plugin, const char* name,
                             const std::vector<const char*>& texts) {
    ZRIObject* arguments = ZRIAllocArray(static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        ZRIObject* element = ZRIAllocString(texts[i]);
        ZRISetArrayElement(arguments, static_cast<int32_t>(i), element);
        // Only the local reference to each element is released once it has been set into the
        // array.
        ZRIRelease(element);
    }
    ZRIObject* result = CallByName(plugin, name, arguments);
    ZRIRelease(arguments);
    // TakeText releases the result after copying its text.
    return TakeText(result);
}
