// The router's registry: construction and shut-down, nodes and their names, message type
// ids, and the per-major subscription trees.
#include "script_runtime/gs_router.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "foundation/utils/raw_memory.h"
#include "script_runtime/gs_log.h"
#include "script_runtime/gs_node.h"

namespace {

constexpr uint32_t kRouterNameBuckets = 97;
constexpr uint32_t kSubscriptionThreshold = 256;
constexpr uint32_t kSubscriptionsPerChunk = 128;
constexpr uint32_t kMessagePoolThreshold = 1024;
constexpr uint32_t kMessagesPerChunk = 256;

// Node ids are never reused in a process; 0 is never one.
int32_t g_nextNodeId = 1;

uint32_t SteadyMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

char* CopyText(const char* text) {
    const size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(Utils::AllocRaw(length));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

} // namespace

int32_t GSRouter::Subscription::Compare(const Utils::GSIAVLNode& other) const {
    const auto mine = reinterpret_cast<uintptr_t>(node);
    const auto theirs = reinterpret_cast<uintptr_t>(static_cast<const Subscription&>(other).node);
    return mine < theirs ? -1 : mine > theirs ? 1 : 0;
}

// An empty clock falls back to SteadyMilliseconds, so clock_ is always callable by Pump and by
// this constructor.
GSRouter::GSRouter(GSRouterClock clock)
    : clock_(clock ? std::move(clock) : GSRouterClock(SteadyMilliseconds)) {
    nodeNames_.Init(kRouterNameBuckets);
    typeNames_.Init(kRouterNameBuckets);
    nodesById_.Init();
    trees_.Init();
    // Trees from FindOrMakeTree and Subscription records share this pool, so each block must fit
    // the larger of the two.
    subscriptionPool_.Init(
        kSubscriptionThreshold,
        static_cast<uint32_t>(std::max(sizeof(Subscription), sizeof(Utils::GSIAVLTree))),
        kSubscriptionsPerChunk);
    // Two frames let messages posted during a pump's delivery be built in the other frame while
    // the delivered frame is released.
    frames_[0].Init(kFrameChunkSize);
    frames_[1].Init(kFrameChunkSize);
    messagePool_.Init(kMessagePoolThreshold, sizeof(GSMessage), kMessagesPerChunk);
    // Seeding lastPump_ here makes the first Pump's time step measure from construction.
    lastPump_ = clock_();
    currentTime_ = lastPump_ & kGSMessageTimeMask;
}

GSRouter::~GSRouter() {
    // Done detaches every node first; the message pool's memory is then freed as a whole.
    Done();
    updateSet_.clear();
    messagePool_.FreeAll();
}

// Always returns true. ResetTypes runs first so no subscription tree still points at a node while
// the nodes are detached.
bool GSRouter::Done() {
    if (nodes_.Count() > 0)
        GSLog("GSRouter::Done(), %d outstanding node(s)", static_cast<int>(nodes_.Count()));
    ResetTypes();
    DetachAllNodes();
    // Marking every block free also drops the pooled copies held by delayed_, which is emptied
    // right after.
    messagePool_.MarkAllFree();
    delayed_.Clear();
    stackDumpMajor_ = stackDumpMinor_ = 0;
    return true;
}

void GSRouter::EmptyTrees() {
    // Trees and records live only in pool blocks, so releasing the chunks drops them all without
    // destroying them one by one; the first chunk is kept for reuse.
    subscriptionPool_.FreeAllButFirstChunk();
    trees_.Clear();
}

void GSRouter::ResetTypes() {
    // Subscriptions are keyed by major ids that will be handed out again from
    // kGSTypeFirstSubscribed, so they cannot survive a reset.
    EmptyTrees();
    typeNames_.Clear();
    namesById_.clear();
    lastTypeId_ = kGSTypeFirstSubscribed;
}

// Nodes leave the update set too: a detached node may be deleted, and the set must not
// keep its address.
void GSRouter::DetachAllNodes() {
    // Subscription records hold node pointers, so the trees go before the nodes lose their router.
    EmptyTrees();
    for (auto* at = nodes_.Begin(); at != nodes_.End(); at = at->Next()) {
        auto* node = static_cast<GSNode*>(at);
        // Each name copy is also a key in nodeNames_, which is cleared right after this loop.
        Utils::FreeRaw(node->name_);
        node->name_ = nullptr;
    }
    nodeNames_.Clear();
    nodesById_.Clear();
    Utils::IDoubleLinkListNode* position = nodes_.Begin();
    while (auto* node = static_cast<GSNode*>(nodes_.PopNode(position))) {
        // Id -1 with a null router is the detached state that AddNode requires.
        node->id_ = -1;
        node->router_ = nullptr;
        updateSet_.erase(node);
        updating_.erase(node);
        // Nodes without a destroy request stay alive for their owner.
        if (node->DestroyRequested()) delete node;
    }
}

bool GSRouter::AddNode(GSNode* node) {
    // An attached node, or one still holding a router, is refused.
    if (!node || node->id_ != -1 || node->router_) return false;
    // The id is taken before any step can fail, so a failed add still uses it up.
    const int32_t id = g_nextNodeId++;
    const Kiv::PString name = node->GetName();
    char* copy = name.IsEmpty() ? nullptr : CopyText(name.c_str());
    // A name already registered keeps its first owner; this node is then added without a name
    // (name_ null), so lookups by that name find the earlier node.
    if (copy && !nodeNames_.Insert(copy, id)) {
        Utils::FreeRaw(copy);
        copy = nullptr;
    }
    if (!nodesById_.Insert(static_cast<uint32_t>(id), node)) {
        // The name entry is undone so no name maps to an id the router does not hold.
        if (copy) nodeNames_.Erase(copy);
        Utils::FreeRaw(copy);
        return false;
    }
    node->name_ = copy;
    nodes_.PushBack(node);
    node->id_ = id;
    node->router_ = this;
    // A node scheduled before it was attached joins the update set now.
    if (node->scheduled_) updateSet_.insert(node);
    return true;
}

bool GSRouter::RemoveNode(GSNode* node) {
    if (!node || node->id_ == -1 || node->router_ != this) return false;
    Utils::UIntHashTable::Iterator it;
    // Every tree is searched, and any record is removed whatever its count.
    for (bool more = trees_.Begin(it); more && it.Current(); more = it.Next())
        RemoveSubscription(static_cast<Utils::GSIAVLTree*>(it.Current()->value), node);
    ForgetNodeName(node);
    if (!nodesById_.Find(static_cast<uint32_t>(node->id_), it)) return false;
    nodesById_.EraseAt(nullptr, it);
    Utils::IDoubleLinkListNode* position = node;
    nodes_.PopNode(position);
    node->id_ = -1;
    node->router_ = nullptr;
    // Erasing from updating_ as well keeps a pump in progress from updating a node that has left.
    updateSet_.erase(node);
    updating_.erase(node);
    return true;
}

void GSRouter::ForgetNodeName(GSNode* node) {
    if (!node->name_) return;
    Utils::StringMap::Iterator it;
    // The entry is erased only when it maps to this node's id, so an entry held by another node
    // under the same text stays.
    if (nodeNames_.Find(node->name_, it) && it.Current()->value == node->id_)
        nodeNames_.Erase(node->name_);
    Utils::FreeRaw(node->name_);
    node->name_ = nullptr;
}

GSNode* GSRouter::GetNode(int32_t id) {
    Utils::UIntHashTable::Iterator it;
    // Ids 0 and below are never node ids (0 is the broadcast destination, -1 the detached mark).
    if (id <= 0 || !nodesById_.Find(static_cast<uint32_t>(id), it)) return nullptr;
    return static_cast<GSNode*>(it.Current()->value);
}

GSNode* GSRouter::GetNodeByName(const char* name) {
    Utils::StringMap::Iterator it;
    if (!name || !nodeNames_.Find(name, it)) return nullptr;
    // The name resolves to an id and then through GetNode, so a stale id yields null.
    return GetNode(it.Current()->value);
}

// Ids stop at 65,535: a wrapped counter would hand out the reserved ids below 100.
uint16_t GSRouter::GetMajorTypeId(const char* name) {
    // Null and empty names map to kGSTypeAny without registering anything.
    if (!name || !*name) return kGSTypeAny;
    Utils::StringMap::Iterator it;
    if (typeNames_.Find(name, it)) return static_cast<uint16_t>(it.Current()->value);
    if (lastTypeId_ == UINT16_MAX) return 0;
    const uint16_t id = static_cast<uint16_t>(lastTypeId_ + 1);
    // The map node's text is the key stored in typeNames_; std::map nodes keep their address
    // across inserts, so the key stays valid until ResetTypes. Example: the first new name gets
    // kGSTypeFirstSubscribed + 1.
    const auto [entry, added] = namesById_.emplace(id, Kiv::String(name));
    if (!added || !typeNames_.Insert(entry->second.c_str(), id)) {
        if (added) namesById_.erase(entry);
        return 0;
    }
    lastTypeId_ = id;
    return id;
}

Kiv::String GSRouter::GetTypeName(uint16_t id) const {
    const auto found = namesById_.find(id);
    // An unknown id yields an empty string.
    return found == namesById_.end() ? Kiv::String() : found->second;
}

Utils::GSIAVLTree* GSRouter::FindTree(uint16_t major) {
    Utils::UIntHashTable::Iterator it;
    return trees_.Find(major, it) ? static_cast<Utils::GSIAVLTree*>(it.Current()->value) : nullptr;
}

Utils::GSIAVLTree* GSRouter::FindOrMakeTree(uint16_t major) {
    if (Utils::GSIAVLTree* tree = FindTree(major)) return tree;
    void* block = subscriptionPool_.Alloc();
    if (!block) return nullptr;
    // The tree is built in place in a pool block; when the major cannot be registered it is
    // destroyed and the block returned.
    auto* tree = new (block) Utils::GSIAVLTree();
    if (trees_.Insert(major, tree)) return tree;
    tree->~GSIAVLTree();
    subscriptionPool_.Free(block);
    return nullptr;
}

GSRouter::Subscription* GSRouter::FindSubscription(Utils::GSIAVLTree* tree, GSNode* node) {
    if (!tree) return nullptr;
    // Compare reads only the node pointer, so a query with count 0 finds the stored record.
    const Subscription query(node, 0);
    return static_cast<Subscription*>(tree->Find(query));
}

void GSRouter::RemoveSubscription(Utils::GSIAVLTree* tree, GSNode* node) {
    const Subscription query(node, 0);
    auto* removed = static_cast<Subscription*>(tree->Remove(query));
    // A node with no record here is ignored; the tree itself stays, even when empty.
    if (!removed) return;
    removed->~Subscription();
    subscriptionPool_.Free(removed);
}

bool GSRouter::Subscribe(GSNode* node, uint16_t major) {
    if (!node || node->id_ == -1 || node->router_ != this) return false;
    Utils::GSIAVLTree* tree = FindOrMakeTree(major);
    if (!tree) return false;
    // Subscribing again only counts up: two Subscribe calls and one Unsubscribe leave count 1, and
    // the node still receives the major.
    if (Subscription* existing = FindSubscription(tree, node)) {
        ++existing->count;
        return true;
    }
    void* block = subscriptionPool_.Alloc();
    if (!block) return false;
    auto* subscription = new (block) Subscription(node, 1);
    if (tree->Insert(subscription)) return true;
    subscription->~Subscription();
    subscriptionPool_.Free(block);
    return false;
}

bool GSRouter::Unsubscribe(GSNode* node, uint16_t major) {
    if (!node || node->id_ == -1 || node->router_ != this) return false;
    Utils::GSIAVLTree* tree = FindTree(major);
    Subscription* subscription = FindSubscription(tree, node);
    if (!subscription) return false;
    // The record goes only when the count falls to 0.
    if (--subscription->count < 1) RemoveSubscription(tree, node);
    return true;
}

int32_t GSRouter::SubscriptionCount(GSNode* node, uint16_t major) {
    // A null or detached node, or an unknown major, gives 0.
    const Subscription* subscription = FindSubscription(FindTree(major), node);
    return subscription ? subscription->count : 0;
}
