// Process-wide, atomically read time-outs of the network layer.
#include "link/net/net_timeouts.h"

#include <atomic>

namespace {

// Plain load and store on these atomics are sequentially consistent, so a time-out set on one
// thread is seen by the next read on any thread.
std::atomic<int64_t> resolveMs{NetTimeouts::kDefaultResolveMs};
std::atomic<int64_t> connectMs{NetTimeouts::kDefaultConnectMs};

} // namespace

int64_t NetTimeouts::ResolveMs() {
    return resolveMs.load();
}
int64_t NetTimeouts::ConnectMs() {
    return connectMs.load();
}
void NetTimeouts::SetResolveMs(int64_t ms) {
    resolveMs.store(ms);
}
void NetTimeouts::SetConnectMs(int64_t ms) {
    connectMs.store(ms);
}

// The two stores are separate, so a reader racing with Reset may see one default restored while
// the other is still the old value.
void NetTimeouts::Reset() {
    resolveMs.store(kDefaultResolveMs);
    connectMs.store(kDefaultConnectMs);
}
