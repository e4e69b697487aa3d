// The natives of the script class "GameObject": messages (send, post, clear), handlers and
// sniffing, sleep, the node's id and name, and script-raised exceptions. Misuse is reported
// (a thread exception or a log line) and the call then ends without effect.
#include <string>

#include "script_runtime/gs_class.h"
#include "script_runtime/gs_game_object.h"
#include "script_runtime/gs_interpreter_state.h"
#include "script_runtime/gs_log.h"
#include "script_runtime/gs_native_arguments.h"
#include "script_runtime/gs_router.h"
#include "script_runtime/gs_thread.h"

namespace {

// Text of a string argument, or null when the slot's reference is null or GSStringOf finds no
// string behind it.
const char* TextOf(const GSSlot& argument) {
    const GSString* string = GSStringOf(static_cast<GSSlot*>(argument.p));
    return string ? string->Text().c_str() : nullptr;
}

// Without a current thread the exception is dropped. continueRunning is passed through: false for
// the misuse checks of the natives below, true only for a script's own Exception call.
void RaiseException(const char* text, bool continueRunning) {
    if (g_gsCurrentThread) g_gsCurrentThread->Exception(text, continueRunning);
}

// The target of AddHandler and Sniff, or null after the log line naming what is wrong.
GSGameObject* TargetOf(const GSSlot* arguments, const char* native) {
    auto* reference = static_cast<GSSlot*>(arguments[1].p);
    GSGameObject* target = GSGameObject::FromReference(reference);
    if (!reference) {
        GSLog("target object is null for GameObject::%s()", native);
    } else if (!target) {
        GSLog("target object is wrong type for GameObject::%s()", native);
    } else if (!TextOf(arguments[2])) {
        GSLog("major type is null for GameObject::%s()", native);
        return nullptr;
    }
    return target;
}

// The handler method "$void@<class>::<name>(Message)" of me's class, its own or inherited.
bool FindHandlerMethod(const GSClass* gsClass, const char* name, GSClass::FoundFunction& found) {
    // For class Door and name OnOpen this gives "$void@Door::OnOpen(Message)". A null class leaves
    // the class part empty, skips both lookups, and ends in the log line.
    const std::string signature =
        std::string("$void@") + (gsClass ? gsClass->Name() : "") + "::" + name + "(Message)";
    if (gsClass && gsClass->FindFunction(signature, found)) return true;
    const GSFunction* inherited = nullptr;
    int32_t offset = 0;
    // An inherited match is looked up again by the inherited function's own name, so found carries
    // the slot and ancestor offset that AddMethodHandler is given.
    if (gsClass && gsClass->FindInherited(signature, inherited, offset) &&
        gsClass->FindFunction(inherited->name, found))
        return true;
    GSLog("Could not find handler %s for native GameObject::AddHandler()", signature.c_str());
    return false;
}

// Pairs a script-visible native signature with the member that implements it.
struct NativeRow {
    const char* signature;
    GSGameObject::Native member;
};

// FindNative compares whole strings, so a signature must match exactly, including its return type,
// class and parameter list.
constexpr NativeRow kNatives[] = {
    {"$void@GameObject::SendMessage(GameObject,string,string)", &GSGameObject::SendMessageNative},
    {"$void@GameObject::PostMessage(GameObject,string,string,float)",
     &GSGameObject::PostMessageNative},
    {"$void@GameObject::ClearMessages(string,string)", &GSGameObject::ClearMessagesNative},
    {"$void@GameObject::AddHandler(GameObject,string,string,string)",
     &GSGameObject::AddHandlerNative},
    {"$void@GameObject::Sniff(GameObject,string,string,bool)", &GSGameObject::SniffNative},
    {"$void@GameObject::Sleep(float)", &GSGameObject::SleepNative},
    {"$int@GameObject::GetId()", &GSGameObject::GetIdNative},
    {"$string@GameObject::GetName()", &GSGameObject::GetNameNative},
    {"$void@GameObject::Exception(string)", &GSGameObject::ExceptionNative},
};

} // namespace

GSGameObject::Native GSGameObject::FindNative(std::string_view signature) {
    // A linear scan in which the first exact match wins; an unknown signature yields null.
    for (const NativeRow& row : kNatives)
        if (signature == row.signature) return row.member;
    return nullptr;
}

void GSGameObject::SendMessageNative(GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    if (!arguments) return;
    // A static thread may not send. The exception stops the thread (continueRunning false), and
    // nothing is sent.
    if (g_gsCurrentThread && g_gsCurrentThread->IsStatic()) {
        RaiseException("Static Thread cannot call SendMessage", false);
        return;
    }
    const char* major = TextOf(arguments[2]);
    const char* minor = TextOf(arguments[3]);
    if (!major || !minor) {
        RaiseException("GameObject::SendMessage() illegal major or minor string", false);
        return;
    }
    // A null destination, or a reference FromReference does not accept, is addressed as id 0. The
    // final 0 stands where PostMessage passes its delay.
    const GSGameObject* destination = FromReference(static_cast<GSSlot*>(arguments[1].p));
    GSMessage* message = RequestMessage(major, minor, destination ? destination->GetId() : 0, 0);
    // If RequestMessage gives no message, or there is no router, the call ends without effect.
    if (message && GetRouter()) GetRouter()->SendMessage(message);
}

// Unlike SendMessage, this native does not reject a static thread.
void GSGameObject::PostMessageNative(GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    if (!arguments) return;
    const char* major = TextOf(arguments[2]);
    const char* minor = TextOf(arguments[3]);
    if (!major || !minor) {
        RaiseException("GameObject::PostMessage() illegal major or minor string", false);
        return;
    }
    const GSGameObject* destination = FromReference(static_cast<GSSlot*>(arguments[1].p));
    // arguments[4] is the script's float delay, converted by GSDelayMilliseconds before it reaches
    // RequestMessage.
    GSMessage* message = RequestMessage(major, minor, destination ? destination->GetId() : 0,
                                        GSDelayMilliseconds(arguments[4].f));
    if (message && GetRouter()) GetRouter()->PostMessage(message);
}

void GSGameObject::ClearMessagesNative(GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    // The names are not checked here. Null texts reach ClearMessages as they are, with this object
    // as its first argument.
    if (arguments && GetRouter())
        GetRouter()->ClearMessages(this, TextOf(arguments[1]), TextOf(arguments[2]));
}

void GSGameObject::AddHandlerNative(GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    GSRouter* router = GetRouter();
    if (!arguments || !router) return;
    GSGameObject* target = TargetOf(arguments, "AddHandler");
    if (!target) return;
    const uint16_t major = router->GetMajorTypeId(TextOf(arguments[2]));
    const uint16_t minor = router->GetMajorTypeId(TextOf(arguments[3]));
    const char* name = TextOf(arguments[4]);
    // A null or empty handler name removes the handlers this object registered on the target for
    // that pair, instead of adding one.
    if (!name || !*name) return target->RemoveMethodHandlers(GetId(), major, minor);
    // The handler is searched for in the class of this object's script instance. Without an
    // instance the class is null and FindHandlerMethod only logs.
    const GSScriptInstance* instance = GSInstanceOf(GetInstance());
    GSClass::FoundFunction found{};
    if (!FindHandlerMethod(instance ? instance->Class() : nullptr, name, found)) return;
    // The handler is registered under this object's id, which is the same id an empty-name
    // AddHandler removes by.
    target->AddMethodHandler(GetId(), found.ancestorOffset, found.slot, major, minor);
}

void GSGameObject::SniffNative(GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    GSRouter* router = GetRouter();
    if (!arguments || !router) return;
    GSGameObject* target = TargetOf(arguments, "Sniff");
    if (!target) return;
    const uint16_t major = router->GetMajorTypeId(TextOf(arguments[2]));
    const uint16_t minor = router->GetMajorTypeId(TextOf(arguments[3]));
    // arguments[4] is the script bool: any nonzero value adds a sniff for this object's id on the
    // target, and zero removes this object's sniffs for the pair.
    if (arguments[4].i != 0) return target->AddSniff(GetId(), major, minor);
    target->RemoveSniffs(GetId(), major, minor);
}

void GSGameObject::SleepNative(GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    GSThread* thread = g_gsCurrentThread;
    // The negated comparison also rejects NaN. A duration of 1e-6 or less, a static thread, or no
    // current thread leaves the thread as it is.
    if (!arguments || !thread || thread->IsStatic() || !(arguments[1].f > 1e-6f)) return;
    // GSThread::Execute then counts the sleep down by each time step. Sleep(0.5) with steps of 0.2
    // leaves 0.3, then 0.1; on the third Execute it reaches -0.1, is reset to 0, and the thread
    // runs.
    thread->SetState(GSThread::kWaiting);
    thread->SetSleepTime(arguments[1].f);
}

void GSGameObject::GetIdNative(GSStack* stack) {
    if (stack) stack->PushInt(GetId());
}

void GSGameObject::GetNameNative(GSStack* stack) {
    // The name is pushed with this object's Context().
    if (stack) stack->PushString(GetName().View(), Context());
}

void GSGameObject::ExceptionNative(GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    if (!arguments) return;
    const char* text = TextOf(arguments[1]);
    // A null text becomes an empty message, and unlike the misuse checks above, the thread is
    // asked to keep running after the report.
    RaiseException(text ? text : "", true);
}
