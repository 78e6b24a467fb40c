// The X11 presenter on an Xvfb of the test's own, driven frame by frame: a
// band of texture across the screen scrolls left a pixel a frame and bobs
// up and down, a square moves over it.  The band's move comes with the
// damage, as the GDI reports it, and is made on the server (CopyArea) and
// in the shadow, and what the window shows is read back and
// compared with the screen pixel for pixel: unscaled, enlarged, stretched
// (where nothing is moved), with and without MIT-SHM, with the window
// partly covered by another or off the screen, and with the exposures
// handled late, after further copies carried what they hid.
#include <gtest/gtest.h>
#include <pixman.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/hosts/x11/x11_present.h"
#include "tests/support/xvfb.h"

namespace vt::host::x11 {
namespace {

constexpr int kRootW = 640, kRootH = 480;

// The test's picture: a textured band in rows [y0, y1) that shows the
// texture from column f (the frame) and row Bob(f), and a square that moves
// right two pixels a frame, on a dark background.
struct Picture {
    int sx, sy, y0, y1;
    std::vector<uint32_t> texture;  // tw x th
    int tw = 0, th = 0;

    // With `stripes`, the band is level stripes two rows tall: only its bob
    // changes it, and a row mostly equals the one above.
    Picture(int cx, int cy, int frames, bool stripes = false)
        : sx(cx), sy(cy), y0(cy / 3), y1(cy / 3 + cy / 3) {
        tw = sx + frames + 2;
        th = y1 - y0 + 2;
        texture.resize(static_cast<size_t>(tw) * th);
        uint32_t seed = 12345;
        for (size_t i = 0; i < texture.size(); ++i) {
            seed = seed * 1103515245 + 12345;
            // Few colours, as in drawn mountains: runs of equal pixels.
            const uint32_t shade = stripes ? static_cast<uint32_t>(i / tw / 2) % 5 : (seed >> 16) % 5;
            texture[i] = 0x203040u + shade * 0x1F1F1Fu;
        }
    }
    static int Bob(int f) { return (f / 5) % 3 == 1 ? 1 : 0; }
    // The square's place in frame f.
    gdi::IntRect Square(int f) const {
        const int x = (f * 2) % (sx - 12), y = y0 + (y1 - y0) / 2 - 6;
        return {x, y, x + 12, y + 12};
    }
    // Frame f into the screen's pixels, and what changed as the GDI reports
    // it: after the first frame the band moved left a pixel (and up or down
    // with its bob), so a move, and the changed region is what the move
    // does not bring: the band's new column and row, the square where it
    // is, where it was and where the move carried its old pixels.
    void Draw(int f, uint32_t* px, gdi::ScreenDamage& damage) const {
        if (f == 0) {
            for (int i = 0; i < sx * sy; ++i) px[i] = 0x101020;
            damage.changed.Union(gdi::IntRect{0, 0, sx, sy});
        }
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < sx; ++x)
                px[y * sx + x] = texture[static_cast<size_t>(y - y0 + Bob(f)) * tw + x + f];
        const gdi::IntRect sq = Square(f);
        for (int y = sq.top; y < sq.bottom; ++y)
            for (int x = sq.left; x < sq.right; ++x) px[y * sx + x] = 0xFFE000 - static_cast<uint32_t>(f);
        damage.changed.Union(sq);
        if (f == 0) return;
        const int dx = -1, dy = Bob(f - 1) - Bob(f);
        const gdi::IntRect moved{0, std::max(y0, y0 + dy), sx - 1, std::min(y1, y1 + dy)};
        damage.moves.push_back({moved, dx, dy});
        gdi::Region band(gdi::IntRect{0, y0, sx, y1});
        band.Subtract(moved);
        damage.changed.Union(band);
        const gdi::IntRect old = Square(f - 1);
        damage.changed.Union(old);
        damage.changed.Union(gdi::IntRect{old.left + dx, old.top + dy, old.right + dx, old.bottom + dy});
    }
};

// The server's events for the presenter, as the host hands them on: its
// own connection's to OnEvent, the window's exposures and visibility, which
// come on the test's connection, to Expose and OnEvent (on one connection,
// an exposure's sequence orders it against the copies); with `late`,
// exposures are kept back until Flush, as if the program were busy.
struct Pump {
    xcb_connection_t* c;
    Presenter* p;
    bool late = false;
    std::vector<std::pair<xcb_generic_event_t*, bool>> held;

    void Deliver(xcb_generic_event_t* e, bool own) {
        const uint8_t type = e->response_type & 0x7F;
        if (own || !p->OwnConnection()) {
            if (!p->OnEvent(e) && type == XCB_EXPOSE) {
                auto* x = reinterpret_cast<xcb_expose_event_t*>(e);
                p->Expose(Box{x->x, x->y, x->x + x->width, x->y + x->height}, e->full_sequence);
            }
        } else if (type == XCB_EXPOSE) {
            auto* x = reinterpret_cast<xcb_expose_event_t*>(e);
            p->Expose(Box{x->x, x->y, x->x + x->width, x->y + x->height});
        } else if (type == XCB_VISIBILITY_NOTIFY) {
            p->OnEvent(e);
        }
        std::free(e);
    }
    void Take(xcb_generic_event_t* e, bool own) {
        const uint8_t type = e->response_type & 0x7F;
        if (late && (type == XCB_EXPOSE || type == XCB_GRAPHICS_EXPOSURE)) held.emplace_back(e, own);
        else Deliver(e, own);
    }
    void Read() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) Take(e, false);
        if (p->OwnConnection())
            while (xcb_generic_event_t* e = xcb_poll_for_event(p->Connection())) Take(e, true);
    }
    void Flush() {
        std::vector<std::pair<xcb_generic_event_t*, bool>> now;
        now.swap(held);
        for (auto [e, own] : now) Deliver(e, own);
    }
    // Until the shadow may be written again.
    bool WaitFree() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (p->Busy()) {
            if (std::chrono::steady_clock::now() > until) return false;
            // An exposure taken meanwhile may have put again.
            xcb_flush(c);
            p->Flush();
            pollfd fd{xcb_get_file_descriptor(p->Connection()), POLLIN, 0};
            poll(&fd, 1, 100);
            Read();
        }
        return true;
    }
    // Everything sent so far has been done by the server, and its events taken.
    void Sync() {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (p->OwnConnection()) {
            xcb_connection_t* pc = p->Connection();
            std::free(xcb_get_input_focus_reply(pc, xcb_get_input_focus(pc), nullptr));
        }
        Read();
    }
};

struct View {
    int winW, winH;  // the window
    int ox, oy, vw, vh;  // where the screen shows in it
};

class X11Presenter : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_.emplace(std::to_string(kRootW) + "x" + std::to_string(kRootH) + "x24");
        if (!xvfb_->Ok()) {
            if (xvfb_->Why().find("not installed") != std::string::npos) GTEST_SKIP() << xvfb_->Why();
            FAIL() << xvfb_->Why();
        }
        c_ = xcb_connect(xvfb_->Name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c_));
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    void TearDown() override {
        unsetenv("VANTREL_X11_NO_SHM");
        unsetenv("VANTREL_X11_NO_MOVES");
        if (c_) xcb_disconnect(c_);
        gdi::ShutdownScreen();
    }

    xcb_window_t MakeWindow(int x, int y, int w, int h, uint32_t background, bool events) {
        xcb_window_t id = xcb_generate_id(c_);
        const uint32_t values[] = {
            background, events ? uint32_t{XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_VISIBILITY_CHANGE} : 0u};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, screen_->root, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        return id;
    }
    void Place(xcb_window_t w, int x, int y) {
        const uint32_t xy[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
        xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
    }

    // The window's pixels as the server holds them (the window on the screen
    // and unobscured).
    std::vector<uint32_t> ReadBack(xcb_window_t w, int cx, int cy) {
        std::vector<uint32_t> out;
        auto* r = xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<uint16_t>(cx),
                              static_cast<uint16_t>(cy), ~0u),
            nullptr);
        if (!r) return out;
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
        if (xcb_get_image_data_length(r) == cx * cy * 4) {
            out.assign(data, data + static_cast<size_t>(cx) * cy);
            for (uint32_t& p : out) p &= 0xFFFFFF;
        }
        std::free(r);
        return out;
    }

    // What the window must show: the screen enlarged by an integer scale,
    // or stretched as RENDER's nearest-neighbour transform stretches it
    // (pixman, which the server composites with), black around it.
    static std::vector<uint32_t> Expected(const uint32_t* px, int sx, int sy, const View& v) {
        std::vector<uint32_t> out(static_cast<size_t>(v.winW) * v.winH, 0);
        std::vector<uint32_t> view(static_cast<size_t>(v.vw) * v.vh);
        if (v.vw % sx == 0 && v.vh % sy == 0 && v.vw / sx == v.vh / sy) {
            const int k = v.vw / sx;
            for (int y = 0; y < v.vh; ++y)
                for (int x = 0; x < v.vw; ++x) view[static_cast<size_t>(y) * v.vw + x] = px[(y / k) * sx + x / k];
        } else {
            auto fixed = [](int num, int den) {
                return static_cast<pixman_fixed_t>((static_cast<int64_t>(num) * 65536 + den / 2) / den);
            };
            pixman_image_t* src =
                pixman_image_create_bits(PIXMAN_x8r8g8b8, sx, sy, const_cast<uint32_t*>(px), sx * 4);
            pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, v.vw, v.vh, view.data(), v.vw * 4);
            pixman_transform_t t;
            pixman_transform_init_identity(&t);
            t.matrix[0][0] = fixed(sx, v.vw);
            t.matrix[1][1] = fixed(sy, v.vh);
            pixman_image_set_transform(src, &t);
            pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, v.vw, v.vh);
            pixman_image_unref(src);
            pixman_image_unref(dst);
            for (uint32_t& p : view) p &= 0xFFFFFF;
        }
        for (int y = 0; y < v.vh; ++y)
            for (int x = 0; x < v.vw; ++x)
                out[static_cast<size_t>(y + v.oy) * v.winW + x + v.ox] = view[static_cast<size_t>(y) * v.vw + x];
        return out;
    }

    struct Result {
        size_t differ = 0;       // window pixels unlike the screen's
        uint64_t sent = 0, moves = 0, damaged = 0;
    };
    // Shows `frames` frames of the picture (screen sx x sy) in a window at
    // (x, y) with the view `v`; `during(f)` acts on the server before frame
    // f (maps, moves a cover); the window is placed at (0, 0) last, the
    // exposures delivered, and the window read back.
    Result Show(int sx, int sy, const View& v, int x, int y, int frames, bool late,
                const std::function<void(int)>& during = {}) {
        Result res;
        EXPECT_TRUE(gdi::InitScreen(sx, sy, 32));
        xcb_window_t w = MakeWindow(x, y, v.winW, v.winH, screen_->black_pixel, true);
        // The presenter's own connection may use the window once the server made it.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        Presenter p;
        std::string error;
        EXPECT_TRUE(p.Init(c_, xcb_get_setup(c_), w, screen_->root_depth, screen_->root_visual, sx, sy, error))
            << error;
        p.SetView(v.ox, v.oy, v.vw, v.vh, v.winW, v.winH);
        xcb_map_window(c_, w);
        p.RedrawAll();
        Pump pump{c_, &p, late, {}};
        auto* px = const_cast<uint32_t*>(static_cast<const uint32_t*>(gdi::ScreenPixelsAttachedTo()));
        EXPECT_NE(px, nullptr);
        if (!px) return res;
        Picture pic(sx, sy, frames, stripes_);
        for (int f = 0; f < frames; ++f) {
            if (during) during(f);
            gdi::ScreenDamage damage;
            pic.Draw(f, px, damage);
            EXPECT_TRUE(pump.WaitFree()) << "no completion for the last put";
            p.Present(damage);
            p.Flush();
            xcb_flush(c_);
            pump.Read();
            if (f % 4 == 3) pump.Flush();
        }
        Place(w, 0, 0);
        pump.late = false;
        for (int i = 0; i < 3; ++i) {
            pump.Sync();
            pump.Flush();
        }
        EXPECT_TRUE(pump.WaitFree());
        pump.Sync();
        const std::vector<uint32_t> shown = ReadBack(w, v.winW, v.winH);
        const std::vector<uint32_t> want = Expected(px, sx, sy, v);
        EXPECT_EQ(shown.size(), want.size());
        if (shown.size() == want.size())
            for (size_t i = 0; i < want.size(); ++i) res.differ += shown[i] != want[i];
        else
            res.differ = want.size();
        res.sent = p.SentPixels();
        res.moves = p.Moves();
        res.damaged = p.DamagePixels();
        xcb_destroy_window(c_, w);
        pump.Sync();
        return res;
    }

    std::optional<vt::test::Xvfb> xvfb_;
    bool stripes_ = false;  // the band Show draws (Picture)
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

TEST_F(X11Presenter, MovedBandShowsExactlyTheScreenAtEveryScale) {
    struct Case {
        const char* name;
        int sx, sy;
        View v;
        bool shm;
        bool moves;  // whether the band can move on the server
    };
    const Case cases[] = {
        {"unscaled, MIT-SHM", 320, 240, {320, 240, 0, 0, 320, 240}, true, true},
        {"unscaled, plain images", 320, 240, {320, 240, 0, 0, 320, 240}, false, true},
        {"unscaled, off the window's corner", 300, 200, {320, 240, 10, 20, 300, 200}, true, true},
        {"enlarged three times", 200, 150, {600, 450, 0, 0, 600, 450}, true, true},
        {"enlarged twice, plain images, black around", 150, 100, {320, 240, 10, 20, 300, 200}, false, true},
        // Widths that are no multiple of four leave pixels past the last
        // group of four that an enlarged row is made of.
        {"enlarged four times, odd width", 101, 75, {404, 300, 0, 0, 404, 300}, true, true},
        {"enlarged four times, odd width, plain images", 101, 75, {404, 300, 0, 0, 404, 300}, false, true},
        {"enlarged five times", 67, 48, {335, 240, 0, 0, 335, 240}, true, true},
        {"stretched", 200, 150, {500, 330, 0, 0, 500, 330}, true, false},
        {"stretched, plain images", 200, 150, {330, 470, 0, 0, 330, 470}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shm) unsetenv("VANTREL_X11_NO_SHM");
        else setenv("VANTREL_X11_NO_SHM", "1", 1);
        const Result r = Show(c.sx, c.sy, c.v, 0, 0, 30, false);
        EXPECT_EQ(r.differ, 0u) << "window pixels unlike the screen";
        if (c.moves) {
            EXPECT_GE(r.moves, 25u) << "the band was not moved on the server";
        } else {
            EXPECT_EQ(r.moves, 0u) << "a stretched view cannot move whole pixels";
        }
    }
}

// A frame that ends on a move (left, up or down, with the square changing
// in the band) leaves the window exact, with no later frame to mend what
// the comparison after the move missed.  On level stripes a row mostly
// equals the one above it: a move down compared with rows already brought
// up to date would miss the square's pixels.
TEST_F(X11Presenter, LastFrameMovedEndsExact) {
    struct Case {
        const char* name;
        int frames;  // the last frame moves the band this way
        bool stripes;
        uint64_t minMoves;
    };
    const Case cases[] = {{"left", 8, false, 6},           {"left and up", 6, false, 4},
                          {"left and down", 11, false, 9}, {"down, level stripes", 11, true, 2},
                          {"up, level stripes", 21, true, 3}};
    const View views[] = {{320, 240, 0, 0, 320, 240}, {600, 450, 0, 0, 600, 450}};
    for (const View& v : views)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (v.vw == 600 ? ", enlarged" : ""));
            stripes_ = c.stripes;
            const int sx = v.vw == 600 ? 200 : 320, sy = v.vw == 600 ? 150 : 240;
            const Result r = Show(sx, sy, v, 0, 0, c.frames, false);
            EXPECT_EQ(r.differ, 0u) << "window pixels unlike the screen";
            EXPECT_GE(r.moves, c.minMoves);
            // The stripes only bob: after the first frame, what a move
            // leaves to send is the square where it was and is, and a row
            // and a column of the band at most.
            if (c.stripes) {
                EXPECT_LE(r.sent, static_cast<uint64_t>(sx * sy + c.frames * (2 * 12 * 12 + sx + sy / 3)))
                    << "the shadow did not follow the moves";
            }
        }
    stripes_ = false;
}

// The moves spare most of what was sent: the band's pixels, all changed,
// come from the server, and only the new column, the bob's new row and the
// square are put.
TEST_F(X11Presenter, MovesSendAFractionOfThePixels) {
    const View v{320, 240, 0, 0, 320, 240};
    setenv("VANTREL_X11_NO_MOVES", "1", 1);
    const Result without = Show(320, 240, v, 0, 0, 30, false);
    unsetenv("VANTREL_X11_NO_MOVES");
    const Result with = Show(320, 240, v, 0, 0, 30, false);
    EXPECT_EQ(without.differ, 0u);
    EXPECT_EQ(with.differ, 0u);
    EXPECT_EQ(without.moves, 0u);
    EXPECT_GT(with.moves, 0u);
    EXPECT_EQ(with.damaged, without.damaged);
    EXPECT_LT(with.sent * 5, without.sent) << with.sent << " sent with moves, " << without.sent << " without";
}

// Parts of the window the copies cannot read (under another window, off
// the screen) come back as GraphicsExpose and are drawn again from the
// shadow, also when the exposures are taken only frames later, after
// further copies carried what those parts held; the window shows the
// screen exactly once uncovered.
TEST_F(X11Presenter, CoveredOrOffScreenWindowEndsExact) {
    struct Case {
        const char* name;
        int sx, sy;
        View v;
        int x, y;  // the window's first place
        bool cover, moveCover;
    };
    const Case cases[] = {
        {"covered in the middle", 320, 240, {320, 240, 0, 0, 320, 240}, 0, 0, true, false},
        {"a cover moving across", 320, 240, {320, 240, 0, 0, 320, 240}, 0, 0, true, true},
        {"a cover moving across, enlarged twice", 160, 120, {320, 240, 0, 0, 320, 240}, 0, 0, true, true},
        {"half off the screen's right edge", 320, 240, {320, 240, 0, 0, 320, 240}, kRootW - 160, 0, false, false},
        {"off the left edge, enlarged twice", 160, 120, {320, 240, 0, 0, 320, 240}, -120, 100, false, false},
    };
    for (bool late : {false, true}) {
        for (bool shm : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (late ? ", exposures late" : "") + (shm ? "" : ", plain images"));
                if (shm) unsetenv("VANTREL_X11_NO_SHM");
                else setenv("VANTREL_X11_NO_SHM", "1", 1);
                xcb_window_t cover = 0;
                if (c.cover) cover = MakeWindow(100, 0, 60, 240, screen_->white_pixel, false);
                auto during = [&](int f) {
                    if (!cover) return;
                    if (f == 2) {
                        // Made before the presenter's window: raised over it.
                        const uint32_t above = XCB_STACK_MODE_ABOVE;
                        xcb_configure_window(c_, cover, XCB_CONFIG_WINDOW_STACK_MODE, &above);
                        xcb_map_window(c_, cover);
                    }
                    if (c.moveCover && f > 2) Place(cover, 100 + (f - 2) * 7, (f % 3) * 10);
                    if (f == 24) xcb_unmap_window(c_, cover);
                };
                const Result r = Show(c.sx, c.sy, c.v, c.x, c.y, 30, late, during);
                EXPECT_EQ(r.differ, 0u) << "window pixels unlike the screen";
                EXPECT_GE(r.moves, 25u);
                if (cover) xcb_destroy_window(c_, cover);
            }
        }
    }
}

}  // namespace
}  // namespace vt::host::x11
