// A Container's own operations: filing tags, pending tags, children, rules, extensions, and
// its clean removal from the handler and the data manager.
#include "validation/darodi/container.h"

#include <algorithm>
#include <atomic>

#include "validation/darodi/data_manager.h"
#include "validation/darodi/error_handler.h"
#include "validation/darodi/keywords.h"

namespace DAROdi {

namespace {

// Counts each Container constructed in this process; the destructor leaves it unchanged, so it
// only grows, and being atomic it also counts constructions made on other threads.
std::atomic<int64_t> g_constructed{0};

bool IsIdentityName(const Kiv::PString& name) {
    return name.EqualsIgnoreCase(Words().kuid) || name.EqualsIgnoreCase(Words().username);
}

} // namespace

Container::Container() {
    g_constructed.fetch_add(1);
}

// The tags and children go after this body, each cleaning up after itself.
Container::~Container() {
    // Either the error handler or the data manager may already be gone when a Container is
    // deleted, so each is looked up and checked for null. With no data manager only the handler
    // entry is removed.
    if (ErrorHandler* handler = ErrorHandler::Instance()) handler->RemoveContainerEntry(this);
    DataManager* manager = DataManager::Existing();
    if (!manager) return;
    manager->RemoveContainerMesh(this);
    manager->RemoveContainerItems();
    manager->RemoveQueueItems();
    manager->RemoveMeshTableItems();
    manager->ForgetContainer(this);
    manager->DumpUnusedResources();
}

void Container::AddTag(std::unique_ptr<Tag> tag) {
    if (!tag) return;
    // Identity tags are kept apart from the value tags so that MoveIdentityTagsToFront can later
    // put them ahead of every value tag.
    if (IsIdentityName(tag->name))
        identityTags_.push_back(std::move(tag));
    else
        tags_.push_back(std::move(tag));
}

void Container::RemovePendingTag(const Kiv::PString& tagName) {
    auto found =
        std::find_if(pendingTags_.begin(), pendingTags_.end(),
                     [&](const std::unique_ptr<Tag>& tag) { return tag->name == tagName; });
    // Only the first match is erased, so a second pending tag of the same name stays pending.
    if (found != pendingTags_.end()) pendingTags_.erase(found);
}

std::unique_ptr<Tag> Container::CreateTag(int32_t tagIndex, Container* tagParent,
                                          const Kiv::PString& tagName) {
    auto tag = std::make_unique<Tag>();
    tag->index = tagIndex;
    tag->parent = tagParent;
    tag->name = tagName;
    return tag;
}

void Container::SetExtensions(const ACSChunkRef& soup) {
    extensions_.CopyFrom(soup);
}

void Container::AddPendingTag(std::unique_ptr<Tag> tag) {
    if (tag) pendingTags_.push_back(std::move(tag));
}

void Container::MoveIdentityTagsToFront() {
    // Moving the range to begin() keeps the identity tags in filing order. The moved-from pointers
    // left in identityTags_ are null, so the list is cleared.
    tags_.insert(tags_.begin(), std::make_move_iterator(identityTags_.begin()),
                 std::make_move_iterator(identityTags_.end()));
    identityTags_.clear();
}

void Container::AddChild(std::unique_ptr<Container> child) {
    if (child) children_.push_back(std::move(child));
}

void Container::AddContainerRule(ContainerRule rule, const ACSChunkRef& arguments) {
    // rules_ and ruleArguments_ grow together, so the rule at index i always runs with the
    // arguments at index i.
    rules_.push_back(rule);
    ruleArguments_.push_back(arguments);
}

int64_t Container::ConstructedCount() {
    return g_constructed.load();
}

} // namespace DAROdi
