// Enlarging the screen's pixels a whole number of times on our side, for a
// view that shows each screen pixel as k x k window pixels.
//
// Into the staging segment the rows go whole cache lines at a time, in
// order, with stores that do not read the lines first: the server read
// those lines at the last present, so an ordinary store would wait to take
// each line back from it.  Each enlarged row starts on a cache line
// (StagedStride), the put skipping the few pixels of padding at its end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt::host::x11 {

// Pixels a staged row starts apart: the enlarged row rounded up to whole
// cache lines.
constexpr size_t kLinePixels = 16;
inline size_t StagedStride(int n, int k) {
    return (static_cast<size_t>(n) * k + kLinePixels - 1) / kLinePixels * kLinePixels;
}

// The box of n x rows pixels at `src` (rows `srcStride` pixels apart),
// each pixel k x k, written to rows * k rows at `out`, `outStride` pixels
// apart (StagedStride(n, k) or more; `out` on a 64-byte boundary): the
// padding at the end of each row is written too, with what is not
// specified.  The writes are visible to another process only after
// EndStaged().
void EnlargeStaged(const uint32_t* src, size_t srcStride, int n, int rows, int k, uint32_t* out, size_t outStride);
// Orders the staged writes before the requests that send them.
void EndStaged();

// The same packed (rows n * k pixels apart), into ordinary memory read back
// by our own process.
void EnlargePacked(const uint32_t* src, size_t srcStride, int n, int rows, int k, uint32_t* out);

}  // namespace vt::host::x11
