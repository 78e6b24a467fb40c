// Copies that skip what the destination already holds must give exactly the
// pixels of copies that write everything.  Seeded random sequences of
// copies, fills, pixels and clip changes run twice, once with mirrors and
// once without, and every surface is compared after every step; the
// screen's damage must cover every pixel that changed.  A failure names its
// seed and step; kReplaySeed runs one seed alone.
#include <cstring>
#include <random>
#include <vector>

#include "platform/gdi/mirror.h"
#include "platform/gdi/screen_surface.h"
#include "tests/gdi/gdi_fixture.h"

namespace gdi_test {
namespace {

constexpr unsigned kReplaySeed = 0;  // nonzero: run only this seed
constexpr unsigned kSeeds = 150;
constexpr int kSteps = 60;

class Mirrors : public ScreenFixture {
protected:
    void TearDown() override {
        vt::gdi::EnableMirrors(true);
        ScreenFixture::TearDown();
    }
};

// The pixels of every surface after each step of one seed's sequence.
std::vector<std::vector<uint8_t>> RunSequence(HDC screen, unsigned seed, bool mirrors, std::string& fault) {
    vt::gdi::EnableMirrors(mirrors);
    std::mt19937 rng(seed);
    MemDC strip(screen, 230, 50), back(screen, 160, 120);
    HDC dcs[] = {screen, strip.hdc, back.hdc};
    const int cxs[] = {160, 230, 160}, cys[] = {120, 50, 120};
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
        j.w = pick(150) + 1;
        j.h = pick(70) + 1;
        j.sx = pick(3) == 0 ? j.x : pick(cxs[j.s]) - 5;
        j.sy = pick(3) == 0 ? j.y : pick(cys[j.s]) - 5;
        jobs.push_back(j);
    }
    std::vector<std::vector<uint8_t>> out;
    for (int step = 0; step < kSteps; ++step) {
        const std::vector<uint8_t> before = scr.bits;
        vt::gdi::TakeScreenDamage();
        const int d = pick(3);
        const int x = pick(cxs[d] + 20) - 10, y = pick(cys[d] + 20) - 10, w = pick(120) + 1, h = pick(60) + 1;
        switch (pick(10)) {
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
                HRGN r = CreateRectRgn(rx, ry, rx + pick(80) + 1, ry + pick(50) + 1);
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
        }
        vt::gdi::Region damage = vt::gdi::TakeScreenDamage();
        const size_t bpp = scr.format == vt::gdi::Format::Rgb32 ? 4 : 1;
        for (int py = 0; py < scr.cy && fault.empty(); ++py)
            for (int px = 0; px < scr.cx; ++px) {
                const size_t o = size_t(py) * scr.stride + size_t(px) * bpp;
                if (std::memcmp(&before[o], &scr.bits[o], bpp) != 0 && !damage.Contains(px, py)) {
                    fault = "step " + std::to_string(step) + ": screen pixel " + std::to_string(px) + "," +
                            std::to_string(py) + " changed outside the damage";
                    break;
                }
            }
        out.push_back(scr.bits);
        out.push_back(SurfaceOf(strip.hbm).bits);
        out.push_back(SurfaceOf(back.hbm).bits);
    }
    for (HDC dc : dcs) SelectClipRgn(dc, 0);
    return out;
}

TEST_P(Mirrors, CopiesGiveThePixelsOfFullCopies) {
    for (unsigned seed = kReplaySeed ? kReplaySeed : 1; seed <= (kReplaySeed ? kReplaySeed : kSeeds); ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        PatBlt(screen, 0, 0, 160, 120, BLACKNESS);
        std::string fault, unused;
        auto with = RunSequence(screen, seed, true, fault);
        ASSERT_EQ(fault, "");
        PatBlt(screen, 0, 0, 160, 120, BLACKNESS);
        auto without = RunSequence(screen, seed, false, unused);
        ASSERT_EQ(with.size(), without.size());
        for (size_t i = 0; i < with.size(); ++i)
            ASSERT_TRUE(with[i] == without[i]) << "step " << i / 3 << ", surface " << i % 3 << " (screen, strip, back)";
    }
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
    EXPECT_EQ(vt::gdi::MirrorCount(), 2u);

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
        EXPECT_EQ(vt::gdi::MirrorCount(), before + 2);
    }
    EXPECT_EQ(vt::gdi::MirrorCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, Mirrors, ::testing::Values(8, 32), DepthName);

}  // namespace
}  // namespace gdi_test
