/*
 * Polls a condition against a steady-clock deadline, testing it before the clock, so it runs at
 * least once and again after the last sleep.
 */
#include "tests/support/wait.h"

#include <chrono>
#include <thread>

namespace vt::test {

bool WaitFor(const std::function<bool()>& ready, double seconds, int everyMs) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        if (ready()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
}

}  // namespace vt::test
