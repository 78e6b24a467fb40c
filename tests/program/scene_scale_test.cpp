// The default --scale against the bear's path: on the common display sizes,
// the screen the default gives keeps every bear's lit pixels on the screen
// through whole passes, from the left edge to the right.  The path's
// constants suit a 640 x 480 screen; on a screen much wider than 800 pixels
// its right end drops out of the bottom (at 1920 x 1080 and scale 1 from
// x = 1490 on), which the last test pins.
#include <cmath>
#include <cstdio>

#include "platform/base/cmdline.h"
#include "tests/program/scene_fixture.h"

namespace scene_test {
namespace {

// The rows and columns of each strip frame that hold lit (non-black) pixels.
struct LitBox {
    int top = 0, bottom = -1, left = 0, right = -1;  // inclusive; bottom < top when unlit
};

struct PassReport {
    int passes = 0;         // passes that crossed the screen from edge to edge
    int worstTop = 1 << 30;   // the highest lit row seen (screen coordinates)
    int worstBottom = -(1 << 30);
    int worstBottomX = 0;
};

class ScaleTest : public SceneTest {
protected:
    std::vector<LitBox> LitBoxes(HBITMAP hbm, int cx, int cy, int frames)
    {
        std::vector<LitBox> boxes(frames);
        HDC hdc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(hdc, hbm);
        for (int f = 0; f < frames; f++) {
            LitBox& b = boxes[f];
            b.top = cy;
            b.left = cx;
            for (int y = 0; y < cy; y++)
                for (int x = 0; x < cx; x++) {
                    if ((GetPixel(hdc, x, f * cy + y) & 0xFFFFFF) == 0) continue;
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                }
        }
        SelectObject(hdc, old);
        DeleteDC(hdc);
        return boxes;
    }

    // Runs `frames` frames of a scene of cx x cy with several bears and
    // reports where their lit pixels went while any of them was in view.
    PassReport Run(int cx, int cy, unsigned seed, int frames)
    {
        Settings s;
        s.bears = 6;
        OpenScene(cx, cy, s);
        PassReport r;
        if (HasFatalFailure()) return r;
        // The passes' speeds and jitter are drawn from here on.
        crt_srand(seed);
        BEARSPRITE& first = lpBears[0];
        std::vector<LitBox> lit = LitBoxes(first.hbm, first.cx, first.cy, first.bm.bmHeight / first.cy);
        std::vector<INT> lastX(nBearCount());
        for (WORD i = 0; i < nBearCount(); i++) lastX[i] = lpBears[i].x;
        for (int n = 0; n < frames; n++) {
            AnimateScene();
            for (WORD i = 0; i < nBearCount(); i++) {
                const BEARSPRITE& b = lpBears[i];
                // A jump back to the left is a pass that reached the right edge.
                if (b.x < lastX[i] && lastX[i] > cx) r.passes++;
                lastX[i] = b.x;
                const LitBox& box = lit[b.yFrame / b.cy];
                if (box.bottom < box.top) continue;
                bool inView = b.x + box.right >= 0 && b.x + box.left < cx;
                if (!inView) continue;
                r.worstTop = std::min<int>(r.worstTop, b.y + box.top);
                if (b.y + box.bottom > r.worstBottom) {
                    r.worstBottom = b.y + box.bottom;
                    r.worstBottomX = b.x;
                }
            }
        }
        CloseScene();
        TearDown();
        return r;
    }
};

// A pass starts on the bottom edge, at the height jittered by up to 2 per
// cent: the screen the path was made for (640 x 480) shows that much of the
// bear below its bottom at the start, and so may every other.
int StartJitter(int cy) { return (int)std::ceil(0.02 * cy); }

TEST_F(ScaleTest, DefaultScaleKeepsTheBearsPathOnCommonDisplays)
{
    struct Display {
        int w, h;
    } const displays[] = {{1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}, {640, 480}};
    for (const Display& d : displays) {
        int n = vt::host::DefaultScale(d.w);
        int cx = d.w / n, cy = d.h / n;
        for (unsigned seed : {1u, 7u, 1234u}) {
            PassReport r = Run(cx, cy, seed, 4000);
            ASSERT_FALSE(HasFatalFailure());
            SCOPED_TRACE(testing::Message() << d.w << "x" << d.h << " at scale " << n << " (" << cx << "x" << cy
                                            << "), seed " << seed);
            std::printf("%dx%d scale %d (%dx%d) seed %u: %d passes, lit rows %d..%d (bottom at x = %d)\n", d.w, d.h, n,
                        cx, cy, seed, r.passes, r.worstTop, r.worstBottom, r.worstBottomX);
            EXPECT_GE(r.passes, 100) << "too few whole passes to judge";
            EXPECT_GE(r.worstTop, 0) << "a bear leaves the top of the screen";
            EXPECT_LT(r.worstBottom, cy + StartJitter(cy))
                << "a bear drops out of the bottom at x = " << r.worstBottomX;
        }
    }
}

// The old default (scale 1 below 2560 pixels wide) at 1920 x 1080: the
// path's right end falls out of the bottom of the screen.
TEST_F(ScaleTest, ScaleOneAt1920DropsTheBearOutOfTheBottom)
{
    PassReport r = Run(1920, 1080, 1, 1500);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GE(r.worstBottom, 1080 + StartJitter(1080));
    EXPECT_GT(r.worstBottomX, 1000);
}

}  // namespace
}  // namespace scene_test
