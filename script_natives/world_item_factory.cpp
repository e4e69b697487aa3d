// The registry of world item factories: a block list, made on first use and freed when the
// last factory leaves.
#include "script_natives/world_item_factory.h"

#include <memory>
#include <mutex>

#include "foundation/containers/block_array.h"

namespace {

using Registry = BlockArray<WorldItemFactory*, 16>;

// Guards both the registry pointer and its contents. Registration, removal and lookup all hold
// this lock.
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}
std::unique_ptr<Registry>& TheRegistry() {
    static std::unique_ptr<Registry> registry;
    return registry;
}

// Returns the first factory found whose type code matches, or null when no registry exists yet.
WorldItemFactory* FindFactory(int32_t typeCode) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    const std::unique_ptr<Registry>& registry = TheRegistry();
    if (!registry) return nullptr;
    auto found = registry->FindIf(
        [typeCode](WorldItemFactory* factory) { return factory->GetTypeCode() == typeCode; });
    return found.IsEnd() ? nullptr : *found;
}

} // namespace

WorldItemFactory::WorldItemFactory(int32_t typeCode, const char* name)
    : typeCode_(typeCode), name_(name) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    std::unique_ptr<Registry>& registry = TheRegistry();
    // Made on the first registration, so that factories built during static initialisation find a
    // registry whatever the order of the files.
    if (!registry) registry = std::make_unique<Registry>();
    registry->PushBack(this);
}

WorldItemFactory::~WorldItemFactory() {
    std::lock_guard<std::mutex> guard(RegistryLock());
    std::unique_ptr<Registry>& registry = TheRegistry();
    if (!registry) return;
    registry->Erase(registry->Find(this));
    // Freed along with the last factory; a factory made later starts a new registry.
    if (registry->IsEmpty()) registry.reset();
}

// The lookup holds the lock, but the factory's own Create runs after the lock is released.
WorldFactoryItem* WorldItemFactory::Create(int32_t typeCode, void* owner, TStream& stream) {
    WorldItemFactory* factory = FindFactory(typeCode);
    return factory ? factory->Create(owner, stream) : nullptr;
}

void WorldItemFactory::Destroy(WorldItemFactory* factory) {
    delete factory;
}
