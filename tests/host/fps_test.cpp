#include "platform/hosts/fps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/options.h"
#include "platform/gdi/screen.h"
#include "platform/gdi/screen_surface.h"

namespace vt::host {
namespace {

std::vector<uint32_t> ReadAll() {
    std::vector<uint32_t> px(static_cast<size_t>(gdi::ScreenWidth()) * gdi::ScreenHeight());
    gdi::ReadScreenRgb(gdi::IntRect{0, 0, gdi::ScreenWidth(), gdi::ScreenHeight()}, px.data(),
                       gdi::ScreenWidth());
    return px;
}

// The overlay shows in the bottom-left corner while a present shows it, and
// afterwards the screen holds the program's own pixels again; the text
// follows the presents that brought something new.
TEST(FpsOverlay, DrawsInTheCornerAndErasesBackToTheProgramsPixels) {
    TheOptions().fps = true;
    ASSERT_TRUE(FpsEnabled());
    for (int depth : {32, 8}) {
        SCOPED_TRACE(depth);
        ASSERT_TRUE(gdi::InitScreen(320, 200, depth));
        gdi::Surface* s = gdi::ScreenSurface();
        for (int y = 0; y < s->cy; ++y)
            for (int x = 0; x < s->cx; ++x)
                gdi::PutPixel(*s, x, y, depth == 32 ? 0x00336699u + static_cast<uint32_t>(x) : 3u);
        gdi::TakeScreenDamage();
        const std::vector<uint32_t> before = ReadAll();

        gdi::Region damage;
        DrawFpsOverlay(0, damage);
        const std::vector<uint32_t> shown = ReadAll();
        EXPECT_FALSE(damage.Empty());
        int changed = 0, white = 0, outside = 0;
        for (int y = 0; y < s->cy; ++y)
            for (int x = 0; x < s->cx; ++x) {
                size_t i = static_cast<size_t>(y) * s->cx + x;
                if (shown[i] == before[i]) continue;
                ++changed;
                white += shown[i] == 0xFFFFFF;
                if (x >= s->cx / 2 || y < s->cy / 2) ++outside;
                EXPECT_TRUE(damage.Contains(x, y)) << x << "," << y;
            }
        EXPECT_GT(changed, 200);
        EXPECT_GT(white, 30) << "the text";
        EXPECT_EQ(outside, 0) << "only the bottom-left corner";
        EraseFpsOverlay();
        EXPECT_EQ(ReadAll(), before);
        EraseFpsOverlay();  // a second erase has nothing to put back
        EXPECT_EQ(ReadAll(), before);
    }
    // Twenty presents with something new in one second of host time.
    gdi::Region something;
    something.Union(gdi::IntRect{0, 0, 1, 1});
    for (uint32_t t = 1000; t <= 2000; t += 50) {
        gdi::Region d = something;
        DrawFpsOverlay(t, d);
        EraseFpsOverlay();
    }
    std::string text = FpsOverlayText();
    EXPECT_EQ(text.rfind("FPS: 2", 0), 0u) << text;
    EXPECT_NE(text.find("\nLoad: "), std::string::npos) << text;
    gdi::ShutdownScreen();
    TheOptions().fps = false;
}

}  // namespace
}  // namespace vt::host
