// The natives of the script class "Library", their registrar and the maker of library
// objects that library specs use.
#include <string>
#include <vector>

#include "script_natives/gso_asset.h"
#include "script_natives/gso_kuid.h"
#include "script_natives/gso_library.h"
#include "script_natives/gso_online_access.h"
#include "script_natives/gso_security_token.h"
#include "script_natives/kodrin_script_context.h"
#include "script_natives/native_arguments.h"
#include "script_natives/native_plugin_loader.h"
#include "script_natives/native_registration.h"
#include "script_natives/script_class_slots.h"
#include "script_natives/script_system_setup.h"
#include "script_runtime/gs_log.h"
#include "script_runtime/gs_stack.h"
#include "validation/specs/gso_library_spec.h"

namespace {

const MemberNative<GSOLibrary> kLibraryNatives[] = {
    {"$OnlineAccess@Library::GetOnlineAccess()", &GSOLibrary::GetOnlineAccess},
    {"$string@Library::LibraryCallNative(string,string[],GSObject[])",
     &GSOLibrary::LibraryCallNative},
    {"$SecurityToken@Library::IssueSecurityToken(KUID,string[])", &GSOLibrary::IssueSecurityToken},
    {"$SecurityToken@Library::IssueSecurityToken(SecurityToken,KUID,string[])",
     &GSOLibrary::ReIssueSecurityToken},
    {"$SecurityToken@Library::MergeSecurityTokens(SecurityToken[])",
     &GSOLibrary::MergeSecurityTokens},
    {"$bool@Library::Validate(SecurityToken,Library,string)", &GSOLibrary::ValidateForLibrary},
    {"$bool@Library::Validate(SecurityToken,KUID,string)", &GSOLibrary::ValidateForKUID},
    {"$void@Library::AddSystemMenuIcon(Asset,string,string)", &GSOLibrary::AddSystemMenuIcon},
    {"$void@Library::BlinkSystemMenuIcon(int)", &GSOLibrary::BlinkSystemMenuIcon},
    {"$void@Library::RemoveSystemMenuIcon()", &GSOLibrary::RemoveSystemMenuIcon},
    {"$void@Library::ShowSystemMenuIconMenu(Menu)", &GSOLibrary::ShowSystemMenuIconMenu},
};

// Installed by RegisterLibraryNatives as the maker that library specs call. The dynamic_cast
// yields null when the context is not a KodrinScriptContext, and Create then receives that null.
GSObject* MakeLibrary(GSOLibrarySpec& spec, GSContext* context) {
    return GSOLibrary::Create(spec, dynamic_cast<KodrinScriptContext*>(context));
}

// The texts of a string[] (null elements, and elements that are not strings, as null).
std::vector<std::string> TextsOf(const GSArray* array, std::vector<bool>& present) {
    // The two outputs stay parallel: each element appends exactly one text and one flag, so
    // texts[i] and present[i] describe element i. Flags are appended to whatever present already
    // holds. A null array adds nothing to either. For example, an array of "a", null and an int
    // gives texts "a", "", "" and flags true, false, false.
    std::vector<std::string> texts;
    for (int32_t i = 0; array && i < array->Count(); ++i) {
        GSSlot* element = nullptr;
        array->GetObject(i, element, false);
        const GSString* text = NativeObjectAs<GSString>(element);
        texts.emplace_back(text ? std::string(text->View()) : std::string());
        present.push_back(text != nullptr);
    }
    return texts;
}

// Every token native pushes its result through here, so a null result from issuing, re-issuing or
// merging is pushed exactly as it came back.
void PushToken(GSStack* stack, GSOSecurityToken* token) {
    stack->PushObjectNoRef(token, ScriptClasses().securityToken);
}

} // namespace

// Registration also installs the instance maker. Library specs can therefore build library objects
// only after this has run for the machine.
void RegisterLibraryNatives(GSMachine& machine) {
    RegisterMemberNatives<GSOLibrary>(machine, "Library", kLibraryNatives);
    GSOLibrarySpec::SetInstanceMaker(&MakeLibrary);
}

void PushLibraryObject(GSStack* stack, GSOLibrary* library) {
    stack->PushObject(library, ScriptClasses().library);
}

void GSOLibrary::GetOnlineAccess(GSStack* stack) {
    // The access object is looked up by this library's KUID and context. An existing one that is
    // still referenced is reused, with a reference added; otherwise a new one is constructed.
    stack->PushObjectNoRef(GSOOnlineAccess::GetScriptObjectForKey(GetKUID(), Context()),
                           ScriptClasses().onlineAccess);
}

void GSOLibrary::LibraryCallNative(GSStack* stack) {
    Kiv::PString name;
    // Argument 1 is the plugin function's name. If it fails its check, nothing is pushed.
    if (!CheckStringArgument(stack, 1, false, name)) return;
    // Without a plugin the call is logged and still answers with an empty string, so the script
    // gets a string result either way.
    if (!plugin_) {
        GSLog("Library.LibraryCall> unknown function '%s' was called on object '%s'", name.c_str(),
              Spec().GetDisplayName().c_str());
        stack->PushString("", Context());
        return;
    }
    std::vector<bool> present;
    // Argument 2 holds the string arguments. The texts vector is declared before the pointer list
    // and outlives the plugin call, so the c_str pointers taken from it stay valid until
    // CallNativePlugin returns.
    const std::vector<std::string> texts =
        TextsOf(NativeObjectAs<GSArray>(ArgumentReference(stack, 2)), present);
    std::vector<const char*> arguments;
    // An element that is missing or is not a string becomes a null pointer rather than "", so the
    // plugin can tell the two apart. For example, "x" followed by null gives "x" followed by
    // nullptr.
    for (size_t i = 0; i < texts.size(); ++i)
        arguments.push_back(present[i] ? texts[i].c_str() : nullptr);
    stack->PushString(CallNativePlugin(plugin_, name.c_str(), arguments), Context());
}

void GSOLibrary::IssueSecurityToken(GSStack* stack) {
    GSOKUID* kuid = nullptr;
    GSArray* rights = nullptr;
    // The method returns before issuing when either the KUID or the rights array fails its check.
    if (!CheckObjectArgument(stack, 1, kuid, false) || !CheckObjectArgument(stack, 2, rights))
        return;
    // This library acts as issuer, so the new token records the rights under its issuer serial for
    // the given KUID.
    PushToken(stack, GSOSecurityToken::Issue(kuid->Value(), Context(), this, rights));
}

void GSOLibrary::ReIssueSecurityToken(GSStack* stack) {
    GSOSecurityToken* token = nullptr;
    GSOKUID* kuid = nullptr;
    GSArray* rights = nullptr;
    if (!CheckObjectArgument(stack, 1, token) || !CheckObjectArgument(stack, 2, kuid, false) ||
        !CheckObjectArgument(stack, 3, rights))
        return;
    // Re-issuing yields null when the requested rights are empty, or when this library neither
    // issued the token nor holds "duplicate-token". That null is pushed.
    PushToken(stack, GSOSecurityToken::ReIssueToken(*token, *this, kuid->Value(), rights));
}

void GSOLibrary::MergeSecurityTokens(GSStack* stack) {
    GSArray* tokens = nullptr;
    if (!CheckObjectArgument(stack, 1, tokens)) return;
    // The first real token in the array becomes the base copy, and later ones add their grants to
    // it. If the array holds no token at all, null is pushed.
    PushToken(stack, GSOSecurityToken::Merge(*this, tokens));
}

// Both Validate overloads end here. Argument 3 is the right. The check asks whether the given
// issuer granted that right to this library's own KUID, and a null issuer always gives 0.
void GSOLibrary::PushValidation(GSStack* stack, const GSOSecurityToken& token,
                                const SecurityTokenIssuer* issuer) {
    Kiv::PString right;
    if (!CheckStringArgument(stack, 3, true, right)) return;
    stack->PushInt(GSOSecurityToken::Validate(token, issuer, GetKUID(), right) ? 1 : 0);
}

void GSOLibrary::ValidateForLibrary(GSStack* stack) {
    GSOSecurityToken* token = nullptr;
    GSOLibrary* issuer = nullptr;
    if (!CheckObjectArgument(stack, 1, token) || !CheckObjectArgument(stack, 2, issuer)) return;
    PushValidation(stack, *token, issuer);
}

// The arguments are checked before the look-up, which may make the library and run its
// script. A KUID that names no library of the context validates nothing: false is pushed.
void GSOLibrary::ValidateForKUID(GSStack* stack) {
    GSOSecurityToken* token = nullptr;
    GSOKUID* kuid = nullptr;
    if (!CheckObjectArgument(stack, 1, token) || !CheckObjectArgument(stack, 2, kuid, false))
        return;
    // Without a script context no look-up is made, the issuer is null, and 0 is pushed.
    KodrinScriptContext* context = GetScriptContext();
    PushValidation(stack, *token, context ? context->GetScriptLibrary(kuid->Value()) : nullptr);
}

void GSOLibrary::AddSystemMenuIcon(GSStack* stack) {
    GSOAsset* asset = nullptr;
    Kiv::PString first;
    Kiv::PString second;
    if (!CheckObjectArgument(stack, 1, asset) || !CheckStringArgument(stack, 2, true, first) ||
        !CheckStringArgument(stack, 3, true, second))
        return;
    // The icon is recorded against this library by the asset's KUID. Without a script context the
    // call does nothing.
    if (KodrinScriptContext* context = GetScriptContext())
        context->SetSystemMenuIcon(this, asset->GetAssetKUID(), first, second);
}

void GSOLibrary::BlinkSystemMenuIcon(GSStack* stack) {
    if (KodrinScriptContext* context = GetScriptContext())
        context->BlinkSystemMenuIcon(this, ArgumentValue(stack, 1).i);
}

void GSOLibrary::RemoveSystemMenuIcon(GSStack*) {
    // Removal uses the same call as adding, with the null KUID and empty strings.
    if (KodrinScriptContext* context = GetScriptContext())
        context->SetSystemMenuIcon(this, KUID::Null(), Kiv::PString(), Kiv::PString());
}

void GSOLibrary::ShowSystemMenuIconMenu(GSStack* stack) {
    // The stack is passed on as is, so the context reads the Menu argument from it itself.
    if (KodrinScriptContext* context = GetScriptContext())
        context->ShowSystemMenuIconMenu(this, stack);
}
