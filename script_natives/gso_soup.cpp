// The soup objects and their natives. Setters test the lock, then the name, then the value;
// a sub-soup is never stored into itself or into a soup it holds, so no soup holds itself.
#include "script_natives/gso_soup.h"

#include "foundation/soup/chunk.h"
#include "script_natives/gso_kuid.h"
#include "script_natives/native_arguments.h"
#include "script_natives/native_registration.h"
#include "script_natives/script_class_slots.h"
#include "script_natives/script_system_setup.h"
#include "script_runtime/gs_stack.h"

namespace {

// The refusal text shared by the string, float and int setters and by SetNamedSoup. The KUID
// setter and the other changing natives pass their own text, so each refusal names the native that
// raised it.
constexpr const char* kSetLocked = "Soup.SetNamedTag> parent soup is locked";

// Each entry pairs a script signature with the member that runs it. The two-argument
// GetNamedTagAsInt and GetNamedTagAsFloat overloads map to the "Or" members, which read argument 2
// as the fallback instead of zero.
const MemberNative<GSOSoup> kSoupNatives[] = {
    {"$int@Soup::CountTags()", &GSOSoup::CountTags},
    {"$string@Soup::GetNamedTag(string)", &GSOSoup::GetNamedTag},
    {"$Soup@Soup::GetNamedSoup(string)", &GSOSoup::GetNamedSoup},
    {"$string@Soup::GetIndexedTagName(int)", &GSOSoup::GetIndexedTagName},
    {"$int@Soup::GetIndexForNamedTag(string)", &GSOSoup::GetIndexForNamedTag},
    {"$KUID@Soup::GetNamedTagAsKUID(string)", &GSOSoup::GetNamedTagAsKUID},
    {"$int@Soup::GetNamedTagAsInt(string)", &GSOSoup::GetNamedTagAsInt},
    {"$int@Soup::GetNamedTagAsInt(string,int)", &GSOSoup::GetNamedTagAsIntOr},
    {"$float@Soup::GetNamedTagAsFloat(string)", &GSOSoup::GetNamedTagAsFloat},
    {"$float@Soup::GetNamedTagAsFloat(string,float)", &GSOSoup::GetNamedTagAsFloatOr},
    {"$void@Soup::SetNamedTag(string,string)", &GSOSoup::SetNamedTagString},
    {"$void@Soup::SetNamedTag(string,float)", &GSOSoup::SetNamedTagFloat},
    {"$void@Soup::SetNamedTag(string,int)", &GSOSoup::SetNamedTagInt},
    {"$void@Soup::SetNamedTag(string,KUID)", &GSOSoup::SetNamedTagKUID},
    {"$void@Soup::SetNamedSoup(string,Soup)", &GSOSoup::SetNamedSoup},
    {"$void@Soup::RemoveNamedTag(string)", &GSOSoup::RemoveNamedTag},
    {"$void@Soup::Copy(Soup)", &GSOSoup::Copy},
    {"$void@Soup::Clear()", &GSOSoup::Clear},
    {"$bool@Soup::IsLocked()", &GSOSoup::IsLocked},
    {"$void@Soup::AddUniqueNamedSoup(Soup)", &GSOSoup::AddUniqueNamedSoup},
    {"$void@Soup::Log()", &GSOSoup::Log},
};

} // namespace

void RegisterSoupNatives(GSMachine& machine) {
    RegisterMemberNatives<GSOSoup>(machine, "Soup", kSoupNatives);
}

// Takes ownership of object. If the attach fails, the object is deleted and null is returned, so
// neither factory ever hands out a detached soup.
GSOSoup* GSOSoup::Attached(GSOSoup* object, GSContext* context) {
    if (object->Attach(ScriptClasses().soup, context)) return object;
    delete object;
    return nullptr;
}

GSOSoup* GSOSoup::Construct(GSContext* context) {
    // Starts with an empty chunk reference and unlocked, so the script that made it may fill it.
    return Attached(new GSOSoup(ACSChunkRef(), false), context);
}

GSOSoup* GSOSoup::CreateForSoup(GSContext* context, const ACSChunkRef& soup) {
    // Locked, so a soup handed out by the system cannot be changed through this handle. The chunk
    // is shared with the caller, not copied.
    return Attached(new GSOSoup(soup, true), context);
}

bool GSOSoup::Unlocked(const char* text) const {
    // When unlocked, the text is never raised. When locked, the result is whatever
    // RaiseScriptError returns.
    return !locked_ || RaiseScriptError(text);
}

bool GSOSoup::TagName(GSStack* stack, Kiv::PString& name) {
    // Lower-casing here makes "Name" and "name" address the same tag in every getter and setter.
    if (!CheckStringArgument(stack, 1, false, name)) return false;
    name = name.ToLower();
    return true;
}

void GSOSoup::CountTags(GSStack* stack) {
    stack->PushInt(soup_.CountTags());
}

void GSOSoup::GetNamedTag(GSStack* stack) {
    Kiv::PString name;
    if (TagName(stack, name)) stack->PushString(soup_.GetNamedTag(name).View(), Context());
}

void GSOSoup::GetNamedSoup(GSStack* stack) {
    Kiv::PString name;
    if (!TagName(stack, name)) return;
    // The sub-soup is wrapped through CreateForSoup, so it comes back locked even when this soup
    // is not. A script cannot change a nested soup through the handle it gets here.
    stack->PushObjectNoRef(CreateForSoup(Context(), soup_.GetNamedSoup(name)),
                           ScriptClasses().soup);
}

void GSOSoup::GetIndexedTagName(GSStack* stack) {
    // The index goes straight to the chunk, so any out-of-range index is handled there.
    stack->PushString(soup_.GetIndexedTagName(ArgumentValue(stack, 1).i).View(), Context());
}

void GSOSoup::GetIndexForNamedTag(GSStack* stack) {
    Kiv::PString name;
    if (!TagName(stack, name)) return;
    const int32_t count = soup_.CountTags();
    // A linear scan against the lower-cased name. With tags "a" and "b", the name "B" pushes 1. A
    // name that matches no tag pushes -1.
    for (int32_t i = 0; i < count; ++i) {
        if (soup_.GetIndexedTagName(i) == name) {
            stack->PushInt(i);
            return;
        }
    }
    stack->PushInt(-1);
}

void GSOSoup::GetNamedTagAsKUID(GSStack* stack) {
    Kiv::PString name;
    if (!TagName(stack, name)) return;
    // A missing tag reads as KUID::Null(), and so does a stored null KUID. Either way the script
    // gets a null object instead of a KUID object.
    const KUID kuid = soup_.GetNamedTagAsKUID(name, KUID::Null());
    if (kuid.IsNull()) {
        stack->PushObjectNoRef(nullptr, nullptr);
        return;
    }
    PushKUIDObject(stack, kuid, Context());
}

void GSOSoup::GetNamedTagAsInt(GSStack* stack) {
    Kiv::PString name;
    if (TagName(stack, name)) stack->PushInt(soup_.GetNamedTagAsInt(name, 0));
}

void GSOSoup::GetNamedTagAsIntOr(GSStack* stack) {
    Kiv::PString name;
    // Argument 2 is read only after the name passes, and it is passed to the chunk as the
    // fallback.
    if (TagName(stack, name))
        stack->PushInt(soup_.GetNamedTagAsInt(name, ArgumentValue(stack, 2).i));
}

void GSOSoup::GetNamedTagAsFloat(GSStack* stack) {
    Kiv::PString name;
    if (TagName(stack, name)) stack->PushFloat(soup_.GetNamedTagAsFloat(name, 0.0f));
}

void GSOSoup::GetNamedTagAsFloatOr(GSStack* stack) {
    Kiv::PString name;
    if (TagName(stack, name))
        stack->PushFloat(soup_.GetNamedTagAsFloat(name, ArgumentValue(stack, 2).f));
}

void GSOSoup::SetNamedTagString(GSStack* stack) {
    Kiv::PString name;
    Kiv::PString value;
    // The order is lock, then name, then value. A locked soup reports the lock even when its
    // arguments are also bad.
    if (!Unlocked(kSetLocked) || !TagName(stack, name) ||
        !CheckStringArgument(stack, 2, true, value))
        return;
    soup_.SetNamedTagString(name, value.c_str());
}

void GSOSoup::SetNamedTagFloat(GSStack* stack) {
    Kiv::PString name;
    if (Unlocked(kSetLocked) && TagName(stack, name))
        soup_.SetNamedTagFloat(name, ArgumentValue(stack, 2).f);
}

void GSOSoup::SetNamedTagInt(GSStack* stack) {
    Kiv::PString name;
    if (Unlocked(kSetLocked) && TagName(stack, name))
        soup_.SetNamedTagInt(name, ArgumentValue(stack, 2).i);
}

void GSOSoup::SetNamedTagKUID(GSStack* stack) {
    Kiv::PString name;
    GSOKUID* kuid;
    // The KUID argument may be null here. A null argument is stored as KUID::Null(), the same
    // value GetNamedTagAsKUID turns back into a null object.
    if (!Unlocked("Soup.SetNamedKUID> parent soup is locked") || !TagName(stack, name) ||
        !CheckObjectArgument(stack, 2, kuid, true))
        return;
    soup_.SetNamedTagKUID(name, kuid ? kuid->Value() : KUID::Null());
}

bool GSOSoup::Storable(const GSOSoup& sub, const char* lockedText, const char* holdsText) const {
    // A locked sub-soup is refused outright. Otherwise Holds asks whether sub's chunk already
    // contains this one. For example, if A holds B and a script stores A into B, Holds(A, B) is
    // true and the store is refused, so no cycle forms.
    if (sub.locked_) return RaiseScriptError(lockedText);
    return !ACSChunk::Holds(sub.soup_, soup_.Get()) || RaiseScriptError(holdsText);
}

void GSOSoup::SetNamedSoup(GSStack* stack) {
    Kiv::PString name;
    GSOSoup* sub;
    if (!Unlocked(kSetLocked) || !TagName(stack, name) || !CheckObjectArgument(stack, 2, sub))
        return;
    // Storable runs only after the lock, name and argument checks pass. The chunk is stored
    // shared, so later changes through either handle show in both.
    if (Storable(*sub, "Soup.SetNamedTag> sub-soup parameter is locked",
                 "Soup.SetNamedTag> sub-soup parameter holds the parent soup"))
        soup_.SetNamedSoup(name, sub->soup_);
}

void GSOSoup::RemoveNamedTag(GSStack* stack) {
    Kiv::PString name;
    if (Unlocked("Soup.RemoveNamedTag> parent soup is locked") && TagName(stack, name))
        soup_.RemoveNamedTag(name);
}

// CopyFrom makes the copy before it replaces the own soup, so a soup copied onto itself
// keeps its tags.
void GSOSoup::Copy(GSStack* stack) {
    GSOSoup* other;
    // The order is lock, then the source argument, then the copy. The size error is raised only
    // when CopyFrom itself returns false.
    if (Unlocked("Soup.Copy> parent soup is locked") && CheckObjectArgument(stack, 1, other) &&
        !soup_.CopyFrom(other->soup_))
        RaiseScriptError("Soup.Copy> source soup is too large to copy");
}

void GSOSoup::Clear(GSStack*) {
    // Clear is refused on a locked soup, like every other change.
    if (Unlocked("Soup.Clear> parent soup is locked")) soup_.Release();
}

void GSOSoup::IsLocked(GSStack* stack) {
    // The script's bool is pushed as 1 or 0.
    stack->PushInt(locked_ ? 1 : 0);
}

void GSOSoup::AddUniqueNamedSoup(GSStack* stack) {
    GSOSoup* sub;
    // Argument 1 is the sub-soup itself; no tag name is read. The name comes from GetUniqueTagName
    // below.
    if (!Unlocked("Soup.AddUniqueNamedSoup> parent soup is locked") ||
        !CheckObjectArgument(stack, 1, sub))
        return;
    if (Storable(*sub, "Soup.AddUniqueNamedSoup> sub-soup parameter is locked",
                 "Soup.AddUniqueNamedSoup> sub-soup parameter holds the parent soup"))
        soup_.SetNamedSoup(soup_.GetUniqueTagName(), sub->soup_);
}

void GSOSoup::Log(GSStack*) {
    // Logging changes nothing, so it runs even on a locked soup.
    soup_.Log();
}
