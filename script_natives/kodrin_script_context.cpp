// The script context: construction and teardown, the hooks' defaults and the look-up of
// library objects.
#include "script_natives/kodrin_script_context.h"

#include "foundation/console/log_message.h"
#include "script_natives/script_library_lookup.h"
#include "script_natives/scriptable_object.h"
#include "script_runtime/gs_router.h"
#include "validation/specs/spec_lookup.h"
#include "validation/specs/spec_ref.h"

// The router moves into the GSContext part and the libraries list is made for this context under
// kLibraryListId. The ZRI reference handed in is kept without a count of its own and is released
// only in the destructor.
KodrinScriptContext::KodrinScriptContext(std::unique_ptr<GSRouter> router, ZRIObject* zriContext,
                                         bool shared)
    : GSContext(shared, std::move(router)), libraries_(this, kLibraryListId, nullptr),
      zriContext_(zriContext) {}

KodrinScriptContext::~KodrinScriptContext() {
    // The libraries go first, while the router and the rest of the GSContext part are still whole.
    libraries_.Clear();
    // The loop walks a copy of the set, so it stays valid even if an object leaves scriptables_
    // during its ForgetContext call.
    for (ScriptableObject* object : std::set<ScriptableObject*>(scriptables_))
        object->ForgetContext();
    ZRIRelease(zriContext_);
}

void KodrinScriptContext::SetSystemMenuIcon(GSOLibrary*, const KUID&, const Kiv::PString&,
                                            const Kiv::PString&) {}

void KodrinScriptContext::BlinkSystemMenuIcon(GSOLibrary*, int32_t) {}

void KodrinScriptContext::ShowSystemMenuIconMenu(GSOLibrary*, GSStack*) {}

// The name is ignored. The soup is only written to the log, and the answer is a default-made chunk
// reference.
ACSChunkRef KodrinScriptContext::SystemCall(const Kiv::PString&, const ACSChunkRef& soup) {
    soup.Log();
    return ACSChunkRef();
}

bool KodrinScriptContext::OpenURL(const Kiv::PString&) {
    return false;
}

void KodrinScriptContext::OnLibraryAdded(GSOLibrary*) {}

// Null means no parent, so GetLibraryOfSpec makes even parent-context libraries in this context.
KodrinScriptContext* KodrinScriptContext::GetParentContext() {
    return nullptr;
}

GSOLibrary* KodrinScriptContext::GetScriptLibrary(const KUID& kuid) {
    // A null KUID returns at once and writes nothing to the log.
    if (kuid.IsNull()) return nullptr;
    GizmorixSpec* spec = GetLibrarySpec(kuid, false);
    if (!spec) {
        LogMessage("KodrinScriptContext::GetScriptLibrary> unable to find Library %s",
                   kuid.ToTag().c_str());
        return nullptr;
    }
    // held takes the spec's reference for the rest of this call, so the spec stays alive while
    // GetLibraryOfSpec uses it.
    const SpecRef held = SpecRef::Adopt(spec);
    return GetLibraryOfSpec(*this, kuid, static_cast<GSOLibrarySpec&>(*spec));
}
