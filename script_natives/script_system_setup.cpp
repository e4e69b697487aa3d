// InitScriptSystem, the class checks and the class slots.
#include "script_natives/script_system_setup.h"

#include "script_natives/script_class_slots.h"
#include "script_runtime/gs_class.h"
#include "script_runtime/gs_library.h"
#include "script_runtime/gs_machine.h"

namespace {

// Progress kept between calls. folderAdded and registered stop a retry after a failure from adding
// the folder or binding the natives a second time. succeeded makes every later call answer true at
// once.
struct SetupState {
    bool folderAdded = false;
    bool registered = false;
    bool succeeded = false;
};

SetupState& State() {
    static SetupState state;
    return state;
}

// Binds the natives of all fourteen registrars on the machine. The set-up runs this at most once
// per state, and only after GameObject was found in gs.gsl.
void RegisterAllNatives(GSMachine& machine) {
    RegisterKUIDNatives(machine);
    RegisterSoupNatives(machine);
    RegisterHTMLBufferNatives(machine);
    RegisterKUIDListNatives(machine);
    RegisterStringTableNatives(machine);
    RegisterAssetNatives(machine);
    RegisterLinkedListNatives(machine);
    RegisterOnlineAccessNatives(machine);
    RegisterOnlineGroupNatives(machine);
    RegisterLibraryNatives(machine);
    RegisterImageNatives(machine);
    RegisterKodrinScriptBaseNatives(machine);
    RegisterSecurityTokenNatives(machine);
    RegisterConstructorsBaseNatives(machine);
}

// Checks the twelve native classes in order. The && stops at the first class that is not found, so
// the slots after it keep what they held until a later call finds them.
bool FindNativeClasses(GSMachine& machine) {
    return FindKUIDScriptClass(machine) && FindSoupScriptClass(machine) &&
           FindHTMLBufferScriptClass(machine) && FindKUIDListScriptClass(machine) &&
           FindStringTableScriptClass(machine) && FindAssetScriptClass(machine) &&
           FindOnlineAccessScriptClass(machine) && FindOnlineGroupScriptClass(machine) &&
           FindImageScriptClass(machine) && FindLibraryScriptClass(machine) &&
           FindSecurityTokenScriptClass(machine) && FindConstructorsBaseScriptClass(machine);
}

} // namespace

// One static set of class slots; each Find function below writes its result into its own member
// here.
ScriptClassSlots& ScriptClasses() {
    static ScriptClassSlots slots;
    return slots;
}

bool InitScriptSystem() {
    return InitScriptSystem(GSMachine::Get(), "libraries");
}

bool InitScriptSystem(GSMachine& machine, const char* folder) {
    SetupState& state = State();
    // A success holds until ResetScriptSystem. A failure falls through, so each step that has not
    // yet succeeded is tried again.
    if (state.succeeded) return true;
    if (!machine.IsInitialised()) machine.Init();
    // If AddLibraryFolder answers false the flag stays false, and the next call adds the folder
    // again.
    if (!state.folderAdded) state.folderAdded = machine.AddLibraryFolder(Kiv::PString(folder));
    if (!state.registered) {
        // GameObject must be found before any native is bound. On failure nothing is registered
        // and registered stays false, so a later call repeats this lookup first.
        if (!FindLibraryClass(machine, "gs.gsl", "GameObject", ScriptClasses().gameObject))
            return false;
        RegisterAllNatives(machine);
        state.registered = true;
    }
    // Runs again on each call until it succeeds, because lookups that failed before may find their
    // libraries on a later try.
    state.succeeded = FindNativeClasses(machine);
    return state.succeeded;
}

// Fresh default objects clear all three flags and return the slots to their default values. The
// machine is not touched, so the natives already bound on it stay.
void ResetScriptSystem() {
    State() = SetupState();
    ScriptClasses() = ScriptClassSlots();
}

bool FindLibraryClass(GSMachine& machine, const char* fileName, const char* className,
                      GSClass*& slot) {
    if (!machine.IsInitialised()) machine.Init();
    GSLibrary* library = machine.GetLibraryByName(fileName);
    // The slot is overwritten on every call, so a missing library or class leaves it null rather
    // than keeping an earlier class.
    slot = library ? library->FindClass(className) : nullptr;
    return slot != nullptr;
}

// Each check below pairs one library file with the class it must hold and that class's slot in
// ScriptClasses().
bool FindKUIDScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "kuid.gsl", "KUID", ScriptClasses().kuid);
}
bool FindSoupScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "Soup.gsl", "Soup", ScriptClasses().soup);
}
bool FindHTMLBufferScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "HTMLBuffer.gsl", "HTMLBuffer", ScriptClasses().htmlBuffer);
}
bool FindKUIDListScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "KUIDList.gsl", "KUIDList", ScriptClasses().kuidList);
}
bool FindStringTableScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "StringTable.gsl", "StringTable", ScriptClasses().stringTable);
}
bool FindAssetScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "asset.gsl", "Asset", ScriptClasses().asset);
}
bool FindOnlineAccessScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "OnlineAccess.gsl", "OnlineAccess", ScriptClasses().onlineAccess);
}
bool FindOnlineGroupScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "OnlineGroup.gsl", "OnlineGroup", ScriptClasses().onlineGroup);
}
bool FindImageScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "Image.gsl", "Image", ScriptClasses().image);
}
bool FindLibraryScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "Library.gsl", "Library", ScriptClasses().library);
}
bool FindSecurityTokenScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "SecurityToken.gsl", "SecurityToken", ScriptClasses().securityToken);
}
bool FindConstructorsBaseScriptClass(GSMachine& m) {
    return FindLibraryClass(m, "Constructors.gsl", "ConstructorsBase",
                            ScriptClasses().constructorsBase);
}
