// The screen's moves: a band of a strip copied into a back buffer at an
// offset that changes, then the back buffer onto the screen, is reported as
// the screen's own pixels moved, and what a host makes of the moves and the
// changed region is the screen, pixel for pixel, frame after frame: with
// sprites drawn over the band, the screen drawn on where a move would read,
// through an update region, in both formats.
#include <cstring>
#include <random>
#include <vector>

#include "platform/gdi/mirror.h"
#include "platform/gdi/screen_surface.h"
#include "tests/gdi/gdi_fixture.h"

namespace gdi_test {
namespace {

constexpr int kCx = 320, kCy = 200, kTile = 150, kBandRows = 50, kFrames = 40;

class ScreenMoves : public ScreenFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(vt::gdi::InitScreen(kCx, kCy, GetParam()));
        screen = vt::gdi::CreateScreenDC();
        ASSERT_NE(screen, 0);
    }
};

struct Case {
    const char* name;
    bool sprites;      // a square drawn on the back buffer over the band each frame
    bool screenDrawn;  // the screen drawn on in the band before the frame's copy
    bool region;       // the screen copy goes through an update region
    bool bob;          // the band also moves up and down
};

TEST_P(ScreenMoves, HostsMakeTheScreenFromMovesAndChanges) {
    const Case cases[] = {
        {"a band scrolling left", false, false, false, false},
        {"scrolling and bobbing", false, false, false, true},
        {"with a sprite over the band", true, false, false, true},
        {"with the screen drawn on first", false, true, false, false},
        {"through an update region", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(3);
        const int stripCx = kCx + 2 * kTile;
        MemDC strip(screen, stripCx, kBandRows), tile(screen, kTile, kBandRows), back(screen, kCx, kCy);
        Randomise(SurfaceOf(tile.hbm), rng);
        for (int x = 0; x < stripCx; x += kTile) BitBlt(strip.hdc, x, 0, kTile, kBandRows, tile.hdc, 0, 0, SRCCOPY);
        PatBlt(back.hdc, 0, 0, kCx, kCy, BLACKNESS);
        PatBlt(screen, 0, 0, kCx, kCy, BLACKNESS);
        vt::gdi::Surface& scr = *vt::gdi::ScreenSurface();
        vt::gdi::TakeScreenDamage();
        std::vector<uint8_t> shown = scr.bits;
        int xScroll = 0, top = 60;
        int64_t movedArea = 0, changedOnMoves = 0, bandOnMoves = 0;
        size_t framesMoved = 0;
        for (int f = 0; f < kFrames; ++f) {
            xScroll = (xScroll - 1) % kTile;
            if (c.bob && f % 7 == 3) top += (f / 7) % 2 ? 1 : -1;
            BitBlt(back.hdc, xScroll, top, stripCx, kBandRows, strip.hdc, 0, 0, SRCCOPY);
            if (c.sprites) PatBlt(back.hdc, (f * 5) % (kCx - 20), top + 10, 20, 12, f % 2 ? WHITENESS : BLACKNESS);
            if (c.screenDrawn) PatBlt(screen, (f * 9) % (kCx - 30), top + 5, 30, 6, WHITENESS);
            HRGN rgn = c.region ? CreateRectRgn(0, top - 2, kCx / 2, top + kBandRows + 2) : 0;
            if (rgn) {
                HRGN more = CreateRectRgn(kCx / 2, top, kCx, top + kBandRows);
                CombineRgn(rgn, rgn, more, RGN_OR);
                DeleteObject(more);
            }
            SelectClipRgn(screen, rgn);
            BitBlt(screen, 0, 0, kCx, kCy, back.hdc, 0, 0, SRCCOPY);
            SelectClipRgn(screen, 0);
            if (rgn) DeleteObject(rgn);

            const vt::gdi::ScreenDamage d = vt::gdi::TakeScreenChanges();
            for (const vt::gdi::ScreenMove& m : d.moves) {
                const vt::gdi::IntRect from{m.rect.left - m.dx, m.rect.top - m.dy, m.rect.right - m.dx,
                                            m.rect.bottom - m.dy};
                EXPECT_TRUE(from.left >= 0 && from.top >= 0 && from.right <= kCx && from.bottom <= kCy)
                    << "frame " << f << ": a move from off the screen";
                movedArea += int64_t(m.rect.right - m.rect.left) * (m.rect.bottom - m.rect.top);
            }
            if (!d.moves.empty()) {
                ++framesMoved;
                changedOnMoves += d.changed.Area();
                bandOnMoves += int64_t(kCx) * kBandRows;
            }
            ApplyChanges(d, scr, shown);
            ASSERT_EQ(MissedChange(scr, shown), "") << "frame " << f;
        }
        // The first frame shows the band; after it, every frame moves it,
        // and what is left to compare is a sliver of it (its new column, a
        // bob's new row, the sprite where it was and is, what was drawn on
        // the screen).
        EXPECT_GE(framesMoved, size_t(kFrames - 2));
        EXPECT_GE(movedArea, bandOnMoves * 8 / 10);
        EXPECT_LE(changedOnMoves, bandOnMoves / 4) << "most of the band was left to compare";
    }
}

// Nothing moves on the screen without mirrors, nor when the band is copied
// again at the same offset.
TEST_P(ScreenMoves, OnlyANewOffsetMoves) {
    for (bool mirrors : {true, false}) {
        SCOPED_TRACE(mirrors ? "mirrors" : "no mirrors");
        vt::gdi::EnableMirrors(mirrors);
        std::mt19937 rng(4);
        MemDC strip(screen, kCx + kTile, kBandRows), back(screen, kCx, kCy);
        Randomise(SurfaceOf(strip.hbm), rng);
        size_t moves = 0;
        for (int f = 0; f < 6; ++f) {
            BitBlt(back.hdc, f < 3 ? 0 : -1, 60, kCx + kTile, kBandRows, strip.hdc, 0, 0, SRCCOPY);
            BitBlt(screen, 0, 0, kCx, kCy, back.hdc, 0, 0, SRCCOPY);
            const size_t n = vt::gdi::TakeScreenChanges().moves.size();
            EXPECT_EQ(n != 0, mirrors && f == 3) << "frame " << f;
            moves += n;
        }
        EXPECT_EQ(moves > 0, mirrors);
    }
    vt::gdi::EnableMirrors(true);
}

INSTANTIATE_TEST_SUITE_P(Formats, ScreenMoves, ::testing::Values(8, 32), DepthName);

}  // namespace
}  // namespace gdi_test
