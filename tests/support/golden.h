// Pixel-for-pixel comparison with a reviewed golden image.
//
// VT_UPDATE_GOLDEN=1 rewrites the golden image with the actual pixels (review
// the change before committing it).  Otherwise, when the two differ, the
// actual image, the expected image and a difference image (differing pixels
// red, the rest a dimmed copy of the expected) are saved as
// ${VT_BINARY_DIR}/golden-diffs/<name>.{actual,expected,diff}.png and the
// failure names them, with the count and the bounding box of the differing
// pixels.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/png.h"

namespace vt::test {

// `name` names the saved files; `golden` is the reviewed image's path.
::testing::AssertionResult MatchesGolden(const std::string& name, const std::filesystem::path& golden,
                                         const Image& actual);

// Whether VT_UPDATE_GOLDEN asks for goldens to be rewritten.
bool UpdatingGoldens();

// The image marking where `a` and `b` differ, as saved beside a failure.
Image DiffImage(const Image& a, const Image& b);

// How many pixels differ (a pixel only one image has counts) and the box
// around them, [left, right) x [top, bottom); all zero when none do.
struct DiffExtent {
    size_t count = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};
DiffExtent DiffOf(const Image& a, const Image& b);

}  // namespace vt::test
