// UnwindBacktrace against glibc's backtrace taken in the same frame: the same count and the
// same return addresses above that frame (the first address of each is its own call site).
// AddressSanitizer replaces backtrace with its own unwinder, so there is nothing to compare.
#include "foundation/crash/unwind_backtrace.h"

#include <execinfo.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBacktraceIsGlibcs = false;
#elif defined(__has_feature)
constexpr bool kBacktraceIsGlibcs = !__has_feature(address_sanitizer);
#else
constexpr bool kBacktraceIsGlibcs = true;
#endif

struct Captured {
    std::vector<void*> ours;
    std::vector<void*> glibc;
};

__attribute__((noinline)) Captured CaptureBoth(int capacity) {
    Captured captured{std::vector<void*>(64), std::vector<void*>(64)};
    captured.ours.resize(static_cast<size_t>(UnwindBacktrace(captured.ours.data(), capacity)));
    captured.glibc.resize(static_cast<size_t>(backtrace(captured.glibc.data(), capacity)));
    return captured;
}

TEST(CrashUnwindBacktrace, GivesWhatBacktraceGivesForEveryCapacity) {
    if (!kBacktraceIsGlibcs) GTEST_SKIP() << "backtrace is the sanitizer's own here";
    for (int capacity : {0, 1, 2, 3, 64}) {
        const Captured captured = CaptureBoth(capacity);
        ASSERT_EQ(captured.ours.size(), captured.glibc.size()) << capacity;
        EXPECT_LE(captured.ours.size(), static_cast<size_t>(capacity));
        for (size_t i = 1; i < captured.ours.size(); ++i)
            EXPECT_EQ(captured.ours[i], captured.glibc[i]) << "frame " << i << " of " << capacity;
    }
    EXPECT_GE(CaptureBoth(64).ours.size(), 3u); // this test, its caller and more
}

} // namespace
