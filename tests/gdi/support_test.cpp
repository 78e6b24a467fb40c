// The tests' shared helpers: PNG files read back as written, the golden
// compare's two modes and what a mismatch leaves behind, WaitFor's answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/golden.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;
using vt::test::Image;

// Six different values stored row by row, so pixel i is at x = i % 3, y = i / 3. A reader that
// swapped channels or rows would not get the same list back.
const Image kSample{3, 2, {0x000000, 0xFF8000, 0x123456, 0xFFFFFF, 0x00FF00, 0x0000FF}};

// A folder of its own for each test, gone at the end.
class Support : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's folders. The
    // variable is cleared because one inherited from the shell would turn the compares below into
    // rewrites.
    void SetUp() override {
        dir_ = fs::path(VT_BINARY_DIR) / ("support_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        unsetenv("VT_UPDATE_GOLDEN");
    }
    void TearDown() override {
        unsetenv("VT_UPDATE_GOLDEN");
        fs::remove_all(dir_);
        // These lie outside dir_, so remove_all does not reach them. Every test in the process
        // shares one Name(), and a leftover "actual" would fail GoldenMatchLeavesNothingBehind.
        // Removing a file that does not exist is no error.
        for (const char* kind : {"actual", "expected", "diff"})
            fs::remove(DiffPath(kind));
    }
    // Has to follow the place and naming MatchesGolden uses for the name it is given, or the
    // existence checks look at the wrong files.
    fs::path DiffPath(const std::string& kind) const {
        return fs::path(VT_BINARY_DIR) / "golden-diffs" / (Name() + "." + kind + ".png");
    }
    std::string Name() const { return "support_test_" + std::to_string(getpid()); }
    fs::path dir_;
};

TEST_F(Support, PngReadsBackWhatWasWritten) {
    ASSERT_TRUE(vt::test::WritePng(dir_ / "sub" / "a.png", kSample)) << "creates the folder";
    auto back = vt::test::ReadPng(dir_ / "sub" / "a.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cx, 3);
    EXPECT_EQ(back->cy, 2);
    EXPECT_EQ(back->pixels, kSample.pixels);
    // With the second argument true the top byte carries alpha, here 0xFF; the plain read above
    // leaves it zero, which is why it equals kSample.
    auto alpha = vt::test::ReadPng(dir_ / "sub" / "a.png", true);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->At(1, 0), 0xFFFF8000u) << "an RGB file reads as opaque";
}

TEST_F(Support, PngRefusesWhatItCannotDo) {
    EXPECT_FALSE(vt::test::ReadPng(dir_ / "missing.png"));
    std::FILE* f = std::fopen((dir_ / "junk.png").c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("not a png", f);
    // Closed before the read, as the text may sit in the stream's buffer until then.
    std::fclose(f);
    EXPECT_FALSE(vt::test::ReadPng(dir_ / "junk.png"));
    EXPECT_FALSE(vt::test::WritePng(dir_ / "empty.png", Image{}));
    EXPECT_FALSE(vt::test::WritePng(dir_ / "short.png", Image{2, 2, {1, 2, 3}})) << "fewer pixels than the size";
}

TEST_F(Support, GoldenMatchLeavesNothingBehind) {
    ASSERT_TRUE(vt::test::WritePng(dir_ / "g.png", kSample));
    EXPECT_TRUE(vt::test::MatchesGolden(Name(), dir_ / "g.png", kSample));
    EXPECT_FALSE(fs::exists(DiffPath("actual")));
}

TEST_F(Support, GoldenMismatchSavesActualExpectedAndDifference) {
    ASSERT_TRUE(vt::test::WritePng(dir_ / "g.png", kSample));
    Image changed = kSample;
    // Index 4 is (1, 1), and green drops by just one, from 0xFF to 0xFE, so a compare with any
    // tolerance would miss it.
    changed.pixels[4] = 0x00FE00;
    auto r = vt::test::MatchesGolden(Name(), dir_ / "g.png", changed);
    EXPECT_FALSE(r);
    for (const char* kind : {"actual", "expected", "diff"}) {
        EXPECT_NE(std::string(r.message()).find(DiffPath(kind).string()), std::string::npos) << kind;
        EXPECT_TRUE(fs::exists(DiffPath(kind))) << kind;
    }
    EXPECT_EQ(vt::test::ReadPng(DiffPath("actual"))->pixels, changed.pixels);
    EXPECT_EQ(vt::test::ReadPng(DiffPath("expected"))->pixels, kSample.pixels);
    auto diff = vt::test::ReadPng(DiffPath("diff"));
    ASSERT_TRUE(diff);
    // Pure red marks a differing pixel and nothing else; the other pixels may hold any other
    // value.
    for (size_t i = 0; i < diff->pixels.size(); ++i)
        EXPECT_EQ(diff->pixels[i] == 0xFF0000, i == 4) << "pixel " << i;
    auto g = vt::test::ReadPng(dir_ / "g.png");
    EXPECT_EQ(g->pixels, kSample.pixels) << "a mismatch never touches the golden";
    // The message gives inclusive bounds, unlike DiffExtent, whose right and bottom are one past
    // the last differing pixel.
    EXPECT_NE(std::string(r.message()).find("1 pixel differ, within x 1..1, y 1..1"), std::string::npos)
        << r.message();
}

// The count and box of the differing pixels, also where the sizes differ.
TEST(GoldenDiff, CountsAndBoundsTheDifferingPixels) {
    Image two = kSample;
    two.pixels[0] = 1;  // (0, 0)
    two.pixels[5] = 1;  // (2, 1)
    // Boxes are half-open: (0, 0) and (2, 1) give 0, 0, 3, 2. In the wider image the 7s at indices
    // 3 and 7 are (3, 0) and (3, 1), outside kSample, so both count and the box is 3, 0, 4, 2.
    // With no difference the box is all zeros.
    const struct {
        const char* name;
        Image other;
        size_t count;
        int left, top, right, bottom;
    } cases[] = {
        {"equal", kSample, 0, 0, 0, 0, 0},
        {"two corners", two, 2, 0, 0, 3, 2},
        {"a column more", Image{4, 2, {0x000000, 0xFF8000, 0x123456, 7, 0xFFFFFF, 0x00FF00, 0x0000FF, 7}}, 2, 3, 0,
         4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vt::test::DiffExtent e = vt::test::DiffOf(kSample, c.other);
        EXPECT_EQ(e.count, c.count);
        EXPECT_EQ(e.left, c.left);
        EXPECT_EQ(e.top, c.top);
        EXPECT_EQ(e.right, c.right);
        EXPECT_EQ(e.bottom, c.bottom);
    }
}

TEST_F(Support, GoldenOfAnotherSizeOrMissingFails) {
    ASSERT_TRUE(vt::test::WritePng(dir_ / "g.png", kSample));
    Image wide{4, 2, std::vector<uint32_t>(8, 0)};
    EXPECT_FALSE(vt::test::MatchesGolden(Name(), dir_ / "g.png", wide));
    auto diff = vt::test::ReadPng(DiffPath("diff"));
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->cx, 4) << "the difference covers both images";
    // Column 3 exists only in the wide image and is black there, yet it is marked: lying outside
    // one image is a difference whatever the value.
    EXPECT_EQ(diff->At(3, 0), 0xFF0000u);
    auto missing = vt::test::MatchesGolden(Name(), dir_ / "none.png", kSample);
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("missing"), std::string::npos) << missing.message();
}

// Only "1" rewrites; any other value compares, as without the variable.
TEST_F(Support, OnlyUpdateGoldenOneRewrites) {
    Image changed = kSample;
    changed.pixels[0] = 0x010101;
    const struct {
        const char* value;
        bool rewrites;
    } cases[] = {{"1", true}, {"0", false}, {"yes", false}, {"", false}};
    for (const auto& c : cases) {
        // Written afresh for each case, since the "1" case leaves the changed image in the golden
        // and the later compares would then match.
        ASSERT_TRUE(vt::test::WritePng(dir_ / "g.png", kSample));
        setenv("VT_UPDATE_GOLDEN", c.value, 1);
        EXPECT_EQ(bool(vt::test::MatchesGolden(Name(), dir_ / "g.png", changed)), c.rewrites) << c.value;
        EXPECT_EQ(vt::test::ReadPng(dir_ / "g.png")->pixels == changed.pixels, c.rewrites) << c.value;
    }
    // TearDown clears the variable again, even when an assertion ends the test early.
    setenv("VT_UPDATE_GOLDEN", "1", 1);
    EXPECT_FALSE(vt::test::MatchesGolden(Name(), dir_ / "g.png", Image{}))
        << "a rewrite that cannot be written fails";
}

TEST(WaitFor, TellsWhetherTheConditionCameTrue) {
    int calls = 0;
    // Exactly three calls shows that polling stops at the first true; a fourth would make the
    // condition false again.
    EXPECT_TRUE(vt::test::WaitFor([&] { return ++calls == 3; }, 5, 1));
    EXPECT_EQ(calls, 3);
    calls = 0;
    // The comma counts the call and yields false, so only the time limit can end this wait. The
    // number of polls depends on scheduling, hence a lower bound.
    EXPECT_FALSE(vt::test::WaitFor([&] { return ++calls, false; }, 0.05, 1));
    EXPECT_GE(calls, 2) << "polled until the end, not once";
}

}  // namespace
