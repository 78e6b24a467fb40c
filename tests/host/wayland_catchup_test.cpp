// The Wayland host's buffers against a compositor of the test's own that
// holds them in different orders: a band scrolls and bobs through a back
// buffer with a square over it, the screen is drawn on in the band, and
// after every commit the buffer taken shows the screen, enlarged, pixel for
// pixel, and differs from the one shown before only inside the damage.
// Buffers that sat held for frames catch up; frames whose commit waits
// (a late frame callback) pile their moves up for the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/gdi/wm.h"
#include "platform/hosts/wayland/wl_catchup.h"
#include "platform/win16.h"
#include "tests/support/mem_dc.h"

namespace vt::host::wl {
namespace {

using test_support::MemDC;

constexpr int kCx = 160, kCy = 100, kBandTop = 30, kBandRows = 40, kFrames = 60;

enum class Release {
    AtNextCommit,    // the compositor lets a buffer go once the next is shown: two take turns
    AfterTwo,        // it keeps the last two: three take turns
    AtOnce,          // it copies and lets go at once: one buffer
    Random,          // late frames and releases in any order
};

struct Buffer {
    std::vector<uint32_t> store;
    BufferImage image;
    bool held = false;
};

class WaylandCatchup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdi::InitScreen(kCx, kCy, 8));
        screen_ = gdi::CreateScreenDC();
        ASSERT_NE(screen_, 0);
    }
    void TearDown() override { gdi::DestroyScreenDC(screen_); }

    // The buffer as it should be: the screen enlarged `k` times at its
    // corner, as much as fits, black around.
    static size_t Wrong(const BufferImage& b, int k) {
        std::vector<uint32_t> scr(static_cast<size_t>(kCx) * kCy);
        gdi::ReadScreenRgb(gdi::IntRect{0, 0, kCx, kCy}, scr.data(), kCx);
        const int vw = std::min(kCx, b.w / k), vh = std::min(kCy, b.h / k);
        size_t n = 0;
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) {
                const bool in = x / k < vw && y / k < vh;
                n += b.pixels[static_cast<size_t>(y) * b.w + x] !=
                     (in ? scr[static_cast<size_t>(y / k) * kCx + x / k] : 0u);
            }
        return n;
    }

    struct Result {
        size_t wrongFrames = 0, undamaged = 0;
        CanvasCounts counts;
    };

    Result Run(int k, int w, int h, Release release, bool moves) {
        Result res;
        Catchup catchup(&res.counts);
        catchup.Reset(w, h, k, moves);
        std::mt19937 rng(11);
        const int stripCx = kCx + kFrames + 2;
        MemDC strip(screen_, stripCx, kBandRows + 2), back(screen_, kCx, kCy);
        for (int y = 0; y < kBandRows + 2; ++y)
            for (int x = 0; x < stripCx; ++x)
                SetPixel(strip.hdc, x, y, RGB(rng() % 4 * 80, rng() % 4 * 80, rng() % 4 * 80));
        PatBlt(back.hdc, 0, 0, kCx, kCy, BLACKNESS);
        PatBlt(screen_, 0, 0, kCx, kCy, BLACKNESS);
        std::vector<std::unique_ptr<Buffer>> pool;
        std::vector<Buffer*> order;  // held, oldest first
        std::vector<uint32_t> shown;
        int shownW = 0;
        bool first = true;
        for (int f = 0; f < kFrames; ++f) {
            const int bob = (f / 6) % 3 == 1 ? 1 : 0;
            BitBlt(back.hdc, -f, kBandTop + bob, stripCx, kBandRows, strip.hdc, 0, 0, SRCCOPY);
            PatBlt(back.hdc, (f * 3) % (kCx - 12), kBandTop + 12, 12, 9, f % 2 ? WHITENESS : BLACKNESS);
            if (f % 5 == 2) PatBlt(screen_, (f * 7) % (kCx - 20), kBandTop + 4, 20, 5, WHITENESS);
            BitBlt(screen_, 0, 0, kCx, kCy, back.hdc, 0, 0, SRCCOPY);
            catchup.Add(gdi::TakeScreenChanges());

            if (release == Release::Random) {
                for (size_t i = 0; i < order.size();)
                    if (rng() % 3 == 0) {
                        order[i]->held = false;
                        order.erase(order.begin() + static_cast<long>(i));
                    } else {
                        ++i;
                    }
                if (f > 0 && rng() % 3 == 0) continue;  // the frame callback is late
            }
            Buffer* b = nullptr;
            for (auto& p : pool)
                if (!p->held && !b) b = p.get();
            if (!b && pool.size() < 3) {
                auto p = std::make_unique<Buffer>();
                p->store.assign(static_cast<size_t>(w) * h, 0);
                p->image.pixels = p->store.data();
                p->image.w = w;
                p->image.h = h;
                pool.push_back(std::move(p));
                b = pool.back().get();
            }
            if (!b) continue;  // all held: the changes wait
            std::vector<BufferImage*> all;
            for (auto& p : pool) all.push_back(&p->image);
            catchup.Bring(b->image, all);
            const gdi::Region& damage = catchup.Damage();
            if (Wrong(b->image, k)) ++res.wrongFrames;
            // Outside the damage, nothing differs from what was shown.
            if (!first)
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (b->store[static_cast<size_t>(y) * w + x] != shown[static_cast<size_t>(y) * shownW + x] &&
                            !damage.Contains(x / k, y / k))
                            ++res.undamaged;
            shown = b->store;
            shownW = w;
            first = false;
            if (release == Release::AtOnce) continue;
            b->held = true;
            order.push_back(b);
            const size_t keep = release == Release::AfterTwo ? 2 : release == Release::AtNextCommit ? 1 : 2;
            while (order.size() > keep) {
                order.front()->held = false;
                order.erase(order.begin());
            }
        }
        return res;
    }

    HDC screen_ = 0;
};

TEST_F(WaylandCatchup, EveryCommitShowsTheScreenHowEverTheBuffersAreHeld) {
    struct Case {
        const char* name;
        int k, w, h;
        Release release;
    };
    const Case cases[] = {
        {"unscaled, two buffers", 1, kCx, kCy, Release::AtNextCommit},
        {"enlarged twice, two buffers", 2, 2 * kCx, 2 * kCy, Release::AtNextCommit},
        {"enlarged three times, three buffers", 3, 3 * kCx, 3 * kCy, Release::AfterTwo},
        {"enlarged twice, one buffer", 2, 2 * kCx, 2 * kCy, Release::AtOnce},
        {"unscaled, late frames, any order", 1, kCx, kCy, Release::Random},
        {"enlarged twice, late frames, any order", 2, 2 * kCx, 2 * kCy, Release::Random},
        // The screen does not fit: its right columns and bottom rows stay out
        // (the band's new column comes from beyond the edge); black around.
        {"enlarged twice, cut off", 2, 2 * kCx - 23, 2 * kCy - 9, Release::AtNextCommit},
        {"enlarged twice, black around", 2, 2 * kCx + 13, 2 * kCy + 6, Release::Random},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result with = Run(c.k, c.w, c.h, c.release, true);
        const Result without = Run(c.k, c.w, c.h, c.release, false);
        for (const Result* r : {&with, &without}) {
            SCOPED_TRACE(r == &with ? "moves made in the buffers" : "moves read as changed");
            EXPECT_EQ(r->wrongFrames, 0u) << "commits that did not show the screen";
            EXPECT_EQ(r->undamaged, 0u) << "pixels changed outside the damage";
            EXPECT_GT(r->counts.sentPixels, 0u);
        }
        EXPECT_EQ(without.counts.moves, 0u);
        EXPECT_GE(with.counts.moves, static_cast<uint64_t>(kFrames / 2)) << "the band did not move in the buffers";
        // The band comes from the buffers: what is read from the screen is
        // its new column, the bob's row, the square and what was drawn.
        EXPECT_LT(with.counts.sentPixels * 2, without.counts.sentPixels)
            << with.counts.sentPixels << " read with moves, " << without.counts.sentPixels << " without";
    }
}

}  // namespace
}  // namespace vt::host::wl
