// The task's life with its thread, and the free-space check through statvfs.
#include "link/kav/kav_task.h"

#include <sys/statvfs.h>

#include <mutex>
#include <utility>

#include "link/kav/kav_client_transaction.h"

namespace {

bool StatvfsFreeSpace(const char* folder, uint64_t& bytes) {
    struct statvfs volume {};
    if (statvfs(folder, &volume) != 0) return false;
    // f_bavail counts the blocks available to an unprivileged caller, so multiplying by the
    // fragment size f_frsize gives bytes.
    bytes = static_cast<uint64_t>(volume.f_bavail) * static_cast<uint64_t>(volume.f_frsize);
    return true;
}

std::mutex g_queryLock;
// Can be replaced through SetFreeSpaceQuery and is always read or written under g_queryLock.
KAVTaskThread::FreeSpaceQuery g_freeSpaceQuery = StatvfsFreeSpace;

} // namespace

KAVTask::~KAVTask() {
    // The job is joined before the registry is left, so it cannot log into this task afterwards.
    FinishThread();
    KAVClientTransaction::ReleaseLog(this);
}

void KAVTask::FinishThread() {
    if (thread_ == nullptr) return;
    // The cancel flag is set before the wait, so a job that checks it can stop instead of running
    // to its end.
    RequestCancel();
    thread_->Wait();
    delete thread_;
    thread_ = nullptr;
}

KAVTaskThread::KAVTaskThread() : Kiv::Thread(ThreadProc, this, true) {}

KAVTaskThread::~KAVTaskThread() {
    Terminate();
}

int32_t KAVTaskThread::RunHere(KAVTask* owner) {
    runningThreadId_.store(GetCurrentId());
    owner_ = owner;
    const int32_t result = Run();
    runningThreadId_.store(0);
    return result;
}

bool KAVTaskThread::RunOnThread(KAVTask& owner) {
    // Both checks come before anything is touched, so a refusal leaves the owner without a thread.
    if (owner.thread_ != nullptr || !StartedOk()) return false;
    owner_ = &owner;
    owner.thread_ = this;
    // Set before Resume, so the flag is already true before the job can end and clear it.
    owner.threadRunning_.store(true);
    Resume();
    return true;
}

uint32_t KAVTaskThread::ThreadProc(void* argument) {
    auto* self = static_cast<KAVTaskThread*>(argument);
    if (!self->IsDone()) {
        self->runningThreadId_.store(GetCurrentId());
        self->Run();
        self->runningThreadId_.store(0);
    }
    if (KAVTask* owner = self->owner_) {
        // JobEnded runs before threadRunning_ goes false, so a caller that sees false knows the
        // report has been made.
        owner->JobEnded();
        owner->threadRunning_.store(false);
    }
    return 0;
}

bool KAVTaskThread::HasFreeDiskSpace(const char* folder) const {
    FreeSpaceQuery query;
    {
        std::lock_guard<std::mutex> hold(g_queryLock);
        // The query is copied under the lock and called outside it, so a slow query does not hold
        // the lock.
        query = g_freeSpaceQuery;
    }
    uint64_t bytes = 0;
    // A volume with 50 MiB free gives false, because the minimum is 100 MiB.
    return query(folder, bytes) && bytes >= kLeastFreeBytes;
}

void KAVTaskThread::SetFreeSpaceQuery(FreeSpaceQuery query) {
    std::lock_guard<std::mutex> hold(g_queryLock);
    g_freeSpaceQuery = std::move(query);
}

void KAVTaskThread::ResetFreeSpaceQuery() {
    SetFreeSpaceQuery(StatvfsFreeSpace);
}
