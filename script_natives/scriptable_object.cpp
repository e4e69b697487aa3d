// Scriptable objects: their three stages, their custom script text and their properties.
#include "script_natives/scriptable_object.h"

#include <vector>

#include "foundation/streams/t_stream.h"
#include "script_natives/custom_script_compile.h"
#include "script_natives/custom_script_text.h"
#include "script_natives/gso_asset.h"
#include "script_natives/gso_soup.h"
#include "script_natives/kodrin_script_context.h"
#include "script_runtime/gs_class.h"
#include "script_runtime/gs_router.h"
#include "script_runtime/gs_runtime_call.h"
#include "validation/specs/kodrin_base_spec.h"

namespace {

// The functions CallScript looks up in the attached class: Init receives the asset object, and
// SetProperties receives the soup of pending properties.
constexpr const char* kInitSignature = "$void@KodrinGameObject::Init(Asset)";
constexpr const char* kSetPropertiesSignature = "$void@PropertyObject::SetProperties(Soup)";

// Null when there is no spec or it is not a KodrinBaseSpec. Callers keep the SpecRef in a local
// for as long as they use the returned pointer.
KodrinBaseSpec* ScriptedSpec(const SpecRef& spec) {
    return dynamic_cast<KodrinBaseSpec*>(spec.Get());
}

} // namespace

// Without a context the object is neither entered nor queued, so no delayed stage is requested for
// it.
ScriptableObject::ScriptableObject(KodrinScriptContext* context) : context_(context) {
    if (!context_) return;
    context_->EnterScriptable(this);
    RequestDelayedInit(*context_);
}

// The object leaves its context first, which cancels its queued stages. Then the held soup is
// released and DetachAll runs.
ScriptableObject::~ScriptableObject() {
    ForgetContext();
    pendingProperties_ = ACSChunkRef();
    DetachAll();
}

// Once context_ is null, later calls return at once. The queued stages are cancelled before the
// object leaves the context.
void ScriptableObject::ForgetContext() {
    if (!context_) return;
    CancelDelayedInit(*context_);
    context_->LeaveScriptable(this);
    context_ = nullptr;
}

GSClass* ScriptableObject::CompileScript() {
    const SpecRef spec = GetSpec();
    KodrinBaseSpec* scripted = ScriptedSpec(spec);
    if (!scripted) return nullptr;
    // An empty custom text means the spec's own compiled class. Otherwise the text is compiled
    // against the spec on each call.
    if (customText_.empty()) return scripted->GetGSClass();
    return CompileCustomScript(customText_, *scripted);
}

std::string ScriptableObject::GetScriptText() {
    // With no custom text, the template is built from the spec's class name and library, resolving
    // the script path first if needed. Without a scripted spec, both names in the template are
    // empty.
    if (!customText_.empty()) return customText_;
    const SpecRef spec = GetSpec();
    KodrinBaseSpec* scripted = ScriptedSpec(spec);
    if (!scripted) return CustomScriptTemplate({}, {});
    KodrinScripts& scripts = scripted->Scripts();
    if (!scripts.IsScriptPathResolved()) scripts.ResolveScriptPath();
    return CustomScriptTemplate(scripts.GetScriptClassName().View(),
                                scripts.GetScriptLibrary().View());
}

void ScriptableObject::SetScriptText(const std::string& text) {
    // Blank text counts as no custom text. If the result equals what GetScriptText shows now,
    // including the generated template, nothing changes, so setting the template back never stores
    // it as custom text.
    const std::string wanted = IsBlankScriptText(text) ? std::string() : text;
    if (wanted == GetScriptText()) return;
    ReplaceCustomText(wanted);
}

void ScriptableObject::WriteScriptText(TStream& stream) {
    stream.WriteString(Kiv::String(customText_.c_str()));
}

void ScriptableObject::ReadScriptText(TStream& stream) {
    Kiv::String text;
    // A failed read keeps the current text. A text that is read goes through ReplaceCustomText and
    // may recompile.
    if (stream.ReadString(text)) ReplaceCustomText(std::string(text.View()));
}

void ScriptableObject::ReplaceCustomText(std::string text) {
    if (text == customText_) return;
    customText_ = std::move(text);
    // Recompiles only when there is a context and stage 3 has run. Before that the text is only
    // stored, for CompileScript to use when it next runs.
    if (context_ && (DelayedInitClient::Flags() & kStage3Done)) Recompile();
}

void ScriptableObject::Recompile() {
    // Detaches the class and leaves the router before compiling, so that InitScript adds the node
    // again and runs Init anew.
    Attach(nullptr, context_);
    if (GSRouter* router = GetRouter()) router->RemoveNode(this);
    CompileAndAttach();
    InitScript();
}

void ScriptableObject::CompileAndAttach() {
    // Marks stage 2 and presumes failure. failed_ is cleared only if an instance with a class
    // exists at the end.
    DelayedInitClient::SetFlags(kStage2Done);
    failed_ = 1;
    if (DelayedInitClient::Flags() & kNoCompile) return;
    GSClass* gsClass = CompileScript();
    if (!gsClass || !AcceptClass(gsClass)) return;
    const GSScriptInstance* instance = GSInstanceOf(GetInstance());
    // With no class attached yet, the compiled class is attached. The same class already attached
    // is left as it is.
    if (!instance || !instance->Class())
        Attach(gsClass, context_);
    else if (instance->Class() != gsClass)
        Attach(nullptr, context_);
    instance = GSInstanceOf(GetInstance());
    // The instance is read again after Attach, and success is judged by what is attached now, not
    // by the class that was compiled.
    if (instance && instance->Class()) failed_ = 0;
}

void ScriptableObject::InitStage3() {
    InitScript();
    // The single update with zero elapsed time runs whether or not InitScript failed.
    Update(0.0f);
}

void ScriptableObject::InitScript() {
    // Stage 3 is marked first, so a later custom text recompiles even when this run stops at a
    // failure.
    DelayedInitClient::SetFlags(kStage3Done);
    if (failed_) return;
    if (context_ && context_->GetRouter()) context_->GetRouter()->AddNode(this);
    OnJoinedRouter();
    OnBeforeInit();
    // OnBeforeInit may mark the object failed, which stops it here before Init runs.
    if (failed_) return;
    const SpecRef spec = GetSpec();
    // The asset object is made from the spec's KUID, or from the null KUID when there is no spec.
    // A null asset passes a null reference.
    GSOAsset* asset = GSOAsset::Create(context_, spec ? spec->GetKUID() : KUID::Null());
    GSSlot* reference = asset ? asset->GetInstance() : nullptr;
    if (!CallScript(kInitSignature, {reference})) failed_ = 1;
    // Released whether or not the call ran, because CallScript takes its own reference on each
    // argument.
    GSReleaseReference(reference);
    if (failed_) return;
    OnAfterInit();
    // Properties that were set before the script was live are handed over here, and only after
    // Init succeeded.
    if (propertiesPending_) SetProperties();
}

bool ScriptableObject::SetPendingProperties(const ACSChunkRef& soup) {
    pendingProperties_ = soup;
    // A null or tagless soup is stored but not marked pending, so InitScript skips SetProperties.
    // A soup with three tags, for example, returns true.
    propertiesPending_ = !soup.IsNull() && soup.CountTags() > 0 ? 1 : 0;
    return propertiesPending_ != 0;
}

void ScriptableObject::SetProperties() {
    if (failed_) return;
    GSOSoup* soup = GSOSoup::CreateForSoup(context_, pendingProperties_);
    GSSlot* reference = soup ? soup->GetInstance() : nullptr;
    if (!CallScript(kSetPropertiesSignature, {reference})) failed_ = 1;
    GSReleaseReference(reference);
    // The soup is dropped even when the call failed, so it reaches the script at most once.
    pendingProperties_ = ACSChunkRef();
    propertiesPending_ = 0;
}

bool ScriptableObject::CallScript(const char* signature, std::initializer_list<GSSlot*> objects,
                                  GSSlot* result) {
    GSSlot* me = GetInstance();
    const GSScriptInstance* instance = GSInstanceOf(me);
    GSClass* gsClass = instance ? instance->Class() : nullptr;
    GSClass::FoundFunction found;
    // These checks return before any reference is taken, so a missing class or function leaves the
    // arguments' counts unchanged.
    if (!gsClass || !gsClass->FindFunction(signature, found)) return false;
    // Without a router the runtime runs nothing and would leave the counts handed over.
    if (!context_ || !context_->GetRouter()) return false;
    std::vector<GSSlot> arguments;
    for (GSSlot* object : objects) {
        // Each argument gets an extra reference that the runtime call takes over.
        GSAddReference(object);
        arguments.push_back(GSPointerSlot(object));
    }
    // Receives the result when the caller passes none, so the runtime always has a slot to write
    // to.
    GSSlot ignored{};
    return GSRuntime::CallScriptFunction(context_, gsClass, me, signature,
                                         result ? result : &ignored, arguments);
}
