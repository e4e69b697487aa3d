// The engine clock over std::chrono::steady_clock.
#include "engine/timing.h"

#include <chrono>
#include <thread>

namespace Kiv {

namespace {

// The origin is a function-local static, captured on the first call to Ms or GetSeconds, so that
// first reading is 0. C++ makes this initialization thread-safe, and every later call returns the
// same point.
std::chrono::steady_clock::time_point Origin() {
    static const auto origin = std::chrono::steady_clock::now();
    return origin;
}

} // namespace

int64_t Time::Ms() {
    auto elapsed = std::chrono::steady_clock::now() - Origin();
    // duration_cast truncates toward zero, so 1.9 ms elapsed reads as 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

double Time::GetSeconds() {
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - Origin();
    return elapsed.count();
}

// A zero or negative count only gives up the time slice and does not sleep.
void Time::Delay(int64_t ms) {
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace Kiv
