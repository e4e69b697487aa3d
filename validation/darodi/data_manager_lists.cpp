// The data manager's keyed lists, attachment listeners and mesh objects. A container or tag
// that goes is removed from every list that names it, so no list holds a deleted object.
#include <algorithm>

#include "engine/pstring.h"
#include "engine/resource_system.h"
#include "validation/darodi/container.h"
#include "validation/darodi/data_manager.h"
#include "validation/darodi/keywords.h"
#include "validation/darodi/mesh_object.h"

namespace DAROdi {

namespace {

// Removes every occurrence, not only the first, because the Register methods for the keyed lists
// accept duplicates.
template <typename Item> void EraseAll(std::vector<Item*>& list, const Item* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

void DataManager::RegisterListItemB(const Kiv::PString& listName, Tag* item) {
    // operator[] creates the named list on first use; the same tag may be added twice.
    listB_[listName].push_back(item);
    OnListChanged();
}

void DataManager::RegisterListItemA(const Kiv::PString& listName, Container* item) {
    listA_[listName].push_back(item);
    OnListChanged();
}

const std::vector<Container*>& DataManager::ListItemsA(const Kiv::PString& listName) const {
    // A static empty list lets an unknown name return a reference without inserting into listA_,
    // which this const method cannot change.
    static const std::vector<Container*> kNone;
    auto found = listA_.find(listName);
    return found == listA_.end() ? kNone : found->second;
}

void DataManager::RegisterAttachmentTag(Tag* tag) {
    // Attachment tags are kept once each, but the listener fires even when the tag was already
    // there; unique attachment tags are not checked for duplicates.
    if (std::find(attachmentTags_.begin(), attachmentTags_.end(), tag) == attachmentTags_.end())
        attachmentTags_.push_back(tag);
    OnAttachmentsChanged();
}

void DataManager::RegisterUniqueAttachmentTag(Tag* tag) {
    uniqueAttachmentTags_.push_back(tag);
    OnUniqueAttachmentsChanged();
}

bool DataManager::IsFileListed(const Kiv::PString& fileName, const Kiv::PString& key) const {
    for (const Container* item : ListItemsA(key)) {
        if (item->name == fileName) return true;
    }
    // Every kept mesh is searched whatever the key, so a name found only as a mesh attachment
    // counts as listed under any key.
    for (const auto& [owner, mesh] : meshes_) {
        for (const Kiv::PString& attachment : mesh->GetAttachmentNames()) {
            if (attachment == fileName) return true;
        }
    }
    return false;
}

void DataManager::RemoveContainerItems() {
    // The whole entry goes, so ListItemsA then returns the empty list; no listener is called.
    listA_.erase(Words().attachedTrack);
}

void DataManager::RemoveQueueItems() {
    listA_.erase(Words().queues);
}

void DataManager::RemoveMeshTableItems() {
    listA_.erase(Words().meshTable);
}

void DataManager::ForgetContainer(const Container* container) {
    // Only keyed list A is touched; a mesh kept for the container goes through
    // RemoveContainerMesh.
    for (auto& [listName, items] : listA_)
        EraseAll(items, container);
}

void DataManager::ForgetTag(const Tag* tag) {
    for (auto& [listName, items] : listB_)
        EraseAll(items, tag);
    EraseAll(attachmentTags_, tag);
    EraseAll(uniqueAttachmentTags_, tag);
}

void DataManager::AddContainerMesh(const Container* container, std::unique_ptr<MeshObject> mesh) {
    // The new mesh becomes current; assigning into the map destroys any mesh kept before for the
    // same container.
    currentMesh_ = mesh.get();
    meshes_[container] = std::move(mesh);
}

MeshObject* DataManager::FindContainerMesh(const Container* container) const {
    auto found = meshes_.find(container);
    return found == meshes_.end() ? nullptr : found->second.get();
}

void DataManager::RemoveContainerMesh(const Container* container) {
    auto found = meshes_.find(container);
    if (found == meshes_.end()) return;
    // Cleared before the erase, since the erase destroys the mesh that currentMesh_ would still
    // point at.
    if (currentMesh_ == found->second.get()) currentMesh_ = nullptr;
    meshes_.erase(found);
    OnAttachmentsChanged();
    OnUniqueAttachmentsChanged();
}

void DataManager::PurgeLoaded() {
    // The meshes are destroyed first, so the resources they held are unused by the time the cache
    // is dumped and the names are collected.
    meshes_.clear();
    currentMesh_ = nullptr;
    DumpUnusedResources();
    Kiv::PStringCache::CollectGarbage();
}

void DataManager::DumpUnusedResources() {
    // Without a current resource system nothing is dumped.
    if (Kiv::ResourceSystem* resources = Kiv::ResourceSystem::Current())
        resources->DumpUnusedResourcesFromCache();
}

} // namespace DAROdi
