/*
 * Holds one client's outgoing frames under a single mutex. Add tries an immediate send that never
 * waits, queues the rest within a byte bound, and wakes the writer, whose Pop hands frames out in
 * order. Close and Discard end the queue.
 */
#include "daemon/server/outgoing_queue.h"

#include <utility>

OutgoingQueue::Push OutgoingQueue::Add(WireBytes frame, const Taken& taken) {
    std::lock_guard<std::mutex> hold(lock_);
    if (closed_) return Push::kClosed;
    // The check subtracts so that bytes_ + size cannot overflow. With a bound of 100 and 60 bytes
    // queued, a 50-byte frame fails because 60 <= 50 is false.
    const bool fits = frame.size() <= maxBytes_ && bytes_ <= maxBytes_ - frame.size();
    if (!fits && !frames_.empty()) return Push::kFull;
    if (taken) taken();
    if (SendAtOnce(frame)) return Push::kQueued;
    bytes_ += frame.size();
    frames_.push_back(std::move(frame));
    changed_.notify_one();
    return Push::kQueued;
}

bool OutgoingQueue::SendAtOnce(WireBytes& frame) {
    // A busy writer or queued frames would be overtaken by this frame.
    if (!sendNow_ || writerBusy_ || !frames_.empty()) return false;
    const size_t sent = sendNow_(frame.data(), frame.size());
    if (sent >= frame.size()) return true;
    // Only the unsent tail is kept; it is queued next.
    frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(sent));
    return false;
}

void OutgoingQueue::Close() {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    changed_.notify_all();
}

bool OutgoingQueue::Pop(WireBytes& frame) {
    std::unique_lock<std::mutex> hold(lock_);
    // Entering Pop means the writer has finished its previous frame.
    writerBusy_ = false;
    changed_.wait(hold, [this] { return closed_ || !frames_.empty(); });
    if (frames_.empty()) return false;
    frame = std::move(frames_.front());
    frames_.pop_front();
    bytes_ -= frame.size();
    writerBusy_ = true;
    return true;
}

void OutgoingQueue::Discard() {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    frames_.clear();
    bytes_ = 0;
    changed_.notify_all();
}
