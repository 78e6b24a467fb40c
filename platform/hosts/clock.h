// The display hosts' real clock: milliseconds of the monotonic clock, which
// no change of the wall clock moves.
#pragma once

#include <time.h>

#include <cstdint>

namespace vt::host {

inline uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace vt::host
