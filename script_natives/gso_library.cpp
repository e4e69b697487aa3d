// Library objects: making and destroying them, their initialisation, their properties in
// the libraries list's stream, and the system-menu icon's click.
#include "script_natives/gso_library.h"

#include "foundation/console/log_message.h"
#include "foundation/soup/binary_file.h"
#include "foundation/soup/chunk.h"
#include "foundation/streams/t_stream.h"
#include "script_natives/gso_soup.h"
#include "script_natives/kodrin_script_context.h"
#include "script_natives/native_arguments.h"
#include "script_natives/native_plugin_loader.h"
#include "script_runtime/gs_router.h"
#include "validation/specs/gso_library_spec.h"

namespace {

// The script method that GetProperties calls to fetch the properties soup.
constexpr const char* kGetPropertiesSignature = "$Soup@PropertyObject::GetProperties()";

// The message type that ForwardMessage compares against, built once on first use.
const Kiv::PString& ClickType() {
    static const Kiv::PString type("click");
    return type;
}

} // namespace

GSOLibrary* GSOLibrary::Create(GSOLibrarySpec& spec, KodrinScriptContext* context) {
    // held keeps the spec referenced while the constructor runs; specUse_ then keeps it for the
    // object's lifetime.
    const SpecRef held(&spec);
    return new GSOLibrary(spec, context);
}

GSOLibrary::GSOLibrary(GSOLibrarySpec& spec, KodrinScriptContext* context)
    : ScriptableObject(context), specUse_(&spec), spec_(&spec) {
    const Kiv::PString& plugin = spec.GetNativePluginName();
    // A plug-in is loaded only when the spec names one; with no context, a null ZRI context is
    // passed.
    if (!plugin.IsEmpty())
        plugin_ = LoadNativePlugin(context ? context->ZRIContext() : nullptr, plugin.View());
}

GSOLibrary::~GSOLibrary() {
    // Setting a null KUID with empty strings takes this library's icon off the system menu.
    if (KodrinScriptContext* context = GetScriptContext())
        context->SetSystemMenuIcon(this, KUID::Null(), Kiv::PString(), Kiv::PString());
    ZRIRelease(plugin_);
    plugin_ = nullptr;
    // Drops any properties still waiting to be applied.
    SetPendingProperties(ACSChunkRef());
}

SpecRef GSOLibrary::GetSpec() {
    return SpecRef(spec_);
}

KUID GSOLibrary::GetKUID() {
    return spec_->GetKUID();
}

KUID GSOLibrary::IssuerKUID() const {
    return spec_->GetKUID();
}

void GSOLibrary::EnsureInitialised() {
    if (initialised_) return;
    // The flag is set before the stages run, so a call made again from inside a stage returns at
    // once.
    initialised_ = 1;
    // Each stage runs only if its Done flag is not set yet, so stages that already ran are not
    // repeated.
    if (!(DelayedInitClient::Flags() & kStage1Done)) InitStage1();
    if (!(DelayedInitClient::Flags() & kStage2Done)) InitStage2();
    if (!(DelayedInitClient::Flags() & kStage3Done)) InitStage3();
    if (KodrinScriptContext* context = GetScriptContext()) CancelDelayedInit(*context);
    ApplyPendingProperties();
}

void GSOLibrary::ApplyPendingProperties() {
    // A failed script never gets the properties, and they stay pending.
    if (ArePropertiesPending() && !HasFailed()) SetProperties();
}

ACSChunkRef GSOLibrary::GetProperties() {
    if (HasFailed()) return ACSChunkRef();
    GSSlot result{};
    // The result slot holds a reference. The chunk is taken before the reference is released, so
    // the returned chunk does not depend on it.
    if (CallScript(kGetPropertiesSignature, {}, &result)) {
        auto* reference = static_cast<GSSlot*>(result.p);
        const GSOSoup* soup = NativeObjectAs<GSOSoup>(reference);
        const ACSChunkRef properties = soup ? soup->Chunk() : ACSChunkRef();
        // The reference is released whether or not it held a soup.
        GSReleaseReference(reference);
        if (soup) return properties;
    }
    LogMessage("GSOLibrary::GetProperties> could not retrieve properties for %s",
               spec_->GetKUID().ToTag().c_str());
    return ACSChunkRef();
}

void GSOLibrary::WriteState(TStream& stream) {
    const ACSChunkRef properties = GetProperties();
    // With no properties, or an empty soup, nothing at all is written, not even the leading int.
    if (properties.IsNull() || properties.CountTags() == 0) return;
    if (!ACSChunk::FitsWalkBound(properties)) {
        LogMessage("GSOLibrary::WriteState> the properties of %s are too large to keep",
                   spec_->GetKUID().ToTag().c_str());
        return;
    }
    // A leading int32 0, which ReadState reads and ignores.
    stream.WriteInt32(0);
    TDBBinaryFile::WriteSoup(stream, properties);
}

void GSOLibrary::ReadState(TStream& stream) {
    // A failed library reads nothing from the stream.
    if (HasFailed()) return;
    int32_t ignored = 0;
    stream.ReadInt32(ignored, 0);
    ACSChunkRef properties;
    TDBBinaryFile::ReadSoup(properties, stream);
    SetPendingProperties(properties);
    // Before initialisation the properties only wait; EnsureInitialised applies them later.
    if (initialised_) ApplyPendingProperties();
}

int32_t GSOLibrary::ForwardMessage(const NuMessageData& message) {
    // An iconMessageId_ of 0 means no icon. Only a "click" whose value equals the icon id is
    // handled here.
    if (iconMessageId_ == 0 || message.Type() != ClickType() || message.Value() != iconMessageId_)
        return NuMessageRecipient::ForwardMessage(message);
    GSRouter* router = GetRouter();
    GSMessage* sent = RequestMessage("Interface", "ClickSystemButton", GetId(), 0);
    // The message goes out only when both the router and the message exist, but the answer is 0
    // either way.
    if (router && sent) router->SendMessage(sent);
    return 0;
}
