// The string tables and their natives.
#include "script_natives/gso_string_table.h"

#include <cstdio>

#include "foundation/text/interface_text.h"
#include "script_natives/native_arguments.h"
#include "script_natives/native_registration.h"
#include "script_natives/native_spec_access.h"
#include "script_natives/script_class_slots.h"
#include "script_natives/script_system_setup.h"
#include "script_runtime/gs_stack.h"

namespace {

// The four StringTable natives, each bound to a member of the table object.
const MemberNative<GSOStringTable> kStringTableNatives[] = {
    {"$string@StringTable::GetLanguage()", &GSOStringTable::GetLanguage},
    {"$void@StringTable::ClearParams()", &GSOStringTable::ClearParams},
    {"$void@StringTable::SetParam(int,string)", &GSOStringTable::SetParam},
    {"$string@StringTable::GetString(string)", &GSOStringTable::GetString},
};

} // namespace

void RegisterStringTableNatives(GSMachine& machine) {
    RegisterMemberNatives<GSOStringTable>(machine, "StringTable", kStringTableNatives);
}

GSOStringTable::GSOStringTable(KodrinBaseSpec* spec) : spec_(spec) {
    // AddUse is paired with ReleaseUse in the destructor, which keeps the spec in use for as long
    // as the table lives. The "string-table" sub-soup of its config is read once, here.
    NativeSpecs().AddUse(spec_);
    table_ = NativeSpecs().GetConfig(spec_).GetNamedSoup(Kiv::PString("string-table"));
}

GSOStringTable* GSOStringTable::Construct(GSContext* context, KodrinBaseSpec* spec) {
    auto* object = new GSOStringTable(spec);
    if (object->Attach(ScriptClasses().stringTable, context)) return object;
    delete object;
    return nullptr;
}

GSOStringTable::~GSOStringTable() {
    // The parameters and the table reference are dropped before the spec's use is released.
    parameters_ = StringTableParameters();
    table_.Release();
    NativeSpecs().ReleaseUse(spec_);
}

// The interface text loads on first use, under the resource lock; a language text that is
// missing or empty reads as "english".
void GSOStringTable::GetLanguage(GSStack* stack) {
    const Kiv::PString text =
        InterfaceTextDB::Instance().GetString(Kiv::PString("$main_language"), false);
    // An empty language text falls back to "english".
    stack->PushString(text.IsEmpty() ? "english" : text.View(), Context());
}

void GSOStringTable::ClearParams(GSStack*) {
    parameters_ = StringTableParameters();
}

void GSOStringTable::SetParam(GSStack* stack) {
    Kiv::PString value;
    if (!CheckStringArgument(stack, 2, true, value)) return;
    const int32_t index = ArgumentValue(stack, 1).i;
    // There are ten slots, 0 to 9. For example, index 10 raises "index (10) out of range (0..9)"
    // and leaves the parameters unchanged. The value is checked first, so a bad value is reported
    // before a bad index.
    if (index < 0 || index > 9) {
        char text[80];
        std::snprintf(text, sizeof text, "StringTable.SetParam> index (%d) out of range (0..9)",
                      index);
        RaiseScriptError(text);
        return;
    }
    parameters_[static_cast<size_t>(index)] = value;
}

void GSOStringTable::GetString(GSStack* stack) {
    Kiv::PString key;
    // The check's result is ignored. A refused or empty key falls through to the empty test and
    // yields "".
    CheckStringArgument(stack, 1, true, key);
    if (key.IsEmpty()) {
        stack->PushString("", Context());
        return;
    }
    key = key.ToLower();
    // The asset's own table is tried first, with the lower-cased key. The interface's scenario
    // strings are the fallback. Either text then has the current parameters expanded into it.
    const Kiv::PString text = table_.HasTag(key)
                                  ? Kiv::PString(table_.GetNamedTag(key).View())
                                  : InterfaceTextDB::Instance().GetScenarioString(key);
    stack->PushString(ExpandStringTableText(text.View(), parameters_), Context());
}
