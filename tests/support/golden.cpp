/*
 * Compares an image with a stored PNG and, on a mismatch, leaves the evidence on disk.
 * MatchesGolden either rewrites the golden or reads and compares it; only a mismatch reaches
 * DiffImage, for the picture, and DiffOf, for the numbers in the message. Both walk the union of
 * the two sizes and use the same test for a differing pixel, so the red marks and the count agree.
 */
#include "tests/support/golden.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vt::test {
namespace {

constexpr uint32_t kDiffColor = 0xFF0000;

// A quarter-brightness grey of the pixel, so the red marks stand out.
uint32_t Dim(uint32_t p) {
    // Dividing the channel sum by 12 is the average over 3, then a quarter: white gives 765 / 12 =
    // 63, or 0x3F3F3F.
    uint32_t grey = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 12;
    return (grey << 16) | (grey << 8) | grey;
}

}  // namespace

bool UpdatingGoldens() {
    const char* update = std::getenv("VT_UPDATE_GOLDEN");
    // Exactly "1" counts; unset, empty or "true" leaves the comparison on.
    return update && std::strcmp(update, "1") == 0;
}

Image DiffImage(const Image& a, const Image& b) {
    Image d;
    d.cx = std::max(a.cx, b.cx);
    d.cy = std::max(a.cy, b.cy);
    // Starts all red, so pixels that only one image has stay marked without a case of their own.
    d.pixels.assign(static_cast<size_t>(d.cx) * static_cast<size_t>(d.cy), kDiffColor);
    for (int y = 0; y < d.cy; ++y)
        for (int x = 0; x < d.cx; ++x) {
            bool inA = x < a.cx && y < a.cy, inB = x < b.cx && y < b.cy;
            if (inA && inB && a.At(x, y) == b.At(x, y)) d.pixels[static_cast<size_t>(y) * d.cx + x] = Dim(b.At(x, y));
        }
    return d;
}

DiffExtent DiffOf(const Image& a, const Image& b) {
    DiffExtent e;
    const int cx = std::max(a.cx, b.cx), cy = std::max(a.cy, b.cy);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            // The bounds come first because At checks none: an x past cx would read from the next
            // row.
            const bool inA = x < a.cx && y < a.cy, inB = x < b.cx && y < b.cy;
            if (inA && inB && a.At(x, y) == b.At(x, y)) continue;
            // Rows are scanned downwards, so the first hit fixes top and later ones only move the
            // other edges. Hits at (5,2) and (3,4) give x [3,6), y [2,5), count 2.
            if (e.count++ == 0) e = {1, x, y, x + 1, y + 1};
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x + 1);
            e.bottom = y + 1;
        }
    return e;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::filesystem::path& golden,
                                         const Image& actual) {
    if (UpdatingGoldens()) {
        if (!WritePng(golden, actual))
            return ::testing::AssertionFailure() << "could not rewrite the golden image " << golden;
        return ::testing::AssertionSuccess() << "rewrote " << golden;
    }
    std::optional<Image> expected = ReadPng(golden);
    // The sizes are compared too, since 2x3 and 3x2 images can hold equal pixel vectors. ReadPng
    // clears alpha here, so a nonzero top byte in actual never matches.
    if (expected && expected->cx == actual.cx && expected->cy == actual.cy && expected->pixels == actual.pixels)
        return ::testing::AssertionSuccess();
    const std::filesystem::path dir = std::filesystem::path(VT_BINARY_DIR) / "golden-diffs";
    const std::filesystem::path actualPath = dir / (name + ".actual.png");
    const std::filesystem::path expectedPath = dir / (name + ".expected.png");
    const std::filesystem::path diffPath = dir / (name + ".diff.png");
    auto failure = ::testing::AssertionFailure();
    failure << name << " differs from the golden image " << golden << "\n  actual:     " << actualPath
            << (WritePng(actualPath, actual) ? "" : " (could not be written)");
    // The actual image is already saved by now, so a missing golden still leaves a picture to look
    // at.
    if (!expected) return failure << "\n  expected:   (golden image missing or unreadable)";
    failure << " (" << actual.cx << "x" << actual.cy << ")\n  expected:   " << expectedPath
            << (WritePng(expectedPath, *expected) ? "" : " (could not be written)") << " (" << expected->cx << "x"
            << expected->cy << ")\n  difference: " << diffPath
            << (WritePng(diffPath, DiffImage(actual, *expected)) ? "" : " (could not be written)");
    const DiffExtent e = DiffOf(actual, *expected);
    return failure << "\n  " << e.count << " pixel" << (e.count == 1 ? "" : "s") << " differ, within x " << e.left
                   << ".." << e.right - 1 << ", y " << e.top << ".." << e.bottom - 1;
}

}  // namespace vt::test
