// The low-resource notice: a line of text that creeps one pixel down and to
// the right per paint, wraps at the right and bottom edges, and takes a new
// bright colour every 100 paints.
#include <gtest/gtest.h>

#include "tests/scenario/shell_util.h"

namespace vt::scenario::program {
namespace {

// What one paint drew: the pixels that changed from the screenshot before
// it, with their colours after it.
struct Paint {
    Box box;          // where the changed pixels lie
    uint32_t colour;  // the most frequent colour among them
};

Paint Compare(const Image& before, const Image& after) {
    Paint p{};
    std::map<uint32_t, size_t> counts;
    for (int y = 0; y < after.cy; ++y)
        for (int x = 0; x < after.cx; ++x) {
            uint32_t c = after.At(x, y);
            if (c == before.At(x, y)) continue;
            p.box.x0 = std::min(p.box.x0, x);
            p.box.y0 = std::min(p.box.y0, y);
            p.box.x1 = std::max(p.box.x1, x + 1);
            p.box.y1 = std::max(p.box.y1, y + 1);
            if (c) ++counts[c];
        }
    size_t most = 0;
    for (auto [c, n] : counts)
        if (n > most) p.colour = c, most = n;
    return p;
}

// For each frame count F, what the paint of tick F drew (compared with the
// screen after tick F - 1).  After F ticks, F + 1 paints have run: the first
// paint showed the window.
std::vector<Paint> NoticePaints(const std::vector<int>& frames, const std::vector<std::string>& extra = {}) {
    Sandbox box;
    std::string script;
    int done = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        script += "frames " + std::to_string(frames[i] - 1 - done) + "\nscreenshot a" + std::to_string(i) +
                  ".png\nframes 1\nscreenshot b" + std::to_string(i) + ".png\n";
        done = frames[i];
    }
    std::vector<std::string> args{"--frames", std::to_string(done + 5), "--until", "100000000"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("/l");
    RunResult r = box.Run(args, RunOptions().Script(script).Timeout(600));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Paint> paints;
    for (size_t i = 0; i < frames.size(); ++i) {
        auto a = box.ReadPng("a" + std::to_string(i) + ".png");
        auto b = box.ReadPng("b" + std::to_string(i) + ".png");
        EXPECT_TRUE(a && b) << i;
        paints.push_back(a && b ? Compare(*a, *b) : Paint{});
    }
    return paints;
}

TEST(Notice, ChangesColourEveryHundredPaints) {
    // Paint 1 picks the first colour; paints 101 and 201 the next ones.
    auto p = NoticePaints({2, 99, 100, 101, 199, 200, 201});
    ASSERT_EQ(p.size(), 7u);
    for (const Paint& paint : p) {
        EXPECT_NE(paint.colour, 0u);
        EXPECT_GE(Brightness(paint.colour), 382) << std::hex << paint.colour;
    }
    // The paint of tick F is paint F + 1.
    EXPECT_EQ(p[0].colour, p[1].colour);  // paints 3 and 100
    EXPECT_NE(p[1].colour, p[2].colour);  // paint 101: new colour
    EXPECT_EQ(p[2].colour, p[3].colour);
    EXPECT_EQ(p[3].colour, p[4].colour);  // paint 200
    EXPECT_NE(p[4].colour, p[5].colour);  // paint 201: new colour
    EXPECT_EQ(p[5].colour, p[6].colour);
}

TEST(Notice, MovesOnePixelDownAndRightPerPaint) {
    auto p = NoticePaints({10, 30});
    ASSERT_FALSE(p[0].box.Empty());
    EXPECT_EQ(p[1].box.x1 - p[0].box.x1, 20);
    EXPECT_EQ(p[1].box.y1 - p[0].box.y1, 20);
    EXPECT_LT(p[0].box.y0, 20) << "the text starts at the top-left corner";
    EXPECT_LT(p[0].box.x0, 20);
}

// On 640 x 480 y reaches the bottom first: the text jumps above the screen
// and comes in again from the top edge while x goes on; when x reaches 640
// the text jumps wholly left of the screen and slides in from the left edge.
TEST(Notice, WrapsAtTheBottomThenAtTheRight) {
    auto p = NoticePaints({460, 520, 700});
    EXPECT_GT(p[0].box.y0, 400) << "near the bottom edge";
    EXPECT_LE(p[0].box.y1, 480);
    EXPECT_LT(p[1].box.y1, 60) << "in again from the top";
    EXPECT_GE(p[1].box.x0, 500) << "x goes on";
    EXPECT_LT(p[2].box.x0, 10) << "in again from the left edge";
    EXPECT_LE(p[2].box.x1, 64);
    EXPECT_GT(p[2].box.y0, 150);
}

// The counter wraps from 65535 to 0, and the paint that finds 0 picks a new
// colour, 36 paints after the one that found 65500.
TEST(Notice, ColourChangesAgainAfterTheCounterWraps) {
    auto p = NoticePaints({65499, 65500, 65535, 65536, 65537});
    // The paint of tick F finds the counter at F (mod 65536).
    EXPECT_NE(p[0].colour, p[1].colour);  // tick 65500 found 65500
    EXPECT_EQ(p[1].colour, p[2].colour);
    EXPECT_NE(p[2].colour, p[3].colour);  // tick 65536 found 0
    EXPECT_EQ(p[3].colour, p[4].colour);
    for (const Paint& paint : p) EXPECT_GE(Brightness(paint.colour), 382);
}

// On a palette device too, every colour chosen is bright.
TEST(Notice, NeverDarkOnAPaletteDevice) {
    auto p = NoticePaints({2, 101, 201, 301, 401}, {"--depth", "8"});
    for (const Paint& paint : p) EXPECT_GE(Brightness(paint.colour), 382) << std::hex << paint.colour;
}

}  // namespace
}  // namespace vt::scenario::program
