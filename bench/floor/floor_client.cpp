// The scene's floor on an X server: a client that does nothing but put the
// pixels the scene really changes on the screen, one frame every 54 ms, the
// way a frugal host would (MIT-SHM, one wakeup a frame, the band of mountains
// scrolled by the server).  Its CPU, and the X server's while it runs, is
// what the saver's own total is held against in bench/run_host_bench.sh.
//
//   bench_floor_client --record FILE [--size WxH] [--frames N] [--merge PIXELS]
//       runs the scene in the process (default settings, past its first 200
//       frames) and writes, frame by frame, what changed on its screen: the
//       whole screen first, then for each frame the band's move, if moving it
//       leaves fewer pixels to send, and the rectangles of pixels that differ
//       from what the screen held (after that move), with their pixels; two
//       rectangles become one where that adds at most PIXELS (256) unchanged
//       pixels, since each is a request;
//   bench_floor_client --play FILE [--frames N] [--verify] [--scale N [--client-scale]]
//       puts the recording on the root window of $DISPLAY, the first frame
//       once and the others in a loop (or N frames, then exits); --verify
//       reads the root window back at the end and compares it with the
//       recording's picture, exit status 1 when they differ.  With --scale,
//       the recording shows enlarged N times at the root's corner, as the
//       saver shows its screen by default on a large display: its pixels go
//       into a pixmap of the recording's size and RENDER enlarges each
//       rectangle onto the root (the band moved in both), or, with
//       --client-scale, the client enlarges them into the segment itself.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gdi/screen.h"
#include "scene/scene.h"
#include "tests/program/scene_rig.h"

namespace {

constexpr char kMagic[8] = {'V', 'T', 'F', 'L', 'O', 'O', 'R', '2'};
constexpr int64_t kFrameNs = int64_t{FRAME_MS} * 1'000'000;  // the saver's timer
constexpr int kWarmUpFrames = 200;     // past the start, where sprites enter the screen

struct Rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// One recorded frame: a move of the band by (mx, my) on the server (when
// `scroll`), which lands on `band`, then the rectangles, whose pixels follow
// one another, rows top down.
struct Frame {
    int32_t scroll = 0;
    Rect band;
    int32_t mx = 0, my = 0;
    std::vector<Rect> rects;
    std::vector<uint32_t> pixels;
};

struct Recording {
    int32_t cx = 0, cy = 0;
    std::vector<Frame> frames;
};

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "bench_floor_client: %s\n", why.c_str());
    std::exit(2);
}

// ---------------------------------------------------------------- record --

// The rectangles of the pixels in which `now` differs from `was`: runs of
// differing pixels on each row, and runs with the same ends on consecutive
// rows as one rectangle.  No unchanged pixel is ever included.
std::vector<Rect> DiffRects(const std::vector<uint32_t>& was, const std::vector<uint32_t>& now, int cx, int cy) {
    std::vector<Rect> rects;
    std::map<std::pair<int, int>, size_t> open;  // (x, x + w) -> rectangle ending on the row above
    for (int y = 0; y < cy; ++y) {
        std::map<std::pair<int, int>, size_t> next;
        const uint32_t* a = &was[size_t(y) * cx];
        const uint32_t* b = &now[size_t(y) * cx];
        for (int x = 0; x < cx;) {
            if (a[x] == b[x]) {
                ++x;
                continue;
            }
            int x0 = x;
            while (x < cx && a[x] != b[x]) ++x;
            auto it = open.find({x0, x});
            size_t i;
            if (it != open.end()) {
                i = it->second;
                ++rects[i].h;
            } else {
                i = rects.size();
                rects.push_back(Rect{x0, y, x - x0, 1});
            }
            next[{x0, x}] = i;
        }
        open = std::move(next);
    }
    return rects;
}

size_t PixelCount(const std::vector<Rect>& rects) {
    size_t n = 0;
    for (const Rect& r : rects) n += size_t(r.w) * size_t(r.h);
    return n;
}

// `screen` with the pixels that land on `dst` brought from (mx, my) away,
// as XCopyArea would move them; the rest stays.
std::vector<uint32_t> Scrolled(const std::vector<uint32_t>& screen, int cx, const Rect& dst, int mx, int my) {
    std::vector<uint32_t> out = screen;
    for (int y = dst.y; y < dst.y + dst.h; ++y)
        std::memcpy(&out[size_t(y) * cx + dst.x], &screen[size_t(y - my) * cx + dst.x - mx], size_t(dst.w) * 4);
    return out;
}

// Where `band` moved by (mx, my) lands within it (and so within the screen).
Rect Landing(const Rect& band, int mx, int my) {
    Rect r{std::max(band.x, band.x + mx), std::max(band.y, band.y + my), 0, 0};
    r.w = std::min(band.x + band.w, band.x + band.w + mx) - r.x;
    r.h = std::min(band.y + band.h, band.y + band.h + my) - r.y;
    return r;
}

// Fewer, larger rectangles: a request costs the X server about as much as
// a few hundred pixels, so two rectangles become their bounding box when
// that adds at most `waste` pixels that did not change (their values are
// the screen's, so the picture stays exact).
std::vector<Rect> Merged(std::vector<Rect> rects, int waste) {
    auto area = [](const Rect& r) { return int64_t(r.w) * r.h; };
    auto bound = [](const Rect& a, const Rect& b) {
        Rect r{std::min(a.x, b.x), std::min(a.y, b.y), 0, 0};
        r.w = std::max(a.x + a.w, b.x + b.w) - r.x;
        r.h = std::max(a.y + a.h, b.y + b.h) - r.y;
        return r;
    };
    for (bool again = waste > 0; again;) {
        again = false;
        std::vector<Rect> out;
        for (const Rect& r : rects) {
            bool merged = false;
            for (Rect& o : out) {
                Rect u = bound(o, r);
                if (area(u) - area(o) - area(r) <= waste) {
                    o = u;
                    merged = again = true;
                    break;
                }
            }
            if (!merged) out.push_back(r);
        }
        rects = std::move(out);
    }
    return rects;
}

// The band scrolls one pixel left and bobs one pixel up or down: of those
// moves (and none), the one that leaves the fewest changed pixels is taken.
Frame FrameOf(const std::vector<uint32_t>& was, const std::vector<uint32_t>& now, int cx, int cy,
              const Rect& band, int waste, size_t& changed) {
    Frame f;
    f.rects = DiffRects(was, now, cx, cy);
    for (int mx = -1; mx <= 0; ++mx)
        for (int my = -1; my <= 1; ++my) {
            Rect dst = Landing(band, mx, my);
            if ((mx == 0 && my == 0) || dst.w <= 0 || dst.h <= 0) continue;
            std::vector<Rect> moved = DiffRects(Scrolled(was, cx, dst, mx, my), now, cx, cy);
            if (PixelCount(moved) < PixelCount(f.rects)) {
                f.scroll = 1;
                f.band = dst;
                f.mx = mx;
                f.my = my;
                f.rects = std::move(moved);
            }
        }
    changed = PixelCount(f.rects);
    f.rects = Merged(std::move(f.rects), waste);
    f.pixels.reserve(PixelCount(f.rects));
    for (const Rect& r : f.rects)
        for (int y = r.y; y < r.y + r.h; ++y) {
            const uint32_t* row = &now[size_t(y) * cx + r.x];
            f.pixels.insert(f.pixels.end(), row, row + r.w);
        }
    return f;
}

// What a screen holding `px` holds after frame `f`.
void ApplyFrame(std::vector<uint32_t>& px, int cx, const Frame& f) {
    if (f.scroll) px = Scrolled(px, cx, f.band, f.mx, f.my);
    const uint32_t* src = f.pixels.data();
    for (const Rect& r : f.rects)
        for (int y = r.y; y < r.y + r.h; ++y, src += r.w) std::memcpy(&px[size_t(y) * cx + r.x], src, size_t(r.w) * 4);
}

std::vector<uint32_t> ReadScreen(int cx, int cy) {
    std::vector<uint32_t> px(size_t(cx) * cy);
    vt::gdi::ReadScreenRgb(vt::gdi::IntRect{0, 0, cx, cy}, px.data(), cx);
    return px;
}

template <typename T>
void Put(std::ofstream& out, const T& v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
}

int Record(const std::string& path, int cx, int cy, int frames, int waste) {
    scene_rig::VirtualHost host;
    HWND hwnd = scene_rig::OpenSceneWindow(host, cx, cy, 32, "FloorRecord");
    if (!hwnd) Fail("the scene's screen could not be set up at that size");
    scene_rig::ApplySettings(scene_rig::DefaultSettings());
    scene_rig::ResetProgramCounters();
    if (!CreateScene(hwnd)) Fail("the scene could not be set up");
    for (int i = 0; i < kWarmUpFrames; ++i) AnimateScene();

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) Fail("cannot write " + path + ": " + std::strerror(errno));
    out.write(kMagic, sizeof kMagic);
    Put(out, int32_t(cx));
    Put(out, int32_t(cy));
    Put(out, int32_t(frames + 1));

    std::vector<uint32_t> was(size_t(cx) * cy, 0xFFFFFFFFu);  // differs from every pixel
    size_t sent = 0, changedTotal = 0, requests = 0;
    for (int i = 0; i <= frames; ++i) {
        if (i > 0) AnimateScene();
        std::vector<uint32_t> now = ReadScreen(cx, cy);
        RECT rc = rcMountains;
        Rect band{std::max<int32_t>(rc.left, 0), std::max<int32_t>(rc.top, 0), 0, 0};
        band.w = std::min<int32_t>(rc.right, cx) - band.x;
        band.h = std::min<int32_t>(rc.bottom, cy) - band.y;
        size_t changed = 0;
        Frame f = FrameOf(was, now, cx, cy, band, waste, changed);
        // The frame must bring the screen it follows to the scene's picture exactly.
        ApplyFrame(was, cx, f);
        if (was != now) Fail("frame " + std::to_string(i) + " does not reproduce the scene's screen");
        if (i > 0) {
            sent += f.pixels.size();
            changedTotal += changed;
            requests += f.rects.size() + size_t(f.scroll);
        }
        Put(out, f.scroll);
        Put(out, f.band);
        Put(out, f.mx);
        Put(out, f.my);
        Put(out, uint32_t(f.rects.size()));
        for (const Rect& r : f.rects) Put(out, r);
        out.write(reinterpret_cast<const char*>(f.pixels.data()), std::streamsize(f.pixels.size() * 4));
        was = std::move(now);
    }
    DestroyScene(hwnd);
    scene_rig::CloseSceneWindow(hwnd, "FloorRecord");
    out.close();
    if (!out) Fail("cannot write " + path);
    const double n = frames ? double(frames) : 1.0;
    std::printf("recorded %d frames at %dx%d: %.0f changed pixels a frame, %.0f sent in %.1f requests\n", frames,
                cx, cy, double(changedTotal) / n, double(sent) / n, double(requests) / n);
    return 0;
}

// ------------------------------------------------------------------ play --

template <typename T>
bool Get(std::ifstream& in, T& v) {
    return bool(in.read(reinterpret_cast<char*>(&v), sizeof v));
}

Recording Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path + ": " + std::strerror(errno));
    char magic[sizeof kMagic];
    Recording rec;
    int32_t n = 0;
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !Get(in, rec.cx) ||
        !Get(in, rec.cy) || !Get(in, n) || rec.cx <= 0 || rec.cy <= 0 || rec.cx > 16384 || rec.cy > 16384 ||
        n <= 0)
        Fail(path + " is not a floor recording");
    for (int32_t i = 0; i < n; ++i) {
        Frame f;
        uint32_t count = 0;
        if (!Get(in, f.scroll) || !Get(in, f.band) || !Get(in, f.mx) || !Get(in, f.my) || !Get(in, count))
            Fail(path + " is cut short");
        const Rect screen{0, 0, rec.cx, rec.cy};
        auto inside = [&](const Rect& r) {
            return r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.w <= screen.w - r.x && r.h <= screen.h - r.y;
        };
        const Rect from{f.band.x - f.mx, f.band.y - f.my, f.band.w, f.band.h};
        if (f.scroll && (!inside(f.band) || !inside(from))) Fail(path + " holds a band outside the screen");
        size_t pixels = 0;
        for (uint32_t k = 0; k < count; ++k) {
            Rect r;
            if (!Get(in, r) || !inside(r)) Fail(path + " holds a rectangle outside the screen");
            pixels += size_t(r.w) * size_t(r.h);
            f.rects.push_back(r);
        }
        f.pixels.resize(pixels);
        if (!in.read(reinterpret_cast<char*>(f.pixels.data()), std::streamsize(pixels * 4)))
            Fail(path + " is cut short");
        rec.frames.push_back(std::move(f));
    }
    return rec;
}

// How a recording is shown: its own size, or enlarged by the server or by
// the client.
struct Scaling {
    int n = 1;
    bool client = false;
};

// The X connection, the root window and one MIT-SHM segment big enough for
// any frame's pixels.
class Display {
public:
    Display(size_t segmentBytes, int cx, int cy, Scaling scaling) : cx_(cx), cy_(cy), scaling_(scaling) {
        if (scaling.client) segmentBytes *= size_t(scaling.n) * scaling.n;
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_)) Fail("cannot open the display");
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        if (screen_->root_depth != 24 || BitsPerPixel(24) != 32)
            Fail("the root window is not 24-bit true colour in 32-bit pixels");
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_shm_id);
        if (!ext || !ext->present) Fail("the X server has no MIT-SHM");
        shmid_ = shmget(IPC_PRIVATE, std::max<size_t>(segmentBytes, 4), IPC_CREAT | 0600);
        if (shmid_ < 0) Fail(std::string("shmget: ") + std::strerror(errno));
        void* mem = shmat(shmid_, nullptr, 0);
        if (mem == reinterpret_cast<void*>(-1)) Fail(std::string("shmat: ") + std::strerror(errno));
        mem_ = static_cast<uint32_t*>(mem);
        seg_ = xcb_generate_id(conn_);
        xcb_generic_error_t* err = xcb_request_check(conn_, xcb_shm_attach_checked(conn_, seg_, uint32_t(shmid_), 0));
        // Marked for removal now, so that the segment goes with the process however it ends.
        shmctl(shmid_, IPC_RMID, nullptr);
        if (err) {
            std::free(err);
            Fail("the X server cannot attach the shared segment (is it on another machine?)");
        }
        gc_ = xcb_generate_id(conn_);
        const uint32_t noExposures = 0;
        xcb_create_gc(conn_, gc_, screen_->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        if (scaling.n > 1 && !scaling.client) InitRender();
    }
    ~Display() {
        if (pixmap_) {
            xcb_render_free_picture(conn_, src_);
            xcb_render_free_picture(conn_, dst_);
            xcb_free_pixmap(conn_, pixmap_);
        }
        xcb_shm_detach(conn_, seg_);
        xcb_free_gc(conn_, gc_);
        xcb_disconnect(conn_);
        shmdt(mem_);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    int Width() const { return screen_->width_in_pixels; }
    int Height() const { return screen_->height_in_pixels; }

    // Puts one frame: the band's move on the server, then each rectangle
    // from the segment; the last asks for the completion event, which must
    // arrive before the segment is written again.
    void Show(const Frame& f) {
        AwaitCompletion();
        const int n = scaling_.n;
        if (f.scroll) {
            if (pixmap_) Copy(pixmap_, f.band, f.mx, f.my, 1);
            Copy(screen_->root, f.band, f.mx, f.my, n);
        }
        if (scaling_.client) Enlarge(f);
        else std::memcpy(mem_, f.pixels.data(), f.pixels.size() * 4);
        const bool direct = !pixmap_;
        const int k = direct ? n : 1;  // the rectangles' scale in the segment
        uint32_t offset = 0;
        for (size_t i = 0; i < f.rects.size(); ++i) {
            const Rect& r = f.rects[i];
            const bool last = i + 1 == f.rects.size();
            xcb_shm_put_image(conn_, direct ? screen_->root : pixmap_, gc_, uint16_t(r.w * k), uint16_t(r.h * k), 0, 0,
                              uint16_t(r.w * k), uint16_t(r.h * k), int16_t(r.x * k), int16_t(r.y * k), 24,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, last, seg_, offset * 4);
            offset += uint32_t(r.w * k) * uint32_t(r.h * k);
        }
        if (pixmap_)
            for (const Rect& r : f.rects)
                xcb_render_composite(conn_, XCB_RENDER_PICT_OP_SRC, src_, XCB_NONE, dst_, int16_t(r.x * n),
                                     int16_t(r.y * n), 0, 0, int16_t(r.x * n), int16_t(r.y * n), uint16_t(r.w * n),
                                     uint16_t(r.h * n));
        pending_ = !f.rects.empty();
        xcb_flush(conn_);
    }

    // The root window's pixels (after every request so far), 0x00RRGGBB.
    std::vector<uint32_t> ReadRoot() {
        AwaitCompletion();
        std::vector<uint32_t> px;
        xcb_get_image_reply_t* img = xcb_get_image_reply(
            conn_,
            xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, 0, 0, uint16_t(Width()),
                          uint16_t(Height()), ~0u),
            nullptr);
        if (!img) Fail("cannot read the root window back");
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
        px.assign(data, data + size_t(Width()) * Height());
        std::free(img);
        for (uint32_t& p : px) p &= 0x00FFFFFFu;
        return px;
    }

private:
    // The band moved by (mx, my) within `d`, whose pixels are `n` times the
    // recording's.
    void Copy(xcb_drawable_t d, const Rect& band, int mx, int my, int n) {
        xcb_copy_area(conn_, d, d, gc_, int16_t((band.x - mx) * n), int16_t((band.y - my) * n), int16_t(band.x * n),
                      int16_t(band.y * n), uint16_t(band.w * n), uint16_t(band.h * n));
    }

    // Each rectangle's pixels enlarged into the segment, one after another.
    void Enlarge(const Frame& f) {
        const int n = scaling_.n;
        const uint32_t* src = f.pixels.data();
        uint32_t* out = mem_;
        for (const Rect& r : f.rects) {
            const size_t w = size_t(r.w) * n;
            for (int y = 0; y < r.h; ++y, src += r.w) {
                uint32_t* row = out;
                for (int x = 0; x < r.w; ++x)
                    for (int k = 0; k < n; ++k) *out++ = src[x];
                for (int k = 1; k < n; ++k, out += w) std::memcpy(out, row, w * 4);
            }
        }
    }

    // A pixmap of the recording's size, enlarged onto the root by RENDER's
    // nearest-neighbour transform.
    void InitRender() {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_render_id);
        if (!ext || !ext->present) Fail("the X server has no RENDER");
        auto* formats = xcb_render_query_pict_formats_reply(conn_, xcb_render_query_pict_formats(conn_), nullptr);
        if (!formats) Fail("RENDER lists no picture formats");
        xcb_render_pictformat_t format = 0;
        for (auto sc = xcb_render_query_pict_formats_screens_iterator(formats); sc.rem && !format;
             xcb_render_pictscreen_next(&sc))
            for (auto d = xcb_render_pictscreen_depths_iterator(sc.data); d.rem && !format;
                 xcb_render_pictdepth_next(&d))
                for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v))
                    if (v.data->visual == screen_->root_visual) format = v.data->format;
        std::free(formats);
        if (!format) Fail("RENDER has no format for the root window");
        pixmap_ = xcb_generate_id(conn_);
        xcb_create_pixmap(conn_, 24, pixmap_, screen_->root, uint16_t(cx_), uint16_t(cy_));
        src_ = xcb_generate_id(conn_);
        xcb_render_create_picture(conn_, src_, pixmap_, format, 0, nullptr);
        static const char kNearest[] = "nearest";
        xcb_render_set_picture_filter(conn_, src_, sizeof kNearest - 1, kNearest, 0, nullptr);
        const auto inverse = xcb_render_fixed_t((65536 + scaling_.n / 2) / scaling_.n);
        xcb_render_transform_t t{inverse, 0, 0, 0, inverse, 0, 0, 0, 1 << 16};
        xcb_render_set_picture_transform(conn_, src_, t);
        dst_ = xcb_generate_id(conn_);
        xcb_render_create_picture(conn_, dst_, screen_->root, format, 0, nullptr);
    }

    int BitsPerPixel(int depth) const {
        const xcb_setup_t* setup = xcb_get_setup(conn_);
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
            if (it.data->depth == depth) return it.data->bits_per_pixel;
        return 0;
    }

    // Events that came meanwhile are taken without waiting; only when the
    // last frame's completion has not come yet does this block.
    void AwaitCompletion() {
        const uint8_t completion = xcb_get_extension_data(conn_, &xcb_shm_id)->first_event + XCB_SHM_COMPLETION;
        while (pending_) {
            xcb_generic_event_t* ev = xcb_poll_for_event(conn_);
            if (!ev) ev = xcb_wait_for_event(conn_);
            if (!ev) Fail("the display connection was lost");
            if ((ev->response_type & 0x7F) == completion) pending_ = false;
            if (ev->response_type == 0) Fail("the X server reported an error");
            std::free(ev);
        }
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    int shmid_ = -1;
    uint32_t* mem_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    xcb_gcontext_t gc_ = 0;
    bool pending_ = false;
    int cx_ = 0, cy_ = 0;
    Scaling scaling_;
    xcb_pixmap_t pixmap_ = 0;
    xcb_render_picture_t src_ = 0, dst_ = 0;
};

// What the screen holds after frames 0..n-1 of the loop, the way Play runs
// them.
std::vector<uint32_t> Expected(const Recording& rec, long n) {
    std::vector<uint32_t> px(size_t(rec.cx) * rec.cy, 0);
    for (long i = 0; i < n; ++i)
        ApplyFrame(px, rec.cx, rec.frames[i == 0 ? 0 : size_t(1 + (i - 1) % long(rec.frames.size() - 1))]);
    return px;
}

int64_t Ns(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }
timespec AtNs(int64_t ns) { return timespec{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)}; }
int64_t NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return Ns(t);
}

// The recording's picture enlarged n times, as the root's corner shows it.
std::vector<uint32_t> Enlarged(const std::vector<uint32_t>& px, int cx, int cy, int n) {
    std::vector<uint32_t> out;
    out.reserve(size_t(cx) * n * cy * n);
    for (int y = 0; y < cy * n; ++y)
        for (int x = 0; x < cx * n; ++x) out.push_back(px[size_t(y / n) * cx + x / n]);
    return out;
}

int Play(const std::string& path, long frames, bool verify, Scaling scaling) {
    Recording rec = Load(path);
    size_t most = 0;
    for (const Frame& f : rec.frames) most = std::max(most, f.pixels.size() * 4);
    Display dpy(most, rec.cx, rec.cy, scaling);
    const int n = scaling.n;
    // Enlarged, the recording takes the corner of a screen that may be a little larger.
    const bool fits = n == 1 ? dpy.Width() == rec.cx && dpy.Height() == rec.cy
                             : rec.cx * n <= dpy.Width() && rec.cy * n <= dpy.Height() &&
                                   (rec.cx + 1) * n > dpy.Width() && (rec.cy + 1) * n > dpy.Height();
    if (!fits)
        Fail("the recording is " + std::to_string(rec.cx) + "x" + std::to_string(rec.cy) +
             (n > 1 ? " (enlarged " + std::to_string(n) + " times)" : std::string()) + ", the screen " +
             std::to_string(dpy.Width()) + "x" + std::to_string(dpy.Height()));
    if (rec.frames.size() < 2 && frames != 1) Fail(path + " holds no frame after the first");

    int64_t next = NowNs();
    for (long i = 0; frames < 0 || i < frames; ++i) {
        const size_t k = i == 0 ? 0 : size_t(1 + (i - 1) % long(rec.frames.size() - 1));
        dpy.Show(rec.frames[k]);
        next += kFrameNs;
        // A frame late by more than an interval starts the beat again rather than catching up.
        const int64_t now = NowNs();
        if (now - next > kFrameNs) next = now;
        if (frames >= 0 && i + 1 == frames) break;
        const timespec at = AtNs(next);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }
    if (!verify) return 0;
    const std::vector<uint32_t> want = Enlarged(Expected(rec, frames), rec.cx, rec.cy, n);
    const std::vector<uint32_t> got = dpy.ReadRoot();
    const int w = rec.cx * n;
    size_t differ = 0;
    for (size_t i = 0; i < want.size(); ++i) differ += want[i] != got[(i / w) * size_t(dpy.Width()) + i % w];
    if (differ) {
        std::fprintf(stderr, "bench_floor_client: %zu pixels on the screen differ from the recording\n", differ);
        return 1;
    }
    std::printf("the screen equals the recording after %ld frames\n", frames);
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_floor_client --record FILE [--size WxH] [--frames N] [--merge PIXELS]\n"
                 "       bench_floor_client --play FILE [--frames N] [--verify] [--scale N [--client-scale]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string record, play;
    int cx = 1920, cy = 1080;
    long frames = -1;
    int waste = 256;
    bool verify = false;
    Scaling scaling;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--record" && hasValue) {
            record = argv[++i];
        } else if (a == "--play" && hasValue) {
            play = argv[++i];
        } else if (a == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &cx, &cy) != 2 || cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384)
                return Usage();
        } else if (a == "--frames" && hasValue) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (*end || frames <= 0 || frames > 100'000'000) return Usage();
        } else if (a == "--merge" && hasValue) {
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            if (*end || v < 0 || v > 1'000'000) return Usage();
            waste = int(v);
        } else if (a == "--verify") {
            verify = true;
        } else if (a == "--scale" && hasValue) {
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            if (*end || v < 1 || v > 16) return Usage();
            scaling.n = int(v);
        } else if (a == "--client-scale") {
            scaling.client = true;
        } else {
            return Usage();
        }
    }
    if (record.empty() == play.empty()) return Usage();
    if (!record.empty()) return Record(record, cx, cy, frames < 0 ? 185 : int(frames), waste);
    if (verify && frames < 0) return Usage();
    if (scaling.client && scaling.n == 1) return Usage();
    return Play(play, frames, verify, scaling);
}
