// The library spec: its config tags, its script reset and the maker of its objects.
#include "validation/specs/gso_library_spec.h"

#include <atomic>

namespace {

// One maker for all library specs, held atomically; until SetInstanceMaker stores one,
// CreateInstance yields null.
std::atomic<GSOLibrarySpec::InstanceMaker> g_maker{nullptr};

} // namespace

GSOLibrarySpec::GSOLibrarySpec(const Kiv::PString& location, const Kiv::String& basePath,
                               const Kiv::String& folderName, const KUID& kuid,
                               const ACSChunkRef& config)
    : KodrinBaseSpec(location, basePath, folderName, kuid, config, folderName.ToPString()) {
    // Without a config, the plugin name and parent-context keep their initial values.
    if (config.IsNull()) return;
    pluginName_ = config.GetNamedTag(Kiv::PString("native-plugin")).ToPString();
    parentContext_ = config.GetNamedTagAsBool(Kiv::PString("parent-context"), false);
}

void GSOLibrarySpec::ResetScript() {
    // The leading slash makes SetScript strip it and mark the script shared, so the library is
    // fetched by the name Library.gsl instead of being compiled from the asset folder.
    Scripts().SetScript(Kiv::PString("/Library.gsl"), Kiv::PString("Library"));
}

GSObject* GSOLibrarySpec::CreateInstance(GSContext* context) {
    // Loaded once, so the null test and the call use the same pointer.
    const InstanceMaker maker = g_maker.load();
    return maker ? maker(*this, context) : nullptr;
}

void GSOLibrarySpec::SetInstanceMaker(InstanceMaker maker) {
    g_maker.store(maker);
}

GizmorixSpec* GSOLibrarySpecFactory::Create(const Kiv::PString& location,
                                            const Kiv::String& basePath,
                                            const Kiv::String& folderName, const KUID& kuid,
                                            const ACSChunkRef& config) {
    // A new spec, owned by the caller from here on.
    return new GSOLibrarySpec(location, basePath, folderName, kuid, config);
}
