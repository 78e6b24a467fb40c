// Copies that skip what the destination already holds must give exactly the
// pixels of copies that write everything.  Seeded random sequences of
// copies, fills, pixels, reads and clip changes run twice, once with mirrors
// and once without; the screen and what is read are compared after every
// step, the bitmaps every few steps (in between, copies deferred into them
// stay pending); the screen's damage, with its moves applied as a host
// applies them, must make every pixel that changed.  A failure names its
// seed and state; kReplaySeed runs one seed alone.  The sequences run on
// narrow surfaces and on ones wider than 2048 pixels, whose rows take several
// bit words, with the mirrors' self-check on.
#include <cstring>
#include <random>
#include <vector>

#include "platform/gdi/mirror.h"
#include "platform/gdi/screen_surface.h"
#include "tests/gdi/gdi_fixture.h"

namespace gdi_test {
namespace {

constexpr unsigned kReplaySeed = 0;  // nonzero: run only this seed
constexpr int kSteps = 60;

// With the mirrors' self-check on in every build, not only the sanitizer's.
class Mirrors : public ScreenFixture {
protected:
    void SetUp() override {
        checked = vt::gdi::MirrorSelfCheck(true);
        ScreenFixture::SetUp();
    }
    void TearDown() override {
        vt::gdi::EnableMirrors(true);
        ScreenFixture::TearDown();
        vt::gdi::MirrorSelfCheck(checked);
    }
    bool checked = false;
};

// The surfaces of one sequence: the screen, a strip and a back buffer, and
// how wide its repeated copies go.  Rows of up to 2048 pixels keep a mirror's
// bits in one word; wider ones take the paths for rows of several words.
struct Layout {
    const char* name;
    int cxs[3], cys[3];  // screen, strip, back
    int maxJobWidth;
    unsigned seeds;
    bool someMove;  // some seed's copies move the screen's pixels
};
constexpr Layout kNarrow{"narrow", {160, 700, 540}, {120, 40, 60}, 600, 150, true};
constexpr Layout kWide{"wide", {4160, 5000, 4500}, {32, 24, 40}, 4600, 30, false};

// A digest of a surface's pixels, so that a wide sequence's many states
// need not all be kept.
uint64_t Digest(const uint8_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
uint64_t Digest(const std::vector<uint8_t>& v) { return Digest(v.data(), v.size()); }

// The digests of every surface after each step of one seed's sequence, and
// of what single-pixel reads returned.
std::vector<uint64_t> RunSequence(const Layout& lay, HDC screen, unsigned seed, bool mirrors, std::string& fault,
                                  size_t& moves) {
    vt::gdi::EnableMirrors(mirrors);
    std::mt19937 rng(seed);
    const int* cxs = lay.cxs;
    const int* cys = lay.cys;
    // Bitmaps wide enough for copies wide enough to be deferred.
    MemDC strip(screen, cxs[1], cys[1]), back(screen, cxs[2], cys[2]);
    HDC dcs[] = {screen, strip.hdc, back.hdc};
    for (HBITMAP h : {strip.hbm, back.hbm}) {
        vt::gdi::Surface& s = SurfaceOf(h);
        Randomise(s, rng);
        s.TouchAll();
    }
    vt::gdi::Surface& scr = *vt::gdi::ScreenSurface();
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // A few copies that the sequence repeats, as a program repeats its
    // frame's copies, with other drawing in between.
    struct Job {
        int d, s, x, y, w, h, sx, sy;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < 4; ++i) {
        Job j;
        j.d = pick(3);
        j.s = (j.d + 1 + pick(2)) % 3;
        j.x = pick(cxs[j.d] + 20) - 10;
        j.y = pick(cys[j.d] + 20) - 10;
        j.w = pick(lay.maxJobWidth) + 1;
        j.h = pick(70) + 1;
        j.sx = pick(3) == 0 ? j.x : pick(cxs[j.s]) - 5;
        j.sy = pick(3) == 0 ? j.y : pick(cys[j.s]) - 5;
        jobs.push_back(j);
    }
    std::vector<uint64_t> out;
    vt::gdi::TakeScreenDamage();
    std::vector<uint8_t> shown = scr.bits;
    for (int step = 0; step < kSteps; ++step) {
        const int d = pick(3);
        const int x = pick(cxs[d] + 20) - 10, y = pick(cys[d] + 20) - 10, w = pick(cxs[d] / 2) + 1, h = pick(60) + 1;
        switch (pick(12)) {
        case 0:
        case 1:
        case 8:
        case 9: {
            Job& j = jobs[size_t(pick(int(jobs.size())))];
            if (pick(4) == 0) j.sx += pick(3) - 1;  // a band that scrolls
            BitBlt(dcs[j.d], j.x, j.y, j.w, j.h, dcs[j.s], j.sx, j.sy, SRCCOPY);
            break;
        }
        case 2: {
            const int s = pick(3);
            BitBlt(dcs[d], x, y, w, h, dcs[s], pick(cxs[s]) - 5, pick(cys[s]) - 5, SRCCOPY);
            break;
        }
        case 3: PatBlt(dcs[d], x, y, w, h, pick(2) ? BLACKNESS : WHITENESS); break;
        case 4: SetPixel(dcs[d], x, y, RGB(pick(256), pick(256), pick(256))); break;
        case 5: BitBlt(dcs[d], x, y, w, h, dcs[pick(3)], pick(100), pick(50), pick(2) ? SRCAND : SRCPAINT); break;
        case 6: {  // a clip of a few rectangles, or none
            HRGN rgn = 0;
            for (int i = 0, n = pick(4); i < n; ++i) {
                int rx = pick(cxs[d]), ry = pick(cys[d]);
                HRGN r = CreateRectRgn(rx, ry, rx + pick(cxs[d] / 2) + 1, ry + pick(50) + 1);
                if (!rgn) {
                    rgn = r;
                } else {
                    CombineRgn(rgn, rgn, r, RGN_OR);
                    DeleteObject(r);
                }
            }
            SelectClipRgn(dcs[d], rgn);
            if (rgn) DeleteObject(rgn);
            break;
        }
        case 7: BitBlt(dcs[d], x, y, w, h, dcs[d], x + pick(9) - 4, y + pick(9) - 4, SRCCOPY); break;
        case 10: {  // reads of single pixels
            std::vector<uint8_t> seen;
            for (int i = 0; i < 8; ++i) {
                const COLORREF c = GetPixel(dcs[d], pick(cxs[d]), pick(cys[d]));
                for (int k = 0; k < 4; ++k) seen.push_back(uint8_t(c >> (8 * k)));
            }
            out.push_back(Digest(seen));
            break;
        }
        case 11: {  // a stretched copy reads its whole source
            const int s = pick(3);
            StretchBlt(dcs[d], x, y, w, h, dcs[s], pick(cxs[s]), pick(cys[s]), pick(60) + 1, pick(40) + 1, SRCCOPY);
            break;
        }
        }
        const vt::gdi::ScreenDamage changes = vt::gdi::TakeScreenChanges();
        moves += changes.moves.size();
        ApplyChanges(changes, scr, shown);
        if (fault.empty()) {
            const std::string missed = MissedChange(scr, shown);
            if (!missed.empty()) fault = "step " + std::to_string(step) + ": " + missed;
        }
        out.push_back(Digest(scr.bits));
        // The bitmaps now and then: reading them settles their deferred
        // copies, which in between stay pending for the steps to meet.
        if (step % 7 == 6 || step == kSteps - 1) {
            for (HBITMAP hbm : {strip.hbm, back.hbm}) {
                SurfaceOf(hbm).PrepareReadAll();
                out.push_back(Digest(SurfaceOf(hbm).bits));
            }
        }
    }
    for (HDC dc : dcs) SelectClipRgn(dc, 0);
    return out;
}

// Every seed of a layout, with mirrors and without; the screen is made the
// layout's size first.
void RunSeeds(const Layout& lay, HDC& screen, int depth) {
    size_t moves = 0;
    vt::gdi::DestroyScreenDC(screen);
    ASSERT_TRUE(vt::gdi::InitScreen(lay.cxs[0], lay.cys[0], depth));
    screen = vt::gdi::CreateScreenDC();
    ASSERT_NE(screen, 0);
    for (unsigned seed = kReplaySeed ? kReplaySeed : 1; seed <= (kReplaySeed ? kReplaySeed : lay.seeds); ++seed) {
        SCOPED_TRACE(testing::Message() << lay.name << " seed " << seed);
        PatBlt(screen, 0, 0, lay.cxs[0], lay.cys[0], BLACKNESS);
        std::string fault, unused;
        auto with = RunSequence(lay, screen, seed, true, fault, moves);
        ASSERT_EQ(fault, "");
        PatBlt(screen, 0, 0, lay.cxs[0], lay.cys[0], BLACKNESS);
        size_t none = 0;
        auto without = RunSequence(lay, screen, seed, false, unused, none);
        ASSERT_EQ(none, 0u) << "moves without mirrors";
        ASSERT_EQ(with.size(), without.size());
        for (size_t i = 0; i < with.size(); ++i)
            ASSERT_EQ(with[i], without[i]) << "state " << i << " differs (the screen after each step, a read's "
                                           << "results, the bitmaps every seventh step)";
    }
    if (lay.someMove) {
        EXPECT_GT(moves, 0u) << "no sequence moved the screen's pixels";
    }
}

TEST_P(Mirrors, CopiesGiveThePixelsOfFullCopies) { RunSeeds(kNarrow, screen, GetParam()); }

// Rows wider than 2048 pixels: a mirror keeps several bit words a row.
TEST_P(Mirrors, WideCopiesGiveThePixelsOfFullCopies) { RunSeeds(kWide, screen, GetParam()); }

// Every way of meeting a deferred copy: a wide band copied into a back
// buffer is left pending, then one access happens; what every surface holds
// (and what a read returned) must equal the same steps with mirrors off.
TEST_P(Mirrors, DeferredCopiesLookCopiedToEveryAccess) {
    struct Access {
        const char* name;
        void (*run)(HDC screen, HDC strip, HDC back, HDC other, std::vector<uint32_t>& seen);
    };
    const Access accesses[] = {
        {"a pixel set in a pending chunk", [](HDC, HDC, HDC b, HDC, std::vector<uint32_t>&) {
             SetPixel(b, 100, 20, RGB(1, 2, 3));
         }},
        {"pixels read", [](HDC, HDC, HDC b, HDC, std::vector<uint32_t>& seen) {
             for (int x = 0; x < 540; x += 37) seen.push_back(GetPixel(b, x, 15));
         }},
        {"a fill over part of a chunk", [](HDC, HDC, HDC b, HDC, std::vector<uint32_t>&) {
             PatBlt(b, 70, 5, 50, 20, BLACKNESS);
         }},
        {"a fill over whole chunks", [](HDC, HDC, HDC b, HDC, std::vector<uint32_t>&) {
             PatBlt(b, 64, 5, 128, 20, WHITENESS);
         }},
        {"a fill through a clip", [](HDC, HDC, HDC b, HDC, std::vector<uint32_t>&) {
             HRGN rgn = CreateRectRgn(100, 0, 140, 40);
             SelectClipRgn(b, rgn);
             PatBlt(b, 64, 5, 128, 20, BLACKNESS);
             SelectClipRgn(b, 0);
             DeleteObject(rgn);
         }},
        {"a mask drawn over it", [](HDC, HDC, HDC b, HDC o, std::vector<uint32_t>&) {
             BitBlt(b, 60, 3, 90, 30, o, 5, 5, SRCAND);
         }},
        {"copied to the screen", [](HDC screen, HDC, HDC b, HDC, std::vector<uint32_t>&) {
             BitBlt(screen, 0, 0, 160, 120, b, 200, 0, SRCCOPY);
         }},
        {"partly settled, then copied to the screen", [](HDC screen, HDC, HDC b, HDC, std::vector<uint32_t>&) {
             // Rows wholly pending, rows partly settled by the fill, and
             // rows below the deferred copy, each read through correctly.
             PatBlt(b, 70, 5, 50, 20, BLACKNESS);
             BitBlt(screen, 0, 0, 160, 120, b, 40, 0, SRCCOPY);
         }},
        {"copied to another bitmap", [](HDC, HDC, HDC b, HDC o, std::vector<uint32_t>&) {
             BitBlt(o, 0, 0, 540, 60, b, 0, 0, SRCCOPY);
         }},
        {"stretched from", [](HDC, HDC, HDC b, HDC o, std::vector<uint32_t>&) {
             StretchBlt(o, 0, 0, 300, 50, b, 10, 0, 500, 40, SRCCOPY);
         }},
        {"copied within itself", [](HDC, HDC, HDC b, HDC, std::vector<uint32_t>&) {
             BitBlt(b, 3, 2, 500, 40, b, 0, 0, SRCCOPY);
         }},
        {"its source drawn on", [](HDC, HDC s, HDC, HDC, std::vector<uint32_t>&) {
             PatBlt(s, 0, 0, 700, 40, BLACKNESS);
         }},
        {"copied again one pixel on", [](HDC, HDC s, HDC b, HDC, std::vector<uint32_t>&) {
             BitBlt(b, 0, 0, 400, 40, s, 38, 0, SRCCOPY);
         }},
        {"a copy into its source", [](HDC, HDC s, HDC, HDC o, std::vector<uint32_t>&) {
             BitBlt(s, 0, 0, 540, 40, o, 0, 0, SRCCOPY);
         }},
        {"mirrors switched off", [](HDC, HDC, HDC, HDC, std::vector<uint32_t>&) { vt::gdi::EnableMirrors(false); }},
    };
    for (const Access& a : accesses) {
        SCOPED_TRACE(a.name);
        std::vector<uint8_t> result[2];
        std::vector<uint32_t> seen[2];
        for (int mirrors = 0; mirrors < 2; ++mirrors) {
            vt::gdi::EnableMirrors(mirrors != 0);
            std::mt19937 rng(7);
            PatBlt(screen, 0, 0, 160, 120, BLACKNESS);
            MemDC strip(screen, 700, 40), back(screen, 540, 60), other(screen, 540, 60);
            for (HBITMAP h : {strip.hbm, back.hbm, other.hbm}) Randomise(SurfaceOf(h), rng);
            BitBlt(back.hdc, 0, 0, 540, 40, strip.hdc, 37, 0, SRCCOPY);
            EXPECT_EQ(vt::gdi::AnyDeferred(), mirrors != 0);
            a.run(screen, strip.hdc, back.hdc, other.hdc, seen[mirrors]);
            for (HBITMAP h : {back.hbm, other.hbm, strip.hbm}) {
                SurfaceOf(h).PrepareReadAll();
                result[mirrors].insert(result[mirrors].end(), SurfaceOf(h).bits.begin(), SurfaceOf(h).bits.end());
            }
            const auto& scr = vt::gdi::ScreenSurface()->bits;
            result[mirrors].insert(result[mirrors].end(), scr.begin(), scr.end());
        }
        EXPECT_TRUE(result[0] == result[1]);
        EXPECT_EQ(seen[0], seen[1]);
    }
}

// A bitmap a copy was deferred from may end first: the copy happens then.
TEST_P(Mirrors, DeferredCopyOutlivesItsSource) {
    std::vector<uint8_t> want;
    std::mt19937 rng(9);
    MemDC back(screen, 540, 60);
    {
        MemDC strip(screen, 700, 40);
        Randomise(SurfaceOf(strip.hbm), rng);
        BitBlt(back.hdc, 0, 0, 540, 40, strip.hdc, 37, 0, SRCCOPY);
        ASSERT_TRUE(vt::gdi::AnyDeferred());
        vt::gdi::Surface copy(SurfaceOf(strip.hbm));
        for (int y = 0; y < 40; ++y) {
            const uint8_t* row = copy.Row(y) + 37 * (copy.stride / 700);
            want.insert(want.end(), row, row + 540 * (copy.stride / 700));
        }
    }
    EXPECT_FALSE(vt::gdi::AnyDeferred());
    const vt::gdi::Surface& s = SurfaceOf(back.hbm);
    std::vector<uint8_t> got;
    for (int y = 0; y < 40; ++y) got.insert(got.end(), s.Row(y), s.Row(y) + s.stride);
    EXPECT_TRUE(got == want);
}

// The scene's pattern: a band copied into a back buffer every frame, then
// the back buffer to the screen.  Repeating both writes and damages nothing;
// a changed source pixel is written and damaged again.
TEST_P(Mirrors, RepeatedCopiesWriteNothingNew) {
    MemDC strip(screen, 200, 30), back(screen, 160, 120);
    PatBlt(strip.hdc, 0, 0, 200, 30, WHITENESS);
    SetPixel(strip.hdc, 50, 10, RGB(255, 0, 0));
    auto frame = [&] {
        BitBlt(back.hdc, -7, 40, 200, 30, strip.hdc, 0, 0, SRCCOPY);
        BitBlt(screen, 0, 0, 160, 120, back.hdc, 0, 0, SRCCOPY);
        return vt::gdi::TakeScreenDamage();
    };
    EXPECT_FALSE(frame().Empty());
    const uint64_t version = SurfaceOf(back.hbm).version;
    EXPECT_TRUE(frame().Empty());
    EXPECT_EQ(SurfaceOf(back.hbm).version, version);
    // The back buffer's from the strip, the screen's from the back buffer,
    // and the screen's from the strip, composed from those two.
    EXPECT_EQ(vt::gdi::MirrorCount(), 3u);

    SetPixel(strip.hdc, 100, 20, RGB(0, 0, 255));
    vt::gdi::Region damage = frame();
    EXPECT_TRUE(damage.Contains(93, 60));
    EXPECT_LE(damage.Bounds().right - damage.Bounds().left, 2 * vt::gdi::kMirrorChunk);
    EXPECT_EQ(GetPixel(screen, 93, 60), GetPixel(strip.hdc, 100, 20));
    EXPECT_EQ(GetPixel(screen, 43, 50), GetPixel(strip.hdc, 50, 10));
}

// Knowledge dies with the surfaces it is about.
TEST_P(Mirrors, EndWithTheirSurfaces) {
    const size_t before = vt::gdi::MirrorCount();
    {
        MemDC a(screen, 40, 40), b(screen, 40, 40);
        BitBlt(a.hdc, 0, 0, 40, 40, b.hdc, 0, 0, SRCCOPY);
        BitBlt(screen, 0, 0, 40, 40, a.hdc, 0, 0, SRCCOPY);
        EXPECT_EQ(vt::gdi::MirrorCount(), before + 3) << "a's from b, the screen's from a and, composed, from b";
    }
    EXPECT_EQ(vt::gdi::MirrorCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, Mirrors, ::testing::Values(8, 32), DepthName);

// A screen wide enough for the band copies that read a tiled strip from its
// first periods.
class TiledStrips : public ::testing::TestWithParam<int> {
protected:
    static constexpr int kScreenCx = 2400, kScreenCy = 64, kTile = 600, kRows = 30;
    void SetUp() override {
        ASSERT_TRUE(vt::gdi::InitScreen(kScreenCx, kScreenCy, GetParam()));
        screen = vt::gdi::CreateScreenDC();
        ASSERT_NE(screen, 0);
    }
    void TearDown() override {
        vt::gdi::EnableMirrors(true);
        vt::gdi::DestroyScreenDC(screen);
    }
    HDC screen = 0;
};

// The scene's band: a strip of repeated tiles copied into a back buffer at a
// scroll offset that changes, then the back buffer to the screen.  The copy
// that reads the strip from its first periods must give the pixels of plain
// copies, also after a pixel of the strip changed and it no longer repeats.
TEST_P(TiledStrips, BandCopiesGiveThePixelsOfPlainCopies) {
    auto run = [&](bool mirrors, std::vector<std::vector<uint8_t>>& shots, int& periodSeen, int& periodAfter) {
        vt::gdi::EnableMirrors(mirrors);
        PatBlt(screen, 0, 0, kScreenCx, kScreenCy, BLACKNESS);
        const int stripCx = 2 * kTile + kScreenCx;
        MemDC strip(screen, stripCx, kRows), back(screen, kScreenCx, kScreenCy);
        {
            // Made from a tile that ends, as the scene's strip is.
            MemDC tile(screen, kTile, kRows);
            std::mt19937 rng(5);
            Randomise(SurfaceOf(tile.hbm), rng);
            SurfaceOf(tile.hbm).TouchAll();
            for (int x = 0; x < stripCx; x += kTile) BitBlt(strip.hdc, x, 0, kTile, kRows, tile.hdc, 0, 0, SRCCOPY);
        }
        const vt::gdi::Surface& scr = *vt::gdi::ScreenSurface();
        const int scrolls[] = {0, -1, -2, -37, -38, -kTile + 1, 0, -300};
        auto frame = [&](int xScroll, int top) {
            BitBlt(back.hdc, xScroll, top, stripCx, kRows, strip.hdc, 0, 0, SRCCOPY);
            BitBlt(screen, 0, 0, kScreenCx, kScreenCy, back.hdc, 0, 0, SRCCOPY);
            shots.push_back(scr.bits);
        };
        int top = 10;
        for (int s : scrolls) frame(s, top++);
        periodSeen = SurfaceOf(strip.hbm).period;
        // One pixel of the second tile changes: the strip no longer repeats.
        SetPixel(strip.hdc, kTile + 5, 3, RGB(1, 2, 3));
        for (int s : scrolls) frame(s, top--);
        periodAfter = SurfaceOf(strip.hbm).period;
    };
    std::vector<std::vector<uint8_t>> with, without;
    int periodSeen = 0, periodAfter = 0, unused = 0;
    run(true, with, periodSeen, periodAfter);
    run(false, without, unused, unused);
    EXPECT_EQ(periodSeen, kTile) << "the strip's period was found";
    EXPECT_EQ(periodAfter, 0) << "a strip that changed is not read as repeating";
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i) EXPECT_TRUE(with[i] == without[i]) << "frame " << i;
}

// The period a band copy finds in its source: the least multiple of the
// rows' smallest period that is at least 512 bytes, found only when every
// row repeats; a row that differs only at its end repeats nowhere.
TEST_P(TiledStrips, PeriodIsTheLeastLongEnoughMultiple) {
    const int bpp = GetParam() / 8, minPixels = 512 / bpp, stripCx = 2 * kTile + kScreenCx;
    auto leastMultiple = [&](int t) { return (minPixels + t - 1) / t * t; };
    struct Case {
        const char* name;
        int tile;        // the strip's columns repeat every this many, 0: one colour
        bool lastPixel;  // the first row's last pixel differs
        bool lastRow;    // the last row's tiles differ from one another
        int period;
    };
    const Case cases[] = {
        {"long tile", kTile, false, false, kTile},
        {"short tile", 50, false, false, leastMultiple(50)},
        {"one colour", 0, false, false, minPixels},
        {"one colour but the first row's last pixel", 0, true, false, 0},
        {"tiles but the last row", kTile, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemDC strip(screen, stripCx, kRows), back(screen, kScreenCx, kScreenCy);
        PatBlt(strip.hdc, 0, 0, stripCx, kRows, BLACKNESS);
        for (int y = 0; y < kRows && c.tile; ++y)
            for (int x = 0; x < stripCx; ++x) {
                const int v = (x % c.tile) * 5 + y;
                SetPixel(strip.hdc, x, y, RGB(v % 256, (v / 256) % 256, 7));
            }
        if (c.lastPixel) SetPixel(strip.hdc, stripCx - 1, 0, RGB(255, 255, 255));
        if (c.lastRow) SetPixel(strip.hdc, stripCx - 1, kRows - 1, RGB(255, 255, 255));
        BitBlt(back.hdc, -1, 10, stripCx, kRows, strip.hdc, 0, 0, SRCCOPY);
        BitBlt(screen, 0, 0, kScreenCx, kScreenCy, back.hdc, 0, 0, SRCCOPY);
        EXPECT_EQ(SurfaceOf(strip.hbm).period, c.period);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, TiledStrips, ::testing::Values(8, 32), DepthName);


}  // namespace
}  // namespace gdi_test
