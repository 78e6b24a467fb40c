// The X11 host's enlarging: each screen pixel becomes k x k window pixels,
// staged (rows on cache lines, written without reading them) or packed, for
// boxes of every width against the vector width and every scale, with the
// box at the very end of its buffer (so that a read past it shows under the
// sanitizers) and a guard after the output that must stay untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/hosts/x11/x11_enlarge.h"

namespace vt::host::x11 {
namespace {

constexpr uint32_t kGuard = 0xDEADBEEF;

struct Case {
    int n, rows, k;
};

// A source of `stride` pixels a row whose last `rows` rows end with the box.
std::vector<uint32_t> Source(int n, int rows, size_t stride, uint32_t seed) {
    std::vector<uint32_t> src(stride * (rows - 1) + n);
    for (uint32_t& p : src) {
        seed = seed * 1103515245u + 12345u;
        p = seed >> 8;
    }
    return src;
}

TEST(X11Enlarge, EveryPixelBecomesKByKAndNothingPastTheRowsIsWritten) {
    const Case cases[] = {{1, 1, 2},  {3, 2, 3},   {7, 3, 3},  {8, 1, 3},  {9, 2, 3},   {15, 2, 2},
                          {16, 3, 4}, {17, 2, 3},  {31, 4, 5}, {33, 3, 3}, {100, 5, 7}, {13, 2, 16},
                          {5, 3, 17}, {640, 2, 3}, {2, 9, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n) + " rows " + std::to_string(c.rows) + " k " + std::to_string(c.k));
        const size_t srcStride = static_cast<size_t>(c.n) + 5;
        const std::vector<uint32_t> src = Source(c.n, c.rows, srcStride, static_cast<uint32_t>(c.n * 31 + c.k));
        const uint32_t* box = src.data() + (src.size() - (srcStride * (c.rows - 1) + c.n));
        const size_t stride = StagedStride(c.n, c.k);
        ASSERT_GE(stride, static_cast<size_t>(c.n) * c.k);
        ASSERT_EQ(stride % kLinePixels, 0u);
        const size_t outPixels = stride * c.rows * c.k;
        // 64-byte aligned, with a guard after the rows.
        std::unique_ptr<uint32_t, decltype(&std::free)> staged(
            static_cast<uint32_t*>(std::aligned_alloc(64, (outPixels + 64) * 4)), &std::free);
        for (size_t i = 0; i < outPixels + 64; ++i) staged.get()[i] = kGuard;
        EnlargeStaged(box, srcStride, c.n, c.rows, c.k, staged.get(), stride);
        EndStaged();
        std::vector<uint32_t> packed(static_cast<size_t>(c.n) * c.k * c.rows * c.k + 64, kGuard);
        EnlargePacked(box, srcStride, c.n, c.rows, c.k, packed.data());
        int wrong = 0;
        for (int y = 0; y < c.rows * c.k; ++y)
            for (int x = 0; x < c.n * c.k; ++x) {
                const uint32_t want = box[static_cast<size_t>(y / c.k) * srcStride + x / c.k];
                wrong += staged.get()[y * stride + x] != want;
                wrong += packed[static_cast<size_t>(y) * c.n * c.k + x] != want;
            }
        EXPECT_EQ(wrong, 0);
        for (size_t i = outPixels; i < outPixels + 64; ++i) EXPECT_EQ(staged.get()[i], kGuard) << i;
        for (size_t i = packed.size() - 64; i < packed.size(); ++i) EXPECT_EQ(packed[i], kGuard) << i;
    }
}

}  // namespace
}  // namespace vt::host::x11
