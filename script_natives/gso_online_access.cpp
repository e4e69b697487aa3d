// The online-access objects and their natives, the process-wide list of them and the
// offline message boxes.
#include "script_natives/gso_online_access.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/file.h"
#include "foundation/soup/chunk.h"
#include "link/kav/kav_requests_asset.h"
#include "link/kav/kav_requests_settings.h"
#include "script_natives/gso_online_group.h"
#include "script_natives/gso_soup.h"
#include "script_natives/native_arguments.h"
#include "script_natives/native_registration.h"
#include "script_natives/script_class_slots.h"
#include "script_natives/script_system_setup.h"
#include "script_runtime/gs_context.h"
#include "script_runtime/gs_router.h"
#include "script_runtime/gs_stack.h"

namespace {

const MemberNative<GSOOnlineAccess> kOnlineAccessNatives[] = {
    {"$void@OnlineAccess::Connect()", &GSOOnlineAccess::Connect},
    {"$int@OnlineAccess::GetStatus()", &GSOOnlineAccess::GetStatus},
    {"$void@OnlineAccess::Disconnect()", &GSOOnlineAccess::Disconnect},
    {"$string@OnlineAccess::GetUsername()", &GSOOnlineAccess::GetUsername},
    {"$int@OnlineAccess::GetLocalData(string,Soup)", &GSOOnlineAccess::GetLocalData},
    {"$int@OnlineAccess::SetLocalData(string,Soup)", &GSOOnlineAccess::SetLocalData},
    {"$int@OnlineAccess::GetProfileData(string,Soup)", &GSOOnlineAccess::GetProfileData},
    {"$int@OnlineAccess::SetProfileData(string,Soup)", &GSOOnlineAccess::SetProfileData},
    {"$int@OnlineAccess::PostMessage(string,Soup)", &GSOOnlineAccess::PostMessage},
    {"$int@OnlineAccess::CollectMessage(string,Soup)", &GSOOnlineAccess::CollectMessage},
    {"$OnlineGroup@OnlineAccess::CreateGroup(int)", &GSOOnlineAccess::CreateGroup},
    {"$OnlineGroup@OnlineAccess::OpenGroup(string,int)", &GSOOnlineAccess::OpenGroup},
    {"$int@OnlineAccess::PostOfflineMessage(Soup)", &GSOOnlineAccess::PostOfflineMessage},
    {"$int@OnlineAccess::CollectOfflineMessage(Soup)", &GSOOnlineAccess::CollectOfflineMessage},
};

// The profile natives keep nothing: a read finds nothing, a write is refused.
constexpr int32_t kProfileDataAbsent = GSOOnlineAccess::kNothing;
constexpr int32_t kProfileDataRefused = GSOOnlineAccess::kRefused;

// This list holds every access object that was constructed and attached, newest first because
// Construct inserts at the front. The destructor removes each object. The function-local static is
// built on first use.
std::vector<GSOOnlineAccess*>& Objects() {
    static std::vector<GSOOnlineAccess*> objects;
    return objects;
}

// A null value here means Endpoint() falls back to OnlineAccessClientEndpoint::Get(). UseEndpoint
// replaces it for all objects at once.
OnlineAccessClientEndpoint*& ChosenEndpoint() {
    static OnlineAccessClientEndpoint* endpoint = nullptr;
    return endpoint;
}

// An object whose script instance has no references left is never handed out again by
// GetScriptObjectForKey.
bool Referenced(const GSOOnlineAccess* object) {
    const GSScriptInstance* instance = GSInstanceOf(object->GetInstance());
    return instance && instance->ReferenceCount() > 0;
}

// The box is released first so that its old chunk is not kept once the file is loaded into it.
void LoadBox(ACSChunkRef& box, const char* name) {
    box.Release();
    box.LoadFromFileWithRecovery(Kiv::PString("cache"), Kiv::File::Path(name));
}

} // namespace

// Registering the natives also loads both offline boxes and the endpoint's message cache, so these
// are read once at registration.
void RegisterOnlineAccessNatives(GSMachine& machine) {
    RegisterMemberNatives<GSOOnlineAccess>(machine, "OnlineAccess", kOnlineAccessNatives);
    GSOOnlineAccess::LoadOfflineStores();
}

OnlineAccessClientEndpoint& GSOOnlineAccess::Endpoint() {
    // Every access object and group goes through this accessor, so an endpoint chosen with
    // UseEndpoint affects all of them.
    return ChosenEndpoint() ? *ChosenEndpoint() : OnlineAccessClientEndpoint::Get();
}

void GSOOnlineAccess::UseEndpoint(OnlineAccessClientEndpoint* endpoint) {
    ChosenEndpoint() = endpoint;
}

ACSChunkRef& GSOOnlineAccess::OfflineInbox() {
    // The inbox is shared by all access objects. In this code it is only drained, by
    // CollectOfflineMessage.
    static ACSChunkRef inbox;
    return inbox;
}

ACSChunkRef& GSOOnlineAccess::OfflineOutbox() {
    // The outbox is shared by all access objects. In this code it is only added to, by
    // PostOfflineMessage.
    static ACSChunkRef outbox;
    return outbox;
}

void GSOOnlineAccess::LoadOfflineStores() {
    // The boxes are loaded before the endpoint's message cache.
    LoadBox(OfflineInbox(), "offline-inbox.tbox");
    LoadBox(OfflineOutbox(), "offline-outbox.tbox");
    Endpoint().LoadMessageCache();
}

GSOOnlineAccess::GSOOnlineAccess(const KUID& owner) : OnlineAccessClientBase(owner) {}

GSOOnlineAccess* GSOOnlineAccess::GetScriptObjectForKey(const KUID& owner, GSContext* context) {
    // A match needs the same context and the same userId and contentId; other KUID fields are
    // ignored. Because the list is newest first, the newest referenced match wins. A found object
    // gets a reference before it is returned.
    for (GSOOnlineAccess* object : Objects()) {
        if (object->Context() != context || object->kuid.userId != owner.userId ||
            object->kuid.contentId != owner.contentId || !Referenced(object))
            continue;
        GSAddReference(object->GetInstance());
        return object;
    }
    // Construct may return null, and that null is returned to the caller.
    return Construct(context, owner);
}

GSOOnlineAccess* GSOOnlineAccess::Construct(GSContext* context, const KUID& owner) {
    // Without the class nothing is made, and nothing leaves the endpoint as it goes.
    if (!ScriptClasses().onlineAccess) return nullptr;
    auto* object = new GSOOnlineAccess(owner);
    if (!object->Attach(ScriptClasses().onlineAccess, context)) {
        // Deleting runs the destructor, which leaves the endpoint. The object is not yet in
        // Objects(), so the erase there finds nothing.
        delete object;
        return nullptr;
    }
    if (context->GetRouter()) context->GetRouter()->AddNode(object);
    // The locally-modified state is taken once, at construction. A later change to the asset does
    // not affect this object.
    object->ownerModified_ = KAVAssetRequests::IsAssetLocallyModified(owner);
    // The object enters the shared list only after Attach has succeeded.
    Objects().insert(Objects().begin(), object);
    return object;
}

GSOOnlineAccess::~GSOOnlineAccess() {
    LeaveEndpoint();
    // The queue owns its messages as raw pointers, so any still uncollected are freed here.
    for (OnlineAccessVersionedMessage* message : queue_)
        delete message;
    std::erase(Objects(), this);
}

void GSOOnlineAccess::LeaveEndpoint() {
    // This is also reached from the Disconnect native. It removes only this client; the shared
    // endpoint disconnects only when no clients remain, and the cache is saved each time.
    OnlineAccessClientEndpoint& endpoint = Endpoint();
    endpoint.RemoveClient(this);
    if (!endpoint.HasClients()) endpoint.Disconnect();
    endpoint.SaveMessageCache();
}

void GSOOnlineAccess::Post(const char* minor) {
    GSMessage* message = RequestMessage("OnlineAccess", minor, GetId(), 0);
    // If no message can be had, or there is no router, the notice is dropped.
    if (message && GetRouter()) GetRouter()->PostMessage(message);
}

void GSOOnlineAccess::Update(float timeStep) {
    GSGameObject::Update(timeStep);
    // The send counter drains by the elapsed time and never drops below zero. For example, 0.3
    // with a step of 0.5 becomes 0.
    sendCounter_ = std::max(0.0f, sendCounter_ - timeStep);
    OnlineAccessClientEndpoint& endpoint = Endpoint();
    // Each access object ticks the shared endpoint in its own Update.
    endpoint.Tick();
    if (endpoint.GetStatus() != lastStatus_) {
        lastStatus_ = endpoint.GetStatus();
        Post("StatusChange");
        // After a status change, messages that are already queued raise ReceiveMessage again, so
        // the script hears of them.
        if (!queue_.IsEmpty()) received_ = true;
    }
    // ReceiveMessage is posted at most once per update, however many messages arrived.
    if (!received_) return;
    received_ = false;
    Post("ReceiveMessage");
}

// A plain message is taken as a versioned one of version 0 from an unmodified sender. An
// owner that is modified locally hears only from senders that are modified too.
void GSOOnlineAccess::Receive(const OnlineAccessMessage& message) {
    // The unique_ptr owns the copy until the filter decides, so a dropped message is freed on
    // return.
    auto copy = std::make_unique<OnlineAccessVersionedMessage>();
    copy->name = message.name;
    copy->body = message.body;
    copy->kuid = message.kuid;
    if (const auto* versioned = dynamic_cast<const OnlineAccessVersionedMessage*>(&message)) {
        copy->version = versioned->version;
        copy->flag = versioned->flag;
    }
    if (ownerModified_ && copy->flag == 0) return;
    // Ownership passes to the queue; CollectMessage or the destructor frees the message.
    queue_.PushBack(copy.release());
    received_ = true;
}

void GSOOnlineAccess::Connect(GSStack*) {
    OnlineAccess::Connect(this);
}

void GSOOnlineAccess::GetStatus(GSStack* stack) {
    // This is the status seen at the last Update, so it can lag the endpoint's live status by one
    // update.
    stack->PushInt(lastStatus_);
}

void GSOOnlineAccess::Disconnect(GSStack*) {
    LeaveEndpoint();
}

void GSOOnlineAccess::GetUsername(GSStack* stack) {
    // Every access object answers with the same profile name.
    stack->PushString(KAVSettingsRequests::GetOnlineProfile().View(), Context());
}

// Keys are lower-cased, so "Score" and "score" name one entry. On a false result the callers
// return without pushing anything.
bool GSOOnlineAccess::KeyAndSoup(GSStack* stack, Kiv::PString& key, GSOSoup*& soup) {
    if (!CheckStringArgument(stack, 1, false, key) || !CheckObjectArgument(stack, 2, soup))
        return false;
    key = key.ToLower();
    return true;
}

void GSOOnlineAccess::GetLocalData(GSStack* stack) {
    Kiv::PString key;
    GSOSoup* soup;
    if (!KeyAndSoup(stack, key, soup)) return;
    // A locked soup raises a script error instead of being filled.
    if (soup->Locked()) {
        RaiseScriptError("OnlineAccess.GetLocalData> soup is locked");
        return;
    }
    ACSChunkRef copy;
    copy.CopyFrom(KAVAssetRequests::GetLocalData(kuid, key));
    soup->Share(copy);
    stack->PushInt(kDone);
}

void GSOOnlineAccess::SetLocalData(GSStack* stack) {
    Kiv::PString key;
    GSOSoup* soup;
    if (!KeyAndSoup(stack, key, soup)) return;
    // A chunk that fails FitsWalkBound is refused before anything is stored.
    if (!ACSChunk::FitsWalkBound(soup->Chunk())) {
        stack->PushInt(kRefused);
        return;
    }
    // The data is stored under this object's owner KUID and the lower-cased key.
    KAVAssetRequests::SetLocalData(kuid, key, soup->Chunk());
    stack->PushInt(kDone);
}

void GSOOnlineAccess::GetProfileData(GSStack* stack) {
    stack->PushInt(kProfileDataAbsent);
}

void GSOOnlineAccess::SetProfileData(GSStack* stack) {
    stack->PushInt(kProfileDataRefused);
}

void GSOOnlineAccess::PostMessage(GSStack* stack) {
    // The send limit is checked before the arguments, so an over-limit call is refused even when
    // its arguments are bad. A post is counted whatever the endpoint answers.
    if (OverSendLimit()) {
        stack->PushInt(kRefused);
        return;
    }
    Kiv::PString user;
    GSOSoup* soup;
    if (!CheckStringArgument(stack, 1, false, user) || !CheckObjectArgument(stack, 2, soup)) return;
    if (!ACSChunk::FitsWalkBound(soup->Chunk())) {
        stack->PushInt(kRefused);
        return;
    }
    const int32_t result = Endpoint().PostMessage(kuid, Kiv::String(user.View()), soup->Chunk(),
                                                  ownerModified_ ? 1 : 0);
    CountSend();
    stack->PushInt(result);
}

void GSOOnlineAccess::CollectMessage(GSStack* stack) {
    GSString* sender;
    GSOSoup* soup;
    if (!CheckObjectArgument(stack, 1, sender) || !CheckObjectArgument(stack, 2, soup)) return;
    int32_t result = kNothing;
    // Not being logged in takes precedence: queued messages stay where they are until the endpoint
    // reports kLoggedIn. The queue is pushed at the back and taken from the front, so the oldest
    // message comes first.
    if (Endpoint().GetStatus() != OnlineAccessClientEndpoint::kLoggedIn) {
        result = kNotLoggedIn;
    } else if (!queue_.IsEmpty()) {
        auto first = queue_.Begin();
        // The unique_ptr takes ownership before the erase, so the message is freed after its name
        // and body have been handed out.
        std::unique_ptr<OnlineAccessVersionedMessage> message(*first);
        queue_.Erase(first);
        sender->SetText(message->name.View());
        soup->Share(message->body);
        result = kDone;
    }
    // The sender text is cleared for both kNothing and kNotLoggedIn.
    if (result != kDone) sender->SetText("");
    stack->PushInt(result);
}

void GSOOnlineAccess::CreateGroup(GSStack* stack) {
    // An empty name asks the service to create a group. Argument 1 goes through unchecked as the
    // parameter. A null group is pushed when Construct fails.
    GSOOnlineGroup* group =
        GSOOnlineGroup::Construct(this, Kiv::PString(), ArgumentValue(stack, 1).i);
    stack->PushObjectNoRef(group, ScriptClasses().onlineGroup);
}

void GSOOnlineAccess::OpenGroup(GSStack* stack) {
    Kiv::PString name;
    if (!CheckStringArgument(stack, 1, false, name)) return;
    GSOOnlineGroup* group = GSOOnlineGroup::Construct(this, name, ArgumentValue(stack, 2).i);
    stack->PushObjectNoRef(group, ScriptClasses().onlineGroup);
}

void GSOOnlineAccess::PostOfflineMessage(GSStack* stack) {
    GSOSoup* soup;
    if (!CheckObjectArgument(stack, 1, soup)) return;
    ACSChunkRef copy;
    // If the soup cannot be copied, the post is refused and the outbox is left as it was.
    if (!copy.CopyFrom(soup->Chunk())) {
        stack->PushInt(kRefused);
        return;
    }
    ACSChunkRef& outbox = OfflineOutbox();
    // The outbox is made a container first, so the first post into an empty outbox can be stored.
    // A unique tag keeps each post from overwriting an earlier one.
    outbox.EnsureContainer();
    outbox.SetNamedSoup(outbox.GetUniqueTagName(), copy);
    stack->PushInt(kDone);
}

void GSOOnlineAccess::CollectOfflineMessage(GSStack* stack) {
    GSOSoup* soup;
    if (!CheckObjectArgument(stack, 1, soup)) return;
    ACSChunkRef& inbox = OfflineInbox();
    // A null or empty inbox answers kNothing and leaves the soup untouched.
    if (inbox.IsNull() || inbox.CountTags() == 0) {
        stack->PushInt(kNothing);
        return;
    }
    // The entry at index 0 is taken and then removed, so repeated calls drain the inbox one
    // message per call.
    const Kiv::PString tag = inbox.GetIndexedTagName(0);
    soup->Share(inbox.GetNamedSoup(tag));
    inbox.RemoveNamedTag(tag);
    stack->PushInt(kDone);
}
