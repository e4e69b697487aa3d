// 100 tries, 1 ms apart.
#include "foundation/crash/bounded_console_lock.h"

#include <ctime>

#include "foundation/console/console_lock.h"

namespace {

constexpr int kTries = 100;
constexpr long kPauseNanoseconds = 1000 * 1000;

} // namespace

// Gives up after 100 tries with 1 ms pauses between, so a crash path does not wait forever on a
// thread holding the lock. The mutex is recursive, so a thread already holding it succeeds at
// once; true means the caller must unlock.
bool TakeConsoleCriticalSectionBriefly() {
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (ConsoleCriticalSection().try_lock()) return true;
        timespec pause{0, kPauseNanoseconds};
        nanosleep(&pause, nullptr);
    }
    return false;
}
