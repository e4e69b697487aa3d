// The per-thread queue through which containers release their children.
#include "foundation/soup/child_release.h"

#include <new>
#include <utility>

namespace {

// Set once the thread's queue is gone (its thread-local objects are being destroyed): a
// soup released by a later destructor is then released directly.
thread_local bool t_queueGone = false;

struct ReleaseQueue {
    ~ReleaseQueue() { t_queueGone = true; }
    bool releasing = false;
    std::vector<ACSChunkRef> waiting;
};

thread_local ReleaseQueue t_queue;

// Queues the chunk; when the queue cannot grow, the chunk is released here instead, which
// nests one level more but loses nothing.
void Queue(ReleaseQueue& queue, ACSChunkRef& chunk) noexcept {
    try {
        queue.waiting.push_back(std::move(chunk));
    } catch (const std::bad_alloc&) {
        chunk.Release();
    }
}

} // namespace

void ReleaseChildEntries(std::vector<ACSChildEntry>& entries) noexcept {
    if (t_queueGone) {
        entries.clear();
        return;
    }
    ReleaseQueue& queue = t_queue;
    for (ACSChildEntry& entry : entries)
        if (entry.chunk.Get()) Queue(queue, entry.chunk);
    entries.clear();
    if (queue.releasing) return;
    queue.releasing = true;
    while (!queue.waiting.empty()) {
        ACSChunkRef next = std::move(queue.waiting.back());
        queue.waiting.pop_back();
        next.Release(); // may queue the children of next
    }
    queue.releasing = false;
}
