// The installed script-system set-up.
#include "validation/script_system_seam.h"

namespace {

// Starts null, so InitScriptSystem answers false until SetScriptSystem installs an implementation.
ValidationScriptSystemSeam* g_scriptSystem = nullptr;

} // namespace

namespace ValidationUpwardSeams {

void SetScriptSystem(ValidationScriptSystemSeam* seam) {
    g_scriptSystem = seam;
}

ValidationScriptSystemSeam* ScriptSystem() {
    return g_scriptSystem;
}

bool InitScriptSystem() {
    // Short-circuits on null, so no call is made when nothing is installed.
    return g_scriptSystem && g_scriptSystem->InitScriptSystem();
}

} // namespace ValidationUpwardSeams
