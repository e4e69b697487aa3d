// The tracked-object registry: free lists per block, and the three teardown passes.
#include "script_runtime/gs_tracked_object.h"

// Registers the object only when a registry is given; with a null one registrySlot_ stays null, so
// GetContext returns null and the destructor removes nothing.
GSTrackedObject::GSTrackedObject(GSTrackedObjectRegistry* registry) {
    if (registry) registry->Add(this);
}

GSTrackedObject::~GSTrackedObject() {
    if (registrySlot_) registrySlot_->block->owner->Remove(this);
}

GSContext* GSTrackedObject::GetContext() const {
    if (!registrySlot_) return nullptr;
    return registrySlot_->block->owner->Owner();
}

GSTrackedObjectRegistry::~GSTrackedObjectRegistry() {
    for (Block* block : blocks_)
        delete block;
}

void GSTrackedObjectRegistry::Add(GSTrackedObject* object) {
    // The current block is used until its free list runs out; then the first listed block with a
    // free slot is taken, and a new block is allocated only when no block has one.
    if (!current_) current_ = FindFreeBlock();
    if (!current_) current_ = AddBlock();
    Block* block = current_;
    Slot* slot = block->freeHead;
    block->freeHead = slot->nextFree;
    // Taking the last free slot clears current_, so the next Add searches the blocks again.
    if (!block->freeHead) current_ = nullptr;
    slot->object = object;
    slot->nextFree = nullptr;
    // A slot counts as in use only while its block pointer is set; ForEachInBlock skips slots
    // whose block is null.
    slot->block = block;
    object->registrySlot_ = slot;
}

void GSTrackedObjectRegistry::Remove(GSTrackedObject* object) {
    Slot* slot = object->registrySlot_;
    if (!slot) return;
    Block* block = slot->block;
    slot->object = nullptr;
    slot->block = nullptr;
    // The freed slot goes to the head of its block's free list, so that block hands it out next;
    // current_ is left as it was.
    slot->nextFree = block->freeHead;
    block->freeHead = slot;
    object->registrySlot_ = nullptr;
}

GSTrackedObjectRegistry::Block* GSTrackedObjectRegistry::FindFreeBlock() const {
    for (Block* block : blocks_)
        if (block->freeHead) return block;
    return nullptr;
}

GSTrackedObjectRegistry::Block* GSTrackedObjectRegistry::AddBlock() {
    Block* block = new Block;
    InitBlock(block);
    blocks_.push_back(block);
    return block;
}

void GSTrackedObjectRegistry::InitBlock(Block* block) {
    block->owner = this;
    for (int i = 0; i < GSTrackedObject::kSlotsPerBlock; ++i) {
        Slot& slot = block->slots[i];
        slot.object = nullptr;
        slot.block = nullptr;
        // Each slot links to the one after it and the last ends the list, so a new block hands out
        // its slots in index order.
        slot.nextFree = i + 1 < GSTrackedObject::kSlotsPerBlock ? &block->slots[i + 1] : nullptr;
    }
    block->freeHead = &block->slots[0];
}

void GSTrackedObjectRegistry::ForEachInBlock(Block* block, Operation operation) {
    for (Slot& slot : block->slots) {
        GSTrackedObject* object = slot.block ? slot.object : nullptr;
        if (!object) continue;
        switch (operation) {
        case kPin:
            object->Pin();
            break;
        case kDropReferences:
            object->DropReferences();
            break;
        case kDiscard:
            object->Discard();
            break;
        }
    }
}

// Each pass covers every block before the next pass starts: all objects are pinned, then all drop
// their references, and only then are they discarded, block by block, with each block deleted
// after its objects.
void GSTrackedObjectRegistry::Teardown() {
    current_ = nullptr;
    for (Block* block : blocks_)
        ForEachInBlock(block, kPin);
    for (Block* block : blocks_)
        ForEachInBlock(block, kDropReferences);
    for (Block* block : blocks_) {
        ForEachInBlock(block, kDiscard);
        delete block;
    }
    blocks_.clear();
    blocks_.shrink_to_fit();
}

// Returns the position of the object's block in blocks_, or -1 when the object has no slot or its
// block is not listed.
int GSTrackedObjectRegistry::BlockIndexOf(const GSTrackedObject* object) const {
    const Slot* slot = object->registrySlot_;
    if (!slot) return -1;
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i] == slot->block) return static_cast<int>(i);
    return -1;
}
