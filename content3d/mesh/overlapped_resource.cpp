// The overlapped resource worker.
#include "content3d/mesh/overlapped_resource.h"

#include <algorithm>
#include <chrono>

namespace Kiv {

namespace {

// A function-local static holds the single system; Create, Destroy and Get all go through it, so a
// second Create returns the first system and ignores its clock.
std::unique_ptr<OverlappedResourceSystem>& Instance() {
    static std::unique_ptr<OverlappedResourceSystem> instance;
    return instance;
}

} // namespace

OverlappedResourceSystem* OverlappedResourceSystem::Create(Clock clock) {
    if (!Instance()) Instance().reset(new OverlappedResourceSystem(std::move(clock)));
    return Instance().get();
}

void OverlappedResourceSystem::Destroy() {
    Instance().reset();
}

OverlappedResourceSystem* OverlappedResourceSystem::Get() {
    return Instance().get();
}

OverlappedResourceSystem::OverlappedResourceSystem(Clock clock) : clock_(std::move(clock)) {
    // The thread starts in the constructor body, after every member is built, so the worker never
    // sees a half-made system.
    worker_ = std::thread([this] { WorkerLoop(); });
}

OverlappedResourceSystem::~OverlappedResourceSystem() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // stop_ is set under the lock so the worker's wait predicate sees it; join then waits for
        // any run in progress to end.
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
    // Jobs still queued are dropped unrun and marked idle, so they can be queued again.
    for (OverlappedResource* job : heap_)
        job->state_ = OverlappedResource::kIdle;
}

bool OverlappedResourceSystem::Queue(OverlappedResource& job) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // Refusing a job already queued keeps it from appearing in the heap twice.
        if (heap_.size() >= kMaxQueued || job.state_ == OverlappedResource::kQueued) return false;
        job.state_ = OverlappedResource::kQueued;
        job.creationTime_ = clock_();
        job.handle.request = &job;
        heap_.push_back(&job);
    }
    wake_.notify_one();
    return true;
}

size_t OverlappedResourceSystem::GetQueuedCount() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return heap_.size();
}

void OverlappedResourceSystem::WorkerLoop() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!stop_) {
        // The wait ends on a notify, on stop or work, or after one second; the predicate guards
        // against spurious wakeups.
        wake_.wait_for(hold, std::chrono::milliseconds(1000),
                       [this] { return stop_ || !heap_.empty(); });
        if (stop_ || heap_.empty()) continue;
        const double now = clock_();
        // Ages grow while jobs wait, so they are refreshed and the heap rebuilt on each pick;
        // pop_heap then moves the largest age to the back. With ages 0.2, 1.5 and 0.7 the 1.5 job
        // runs.
        for (OverlappedResource* job : heap_)
            job->age_ = static_cast<float>(now - job->creationTime_);
        const auto older = [](const OverlappedResource* a, const OverlappedResource* b) {
            return a->age_ < b->age_;
        };
        std::make_heap(heap_.begin(), heap_.end(), older);
        std::pop_heap(heap_.begin(), heap_.end(), older);
        OverlappedResource* job = heap_.back();
        heap_.pop_back();
        job->state_ = OverlappedResource::kRunning;
        // The lock is dropped for Run so Queue, Poll and GetQueuedCount can proceed meanwhile.
        hold.unlock();
        const bool success = job->Run();
        hold.lock();
        // A successful run waits in completed_ until a Poll completes it; a failed run goes back
        // to idle and is never completed.
        job->state_ = success ? OverlappedResource::kFinished : OverlappedResource::kIdle;
        if (success) completed_.push_back(job);
        runEnded_.notify_all();
    }
}

// Needs lock_ held by the caller.
bool OverlappedResourceSystem::TakeOut(OverlappedResource& job) {
    const auto found = std::find(heap_.begin(), heap_.end(), &job);
    if (found == heap_.end()) return false;
    heap_.erase(found);
    return true;
}

void OverlappedResourceSystem::Finish(OverlappedResource& job, bool success) {
    // Complete runs without the lock, so its callback may call back into the system; the state
    // changes only after it returns.
    job.Complete(success);
    const std::lock_guard<std::mutex> hold(lock_);
    job.state_ = success ? OverlappedResource::kCompleted : OverlappedResource::kIdle;
}

bool OverlappedResourceSystem::Poll(OverlappedResource& job) {
    std::unique_lock<std::mutex> hold(lock_);
    // A job still in the heap is taken out and run here, so the poller does not wait for the
    // worker to reach it.
    if (job.state_ == OverlappedResource::kQueued && TakeOut(job)) {
        // A job flagged by Cancel while queued is dropped without running or completing.
        if (job.cancel_) {
            job.state_ = OverlappedResource::kCancelled;
            return false;
        }
        job.state_ = OverlappedResource::kRunning;
        hold.unlock();
        Finish(job, job.Run());
        return job.state_ == OverlappedResource::kCompleted;
    }
    // Waits only while the worker runs this job; for any other state it returns at once.
    runEnded_.wait(hold, [&] { return job.state_ != OverlappedResource::kRunning; });
    if (job.state_ != OverlappedResource::kFinished)
        return job.state_ == OverlappedResource::kCompleted;
    // A finished job leaves completed_ and is completed on this thread; otherwise completed gives
    // true and idle or cancelled gives false.
    completed_.erase(std::find(completed_.begin(), completed_.end(), &job));
    hold.unlock();
    Finish(job, true);
    return true;
}

void OverlappedResourceSystem::Cancel(OverlappedResource& job) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        job.cancel_ = true;
    }
    // The flag is set first so that, if the job is still queued, this Poll drops it instead of
    // running it; if it is running, Poll waits and completes it.
    Poll(job);
}

} // namespace Kiv
