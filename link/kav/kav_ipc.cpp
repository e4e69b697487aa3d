// Attach, Detach, ClaimHolder and IPCIdle follow the daemon's block protocol step by step;
// the mutex guards only initialising, claiming and clearing, as the daemon expects. Ids of
// 0 and below are never taken for live processes (kill would signal a whole group).
#include "link/kav/kav_ipc.h"

#include "engine/file.h"
#include "engine/thread.h"
#include "foundation/console/log_message.h"
#include "foundation/ipc/ipc_names.h"

namespace {

// A port read from the block outside 1 to 65535 is reported as 0 by GetDaemonPort.
constexpr int32_t kLowestPort = 1;
constexpr int32_t kHighestPort = 65535;

bool IsAlive(int32_t pid) {
    return Kiv::Thread::IsProcessAlive(pid);
}

} // namespace

// The instance is created on first use and never deleted, so no destructor runs for it at exit.
KAVIpc& KAVIpc::Process() {
    static auto* ipc = new KAVIpc;
    return *ipc;
}

// Returns true at once when already attached. It fails when the discovery names cannot be built,
// when the database folder does not exist, or when the shared objects cannot be opened.
bool KAVIpc::Attach(const Kiv::File::Path& databasePath) {
    if (IsAttached()) return true;
    KAVDiscoveryNames names;
    if (!BuildDiscoveryNames(databasePath.View(), names)) return false;
    if (!Kiv::File::Exists(names.databaseFolder.c_str())) return false;
    ownId_ = Kiv::Thread::GetProcessId();
    const KAVDiscoveryObjects::Join join = objects_.Open(names);
    if (join == KAVDiscoveryObjects::Join::kFailed) return false;
    // When the shared objects are newly made, this process initialises the block and becomes the
    // holder.
    if (join == KAVDiscoveryObjects::Join::kNew) {
        InitBlock();
        Unlock();
    } else {
        // A block that carries the refuse flag makes this process detach again and fail the
        // attach.
        if (Block().Get(KAVIpcBlock::kRefuseFlag) != 0) {
            Detach();
            return false;
        }
        JoinExistingBlock();
    }
    // When this process is not the holder, the first call can only claim the holder role and then
    // returns. The second call, now as holder, clears the ids of dead processes.
    IPCIdle();
    IPCIdle();
    return true;
}

void KAVIpc::JoinExistingBlock() {
    KAVIpcBlock block = Block();
    // A block whose version and holder id are both 0 is treated as never initialised, and this
    // process takes it over as holder.
    if (block.Get(KAVIpcBlock::kBlockVersion) == 0 && block.Get(KAVIpcBlock::kHolderId) == 0) {
        InitBlock();
    }
    // Blocks of version 1 or later count attachments in a low byte; older blocks get 0xFF there
    // instead.
    if (block.Get(KAVIpcBlock::kBlockVersion) >= 1) {
        block.AddToLowByte(KAVIpcBlock::kAttachCount, 1);
    } else {
        block.SetLowByte(KAVIpcBlock::kAttachCount, 0xFF);
    }
}

void KAVIpc::Detach() {
    if (!IsAttached()) return;
    // The owner id is released only when this process holds it, so another process's ownership is
    // left alone.
    KAVIpcBlock block = Block();
    if (block.Get(KAVIpcBlock::kOwnerId) == ownId_)
        block.Set(KAVIpcBlock::kOwnerId, KAVIpcBlock::kNone);
    // Only the holder clears the holder id and lowers the attachment count, and it does so under
    // the mutex.
    if (holder_) {
        Lock();
        block.Set(KAVIpcBlock::kHolderId, KAVIpcBlock::kNone);
        if (block.Get(KAVIpcBlock::kBlockVersion) >= 1) {
            block.AddToLowByte(KAVIpcBlock::kAttachCount, -1);
        }
        Unlock();
    }
    objects_.Close();
    holder_ = false;
}

void KAVIpc::InitBlock() {
    Block().Initialise(ownId_);
    holder_ = true;
}

void KAVIpc::ClaimHolder() {
    if (!IsAttached()) return;
    Lock();
    const int32_t holder = Block().Get(KAVIpcBlock::kHolderId);
    // The check and the write happen together under the mutex, so of two clients racing for a dead
    // holder's place, only one can see it free and claim it.
    if (holder == KAVIpcBlock::kNone || !IsAlive(holder)) {
        Block().Set(KAVIpcBlock::kHolderId, ownId_);
        holder_ = true;
    }
    Unlock();
}

void KAVIpc::IPCIdle() {
    if (!IsAttached()) return;
    KAVIpcBlock block = Block();
    // A process that is not the holder only checks whether the holder is gone and, if so, tries to
    // claim the role.
    if (!holder_) {
        const int32_t holder = block.Get(KAVIpcBlock::kHolderId);
        if (holder == KAVIpcBlock::kNone || !IsAlive(holder)) ClaimHolder();
        return;
    }
    const int32_t owner = block.Get(KAVIpcBlock::kOwnerId);
    const int32_t requester = block.Get(KAVIpcBlock::kRequesterId);
    const auto isStranger = [this](int32_t id) { return id != KAVIpcBlock::kNone && id != ownId_; };
    // The clear is a compare-and-set under the mutex, so an id that another process has replaced
    // in the meantime is kept. The message is logged only when the clear took effect.
    if (isStranger(owner) && !IsAlive(owner) && ClearIdUnderMutex(KAVIpcBlock::kOwnerId, owner)) {
        LogMessage("IPCIdle> clearing dead database owner (owner processID was %d)\n", owner);
    }
    if (isStranger(requester) && !IsAlive(requester) &&
        ClearIdUnderMutex(KAVIpcBlock::kRequesterId, requester)) {
        LogMessage("IPCIdle> clearing dead database requester (requester processID was %d)\n",
                   requester);
    }
    // When this process is both owner and requester, its own request is withdrawn. Ownership is
    // checked again under the mutex before that.
    if (owner == ownId_ && requester == ownId_) {
        Lock();
        if (block.Get(KAVIpcBlock::kOwnerId) == ownId_) {
            block.CompareAndSet(KAVIpcBlock::kRequesterId, ownId_, KAVIpcBlock::kNone);
        }
        Unlock();
    }
}

bool KAVIpc::ClearIdUnderMutex(KAVIpcBlock::Field field, int32_t id) {
    Lock();
    const bool cleared = Block().CompareAndSet(field, id, KAVIpcBlock::kNone);
    Unlock();
    return cleared;
}

bool KAVIpc::IsDatabaseOwner() const {
    return IsAttached() && Block().Get(KAVIpcBlock::kOwnerId) == ownId_;
}

void KAVIpc::ClearDatabaseOwner() {
    if (IsDatabaseOwner()) Block().Set(KAVIpcBlock::kOwnerId, KAVIpcBlock::kNone);
}

int32_t KAVIpc::GetDaemonPort() const {
    // A process that owns the database, or one that is not attached, gets 0.
    if (!IsAttached() || IsDatabaseOwner()) return 0;
    const int32_t port = Block().Get(KAVIpcBlock::kDaemonPort);
    return port >= kLowestPort && port <= kHighestPort ? port : 0;
}

// Attaches only for the length of this one read and then detaches.
int32_t KAVIpc::LookUpDaemonPort(const Kiv::File::Path& databasePath) {
    if (!Attach(databasePath)) return 0;
    const int32_t port = GetDaemonPort();
    Detach();
    return port;
}
