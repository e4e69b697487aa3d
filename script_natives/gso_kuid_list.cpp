// The KUID lists and their natives.
#include "script_natives/gso_kuid_list.h"

#include "script_natives/gso_kuid.h"
#include "script_natives/native_arguments.h"
#include "script_natives/native_registration.h"
#include "script_natives/script_class_slots.h"
#include "script_natives/script_system_setup.h"
#include "script_runtime/gs_stack.h"

namespace {

// The list's refusal text, which AddKUID and RemoveKUID share with Copy.
constexpr const char* kCopyLocked = "KUIDList.Copy> list is locked";

// RegisterKUIDListNatives registers these under "KUIDList".
const MemberNative<GSOKUIDList> kKUIDListNatives[] = {
    {"$int@KUIDList::CountKUIDs()", &GSOKUIDList::CountKUIDs},
    {"$void@KUIDList::AddKUID(KUID)", &GSOKUIDList::AddKUID},
    {"$void@KUIDList::RemoveKUID(KUID)", &GSOKUIDList::RemoveKUID},
    {"$bool@KUIDList::HasKUID(KUID)", &GSOKUIDList::HasKUID},
    {"$KUID@KUIDList::GetIndexedKUID(int)", &GSOKUIDList::GetIndexedKUID},
    {"$void@KUIDList::Copy(KUIDList)", &GSOKUIDList::Copy},
    {"$void@KUIDList::Clear()", &GSOKUIDList::Clear},
    {"$bool@KUIDList::IsLocked()", &GSOKUIDList::IsLocked},
};

} // namespace

void RegisterKUIDListNatives(GSMachine& machine) {
    RegisterMemberNatives<GSOKUIDList>(machine, "KUIDList", kKUIDListNatives);
}

// Takes ownership of object, deleting it when Attach fails, so callers get an attached list or
// null.
GSOKUIDList* GSOKUIDList::Attached(GSOKUIDList* object, GSContext* context) {
    if (object->Attach(ScriptClasses().kuidList, context)) return object;
    delete object;
    return nullptr;
}

GSOKUIDList* GSOKUIDList::Construct(GSContext* context) {
    // A script-made list starts empty and unlocked; ConstructLocked below copies the given list
    // and locks it.
    return Attached(new GSOKUIDList(List(), false), context);
}

GSOKUIDList* GSOKUIDList::ConstructLocked(GSContext* context, const List& list) {
    return Attached(new GSOKUIDList(list, true), context);
}

bool GSOKUIDList::Unlocked(const char* text) const {
    // An unlocked list gives true. A locked one raises the text, and the result is whatever
    // RaiseScriptError returns.
    return !locked_ || RaiseScriptError(text);
}

void GSOKUIDList::CountKUIDs(GSStack* stack) {
    stack->PushInt(list_.Count());
}

void GSOKUIDList::AddKUID(GSStack* stack) {
    GSOKUID* kuid;
    // The lock is checked before the argument, so a locked list raises its error even when the
    // argument is bad.
    if (!Unlocked(kCopyLocked) || !CheckObjectArgument(stack, 1, kuid, false)) return;
    // The linear Find keeps each KUID in the list at most once; adding a duplicate does nothing.
    if (list_.Find(kuid->Value()).IsEnd()) list_.PushBack(kuid->Value());
}

void GSOKUIDList::RemoveKUID(GSStack* stack) {
    GSOKUID* kuid;
    if (!Unlocked(kCopyLocked) || !CheckObjectArgument(stack, 1, kuid, false)) return;
    list_.Erase(list_.Find(kuid->Value()));
}

void GSOKUIDList::HasKUID(GSStack* stack) {
    GSOKUID* kuid;
    if (!CheckObjectArgument(stack, 1, kuid, false)) return;
    // Script bools travel as ints: 1 when the KUID is found, 0 otherwise.
    stack->PushInt(list_.Find(kuid->Value()).IsEnd() ? 0 : 1);
}

void GSOKUIDList::GetIndexedKUID(GSStack* stack) {
    const int32_t index = ArgumentValue(stack, 1).i;
    // The unsigned cast lets one comparison reject both negative and too-large indexes. Example:
    // -1 becomes 0xFFFFFFFF, which is never below the count.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(list_.Count())) {
        RaiseScriptError("KUIDList.GetIndexedKUID> index out of range");
        return;
    }
    PushKUIDObject(stack, *list_.At(index), Context());
}

// Assignment copies block by block and leaves a list copied onto itself unchanged.
void GSOKUIDList::Copy(GSStack* stack) {
    GSOKUIDList* other;
    // Only this list's lock matters; a locked list may still serve as the source.
    if (!Unlocked(kCopyLocked) || !CheckObjectArgument(stack, 1, other)) return;
    list_ = other->list_;
}

void GSOKUIDList::Clear(GSStack*) {
    // Clear raises its own text rather than the text shared with Copy.
    if (Unlocked("KUIDList.Clear> list is locked")) list_.Clear();
}

void GSOKUIDList::IsLocked(GSStack* stack) {
    stack->PushInt(locked_ ? 1 : 0);
}
