// The walk follows glibc's backtrace step for step: the unwinder's first frame (this
// function) is skipped, a frame that repeats the address and stack of the one before ends
// the walk, and the null address the unwinder reports above the first frame of a thread is
// dropped.
#include "foundation/crash/unwind_backtrace.h"

#include <unwind.h>

namespace {

struct Walk {
    void** frames;
    int capacity;
    int count; // -1 while on this function's own frame
    _Unwind_Word lastFrameAddress;
};

_Unwind_Reason_Code TakeFrame(_Unwind_Context* context, void* data) {
    Walk& walk = *static_cast<Walk*>(data);
    if (walk.count != -1) {
        walk.frames[walk.count] = reinterpret_cast<void*>(_Unwind_GetIP(context));
        const _Unwind_Word frameAddress = _Unwind_GetCFA(context);
        if (walk.count > 0 && walk.frames[walk.count - 1] == walk.frames[walk.count] &&
            frameAddress == walk.lastFrameAddress) {
            return _URC_END_OF_STACK;
        }
        walk.lastFrameAddress = frameAddress;
    }
    if (++walk.count == walk.capacity) return _URC_END_OF_STACK;
    return _URC_NO_REASON;
}

} // namespace

__attribute__((noinline)) int UnwindBacktrace(void** frames, int capacity) {
    if (capacity <= 0) return 0;
    Walk walk{frames, capacity, -1, 0};
    _Unwind_Backtrace(TakeFrame, &walk);
    if (walk.count > 1 && walk.frames[walk.count - 1] == nullptr) --walk.count;
    return walk.count != -1 ? walk.count : 0;
}
