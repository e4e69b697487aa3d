// Router nodes: their messages, update requests, subscriptions and the base message and
// update behaviour.
#include "script_runtime/gs_node.h"

#include "script_runtime/gs_log.h"
#include "script_runtime/gs_router.h"

// Implements a node's side of its router. The destructor detaches the node. The base message
// handler accepts only a destroy request. An update drains the node's queue into ReceiveMessage.
// RequestMessage fills a frame message with the node's id and the interned type ids. RequestUpdate
// joins the update set once, guarded by `scheduled_`. Subscriptions go to the router, or fail when
// the node is detached.
GSNode::~GSNode() {
    flags_ &= ~kDestroyRequested;
    if (router_) router_->RemoveNode(this);
}

bool GSNode::ReceiveMessage(GSMessage* message) {
    if (!message || message->major != kGSTypeDestroy) return false;
    SetDestroyRequested();
    return true;
}

void GSNode::Update(float timeStep) {
    GSMessage* message = nullptr;
    // A null entry ends the drain, so any messages queued after it stay for the next update.
    while (queue_.Pop(message) && message)
        ReceiveMessage(message);
    // A zero or negative step leaves `scheduled_` set, so RequestUpdate will not schedule the node
    // again.
    if (timeStep > 0.0f) scheduled_ = false;
}

GSMessage* GSNode::RequestMessage(const char* major, const char* minor, int32_t destination,
                                  uint32_t delayMs) {
    if (!router_) {
        GSLog("GSNode::RequestMessage> source is not attached to router");
        return nullptr;
    }
    GSMessage* message = router_->NewFrameMessage();
    if (!message) return nullptr;
    message->minor = router_->GetMajorTypeId(minor);
    message->major = router_->GetMajorTypeId(major);
    message->source = id_;
    message->destination = destination;
    // Delay bits outside kGSMessageTimeMask are dropped before the built flag is added.
    message->timeWord = (delayMs & kGSMessageTimeMask) | kGSMessageBuilt;
    return message;
}

// A detached node whose destruction was requested goes at once.
void GSNode::RequestUpdate() {
    if (!router_ && DestroyRequested()) {
        // Nothing may touch members after this, hence the immediate return.
        delete this;
        return;
    }
    if (scheduled_) return;
    // A detached node still gets the flag, so it is not scheduled again until an Update with a
    // positive step clears it.
    scheduled_ = true;
    if (router_) router_->Schedule(this);
}

bool GSNode::Subscribe(uint16_t major) {
    return router_ && router_->Subscribe(this, major);
}

bool GSNode::Unsubscribe(uint16_t major) {
    return router_ && router_->Unsubscribe(this, major);
}
