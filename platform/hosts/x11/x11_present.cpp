#include "platform/hosts/x11/x11_present.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/screen.h"

namespace vt::host::x11 {
namespace {

// Unchanged pixels between two changed ones on a row are sent with them
// when fewer than this: a request of its own costs more than they do.
constexpr int kMergeGap = 32;
// Rows are compared this many pixels at a time.
constexpr int kBlock = 16;
// The staging segment of an enlarged view holds as many pixels as the view
// (up to this many): only the pages the largest present writes are ever
// touched, and so resident.
constexpr size_t kStagePixels = size_t{1} << 24;
// Plain images go in requests of at most this many bytes, so that the
// buffer enlarging them stays small.
constexpr uint32_t kPlainPutBytes = 1u << 20;

// A private segment of `bytes` attached on the server, marked for removal at
// once so that it goes with the process however it ends; 0 when it cannot
// be had.
xcb_shm_seg_t AttachSegment(xcb_connection_t* c, size_t bytes, void*& addr) {
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return 0;
    addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        addr = nullptr;
        return 0;
    }
    xcb_shm_seg_t seg = xcb_generate_id(c);
    // A server on another machine cannot reach the segment: it says so here,
    // once, and the host sends plain images instead.
    xcb_generic_error_t* e = xcb_request_check(c, xcb_shm_attach_checked(c, seg, static_cast<uint32_t>(id), 1));
    shmctl(id, IPC_RMID, nullptr);  // gone once both sides let go
    if (e) {
        std::free(e);
        shmdt(addr);
        addr = nullptr;
        return 0;
    }
    return seg;
}

}  // namespace

bool CanDraw(const xcb_setup_t* setup, uint8_t depth, xcb_visualid_t visual) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || depth != 24) return false;
    bool bpp32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) bpp32 = f.data->bits_per_pixel == 32;
    if (!bpp32) return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                           v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    return false;
}

namespace {

int64_t Floor(int64_t a, int64_t b) { return a / b; }
int64_t Ceil(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

namespace {

// A second connection to the display that `main` speaks to, not inherited by
// what the program may start; nullptr when it cannot be had.
xcb_connection_t* SecondConnection() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    fcntl(xcb_get_file_descriptor(c), F_SETFD, FD_CLOEXEC);
    for (const xcb_extension_t* ext : {&xcb_shm_id, &xcb_render_id})
        xcb_prefetch_extension_data(c, const_cast<xcb_extension_t*>(ext));
    return c;
}

}  // namespace

bool Presenter::Init(xcb_connection_t* main, const xcb_setup_t* setup, xcb_window_t window, uint8_t depth,
                     xcb_visualid_t visual, int sx, int sy, std::string& error) {
    if (!std::getenv("VANTREL_X11_ONE_CONNECTION")) own_ = SecondConnection();
    xcb_connection_t* c = own_ ? own_ : main;
    c_ = c;
    window_ = window;
    depth_ = depth;
    visual_ = visual;
    sx_ = sx;
    sy_ = sy;
    ox_ = oy_ = 0;
    vw_ = winW_ = sx;
    vh_ = winH_ = sy;
    if (!CanDraw(setup, depth, visual)) {
        error = "the X window's format (depth " + std::to_string(depth) +
                ") is not 24-bit true colour, the only one drawn";
        return false;
    }
    maxPutBytes_ = xcb_get_maximum_request_length(c) * 4 - 64;
    gc_ = xcb_generate_id(c);
    const uint32_t values[] = {0, 0};  // black foreground, no graphics exposures
    xcb_create_gc(c, gc_, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    row_.resize(static_cast<size_t>(sx));
    // The screen's pixels live here, where the comparison reads them in
    // place (true colour; the palette device is read out row by row).
    screen_.assign(static_cast<size_t>(sx) * sy, 0);
    if (!gdi::AttachScreenPixels(screen_.data(), static_cast<size_t>(sx) * 4)) std::vector<uint32_t>().swap(screen_);
    if (!InitShm(error)) {
        ownShadow_.assign(static_cast<size_t>(sx) * sy, 0);
        shadow_ = ownShadow_.data();
    }
    render_ = InitRender();
    return true;
}

bool Presenter::InitShm(std::string& error) {
    (void)error;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_shm_id);
    if (!ext || !ext->present || std::getenv("VANTREL_X11_NO_SHM")) return false;
    xcb_shm_query_version_reply_t* v = xcb_shm_query_version_reply(c_, xcb_shm_query_version(c_), nullptr);
    if (!v) return false;
    std::free(v);
    size_t bytes = static_cast<size_t>(sx_) * sy_ * 4;
    void* addr = nullptr;
    xcb_shm_seg_t seg = AttachSegment(c_, bytes, addr);
    if (!seg) return false;
    std::memset(addr, 0, bytes);
    shmSeg_ = seg;
    shmAddr_ = addr;
    shadow_ = static_cast<uint32_t*>(addr);
    return true;
}

bool Presenter::InitRender() {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_render_id);
    if (!ext || !ext->present) return false;
    auto* v = xcb_render_query_version_reply(c_, xcb_render_query_version(c_, 0, 11), nullptr);
    if (!v) return false;
    std::free(v);
    auto* formats = xcb_render_query_pict_formats_reply(c_, xcb_render_query_pict_formats(c_), nullptr);
    if (!formats) return false;
    for (auto s = xcb_render_query_pict_formats_screens_iterator(formats); s.rem && !format_;
         xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem && !format_; xcb_render_pictdepth_next(&d))
            for (auto pv = xcb_render_pictdepth_visuals_iterator(d.data); pv.rem; xcb_render_pictvisual_next(&pv))
                if (pv.data->visual == visual_) {
                    format_ = pv.data->format;
                    break;
                }
    std::free(formats);
    return format_ != 0;
}

// The staging segment, made when an enlarged view first needs it.
bool Presenter::InitStaging() {
    if (stageSeg_ || stageFailed_ || !shmSeg_) return stageSeg_ != 0;
    stageCap_ = std::min(kStagePixels, static_cast<size_t>(vw_) * vh_);
    void* addr = nullptr;
    stageSeg_ = AttachSegment(c_, stageCap_ * 4, addr);
    stageFailed_ = !stageSeg_;
    stage_ = static_cast<uint32_t*>(addr);
    return stageSeg_ != 0;
}

// The pixmap and the pictures are made when a view first needs them.
void Presenter::SetView(int ox, int oy, int vw, int vh, int winW, int winH) {
    winW_ = winW;
    winH_ = winH;
    vw = std::max(1, vw);
    vh = std::max(1, vh);
    k_ = vw % sx_ == 0 && vw / sx_ == vh / sy_ && vh % sy_ == 0 ? vw / sx_ : 0;
    if (!k_ && !render_) {
        // Without RENDER a stretched screen shows at its own size, at the view's place.
        vw = sx_;
        vh = sy_;
        k_ = 1;
    }
    ox_ = ox;
    oy_ = oy;
    vw_ = vw;
    vh_ = vh;
    if (!Stretched()) return;
    if (!pixmap_) {
        pixmap_ = xcb_generate_id(c_);
        xcb_create_pixmap(c_, depth_, pixmap_, window_, static_cast<uint16_t>(sx_), static_cast<uint16_t>(sy_));
        srcPicture_ = xcb_generate_id(c_);
        xcb_render_create_picture(c_, srcPicture_, pixmap_, format_, 0, nullptr);
        static const char kNearest[] = "nearest";
        xcb_render_set_picture_filter(c_, srcPicture_, sizeof kNearest - 1, kNearest, 0, nullptr);
        dstPicture_ = xcb_generate_id(c_);
        xcb_render_create_picture(c_, dstPicture_, window_, format_, 0, nullptr);
        pixmapFresh_ = false;
    }
    // Destination points map back to the screen's pixel centres.
    auto fixed = [](int num, int den) {
        return static_cast<xcb_render_fixed_t>((static_cast<int64_t>(num) * 65536 + den / 2) / den);
    };
    xcb_render_transform_t t{fixed(sx_, vw_), 0, 0, 0, fixed(sy_, vh_), 0, 0, 0, 1 << 16};
    xcb_render_set_picture_transform(c_, srcPicture_, t);
}

Presenter::~Presenter() {
    if (!screen_.empty() && gdi::ScreenPixelsAttachedTo() == screen_.data()) gdi::DetachScreenPixels();
    if (shmAddr_) shmdt(shmAddr_);
    if (stage_) shmdt(stage_);
    if (own_) xcb_disconnect(own_);
}

namespace {

// One row of `n` pixels, each repeated K times (K known to the compiler for
// the common scales, so that the loop is unrolled).
template <int K>
uint32_t* Repeat(const uint32_t* src, int n, uint32_t* out, int k) {
    const int times = K ? K : k;
    for (int x = 0; x < n; ++x)
        for (int i = 0; i < times; ++i) *out++ = src[x];
    return out;
}

}  // namespace

// Rows y0.. of the box, enlarged k_ times, packed into `out`.
void Presenter::Enlarge(const Box& r, int y0, int rows, uint32_t* out) const {
    const int k = k_, n = r.x1 - r.x0;
    const size_t w = static_cast<size_t>(n) * k;
    for (int y = y0; y < y0 + rows; ++y) {
        const uint32_t* src = shadow_ + static_cast<size_t>(y) * sx_ + r.x0;
        uint32_t* row = out;
        switch (k) {
            case 2: out = Repeat<2>(src, n, out, k); break;
            case 3: out = Repeat<3>(src, n, out, k); break;
            case 4: out = Repeat<4>(src, n, out, k); break;
            default: out = Repeat<0>(src, n, out, k); break;
        }
        for (int i = 1; i < k; ++i, out += w) std::memcpy(out, row, w * 4);
    }
}

// The box enlarged onto the window: from the staging segment, or through
// the socket in pieces within the server's request size.
void Presenter::PutEnlarged(const Box& r, bool staged, bool notify) {
    const int k = k_;
    const int w = (r.x1 - r.x0) * k, dx = ox_ + r.x0 * k, dy = oy_ + r.y0 * k;
    ++puts_;
    if (staged) {
        const size_t pixels = static_cast<size_t>(w) * (r.y1 - r.y0) * k;
        Enlarge(r, r.y0, r.y1 - r.y0, stage_ + stageUsed_);
        xcb_void_cookie_t cookie = xcb_shm_put_image(
            c_, window_, gc_, static_cast<uint16_t>(w), static_cast<uint16_t>((r.y1 - r.y0) * k), 0, 0,
            static_cast<uint16_t>(w), static_cast<uint16_t>((r.y1 - r.y0) * k), static_cast<int16_t>(dx),
            static_cast<int16_t>(dy), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, notify ? 1 : 0, stageSeg_,
            static_cast<uint32_t>(stageUsed_ * 4));
        stageUsed_ += pixels;
        if (notify) {
            busy_ = true;
            busySeq_ = cookie.sequence;
            busySeg_ = stageSeg_;
        }
        return;
    }
    const uint32_t rowBytes = static_cast<uint32_t>(w) * 4 * k;  // one screen row, enlarged
    const int rowsPerPut = std::max(1, static_cast<int>(std::min(maxPutBytes_, kPlainPutBytes) / rowBytes));
    for (int y = r.y0; y < r.y1; y += rowsPerPut) {
        const int n = std::min(rowsPerPut, r.y1 - y);
        packed_.resize(static_cast<size_t>(w) * n * k);
        Enlarge(r, y, n, packed_.data());
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(w),
                      static_cast<uint16_t>(n * k), static_cast<int16_t>(dx), static_cast<int16_t>(dy + (y - r.y0) * k),
                      0, depth_, rowBytes * n, reinterpret_cast<const uint8_t*>(packed_.data()));
    }
}

void Presenter::Put(xcb_drawable_t target, const Box& r, bool notify) {
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (w <= 0 || h <= 0) return;
    const bool toWindow = target == window_;
    const int dx = toWindow ? ox_ + r.x0 : r.x0, dy = toWindow ? oy_ + r.y0 : r.y0;
    ++puts_;
    if (shmSeg_) {
        xcb_void_cookie_t cookie = xcb_shm_put_image(
            c_, target, gc_, static_cast<uint16_t>(sx_), static_cast<uint16_t>(sy_), static_cast<uint16_t>(r.x0),
            static_cast<uint16_t>(r.y0), static_cast<uint16_t>(w), static_cast<uint16_t>(h), static_cast<int16_t>(dx),
            static_cast<int16_t>(dy), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, notify ? 1 : 0, shmSeg_, 0);
        if (notify) {
            busy_ = true;
            busySeq_ = cookie.sequence;
            busySeg_ = shmSeg_;
        }
        return;
    }
    // Plain images: whole rows (or the packed rectangle) within the
    // server's request size.
    const int rowsPerPut = std::max(1, static_cast<int>(maxPutBytes_ / (static_cast<uint32_t>(w) * 4)));
    for (int y = r.y0; y < r.y1; y += rowsPerPut) {
        const int n = std::min(rowsPerPut, r.y1 - y);
        const uint32_t* data = Row(y) + r.x0;
        if (w != sx_ && n > 1) {
            packed_.resize(static_cast<size_t>(w) * n);
            for (int k = 0; k < n; ++k)
                std::memcpy(packed_.data() + static_cast<size_t>(k) * w, Row(y + k) + r.x0, static_cast<size_t>(w) * 4);
            data = packed_.data();
        }
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc_, static_cast<uint16_t>(w), static_cast<uint16_t>(n),
                      static_cast<int16_t>(dx), static_cast<int16_t>(dy + (y - r.y0)), 0, depth_,
                      static_cast<uint32_t>(w) * n * 4, reinterpret_cast<const uint8_t*>(data));
    }
}

void Presenter::Composite(const Box& b) {
    const int64_t X0 = Floor(int64_t{b.x0} * vw_, sx_), X1 = Ceil(int64_t{b.x1} * vw_, sx_);
    const int64_t Y0 = Floor(int64_t{b.y0} * vh_, sy_), Y1 = Ceil(int64_t{b.y1} * vh_, sy_);
    if (X1 <= X0 || Y1 <= Y0) return;
    xcb_render_composite(c_, XCB_RENDER_PICT_OP_SRC, srcPicture_, XCB_NONE, dstPicture_, static_cast<int16_t>(X0),
                         static_cast<int16_t>(Y0), 0, 0, static_cast<int16_t>(ox_ + X0), static_cast<int16_t>(oy_ + Y0),
                         static_cast<uint16_t>(X1 - X0), static_cast<uint16_t>(Y1 - Y0));
}

void Presenter::FillBlack(const Box& a) {
    if (a.x1 <= a.x0 || a.y1 <= a.y0) return;
    xcb_rectangle_t r{static_cast<int16_t>(a.x0), static_cast<int16_t>(a.y0), static_cast<uint16_t>(a.x1 - a.x0),
                      static_cast<uint16_t>(a.y1 - a.y0)};
    xcb_poly_fill_rectangle(c_, window_, gc_, 1, &r);
}

// The pixmap missed what was put straight into the window meanwhile.
void Presenter::UpdatePixmap() {
    if (pixmapFresh_) return;
    Put(pixmap_, Box{0, 0, sx_, sy_}, false);
    pixmapFresh_ = true;
}

// Compares the box with the shadow row by row, brings the shadow up to date
// and collects the changed spans, grown down into rectangles where rows
// change alike.
void Presenter::DiffBox(const Box& b) {
    const int w = b.x1 - b.x0;
    open_.clear();
    for (int y = b.y0; y < b.y1; ++y) {
        const uint32_t* now;
        if (screen_.empty()) {
            gdi::ReadScreenRgb(gdi::IntRect{b.x0, y, b.x1, y + 1}, row_.data(), w);
            now = row_.data();
        } else {
            now = screen_.data() + static_cast<size_t>(y) * sx_ + b.x0;
        }
        uint32_t* old = Row(y) + b.x0;
        size_t o = 0;
        int x = 0;
        // Most rows of a damaged rectangle are unchanged, or change in a
        // few places: equal runs are skipped a block at a time.
        if (std::memcmp(old, now, static_cast<size_t>(w) * 4) == 0) x = w;
        while (x < w) {
            while (x + kBlock <= w && std::memcmp(old + x, now + x, kBlock * 4) == 0) x += kBlock;
            while (x < w && old[x] == now[x]) ++x;
            if (x == w) break;
            // The span runs on, a block at a time, until kMergeGap pixels
            // in a row are unchanged; its end is then trimmed to the last
            // changed pixel.
            const int start = x;
            int end = x + 1, equal = 0;
            for (int k = x + 1; k < w && equal < kMergeGap;) {
                const int n = std::min(kBlock, w - k);
                if (std::memcmp(old + k, now + k, static_cast<size_t>(n) * 4) == 0) {
                    equal += n;
                } else {
                    equal = 0;
                    end = k + n;
                }
                k += n;
            }
            while (end > start + 1 && old[end - 1] == now[end - 1]) --end;
            std::memcpy(old + start, now + start, static_cast<size_t>(end - start) * 4);
            x = end;
            const int a = b.x0 + start, e = b.x0 + end;
            while (o < open_.size() && open_[o].x1 + kMergeGap < a) done_.push_back(open_[o++]);
            // A span about as wide as the rectangle above it grows it by a
            // row (by at most kMergeGap unchanged pixels a side).
            if (o < open_.size() && std::abs(open_[o].x0 - a) <= kMergeGap && std::abs(open_[o].x1 - e) <= kMergeGap) {
                Box grown = open_[o++];
                grown.x0 = std::min(grown.x0, a);
                grown.x1 = std::max(grown.x1, e);
                grown.y1 = y + 1;
                next_.push_back(grown);
            } else {
                next_.push_back(Box{a, y, e, y + 1});
            }
        }
        while (o < open_.size()) done_.push_back(open_[o++]);
        open_.swap(next_);
        next_.clear();
    }
    done_.insert(done_.end(), open_.begin(), open_.end());
    open_.clear();
}

void Presenter::Present(const gdi::Region& damage) {
    done_.clear();
    for (const pixman_box32_t& pb : damage.Boxes()) {
        Box b{std::max(pb.x1, 0), std::max(pb.y1, 0), std::min(pb.x2, sx_), std::min(pb.y2, sy_)};
        if (b.x1 <= b.x0 || b.y1 <= b.y0) continue;
        damaged_ += static_cast<uint64_t>(b.x1 - b.x0) * (b.y1 - b.y0);
        DiffBox(b);
    }
    if (done_.empty()) return;
    if (k_ > 1) {
        // All of the present through the staging segment, or none of it:
        // its last put's completion frees the whole segment.
        size_t pixels = 0;
        for (const Box& r : done_) pixels += static_cast<size_t>(r.x1 - r.x0) * (r.y1 - r.y0) * k_ * k_;
        const bool staged = pixels <= kStagePixels && InitStaging() && pixels <= stageCap_;
        stageUsed_ = 0;
        for (size_t i = 0; i < done_.size(); ++i) {
            const Box& r = done_[i];
            sent_ += static_cast<uint64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
            PutEnlarged(r, staged, staged && i + 1 == done_.size());
        }
        pixmapFresh_ = false;
        return;
    }
    const bool stretched = Stretched();
    if (stretched) UpdatePixmap();
    const xcb_drawable_t target = stretched ? pixmap_ : window_;
    for (size_t i = 0; i < done_.size(); ++i) {
        const Box& r = done_[i];
        sent_ += static_cast<uint64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
        Put(target, r, shmSeg_ && i + 1 == done_.size());
    }
    if (!stretched) {
        pixmapFresh_ = false;
        return;
    }
    for (const Box& r : done_) Composite(r);
}

void Presenter::Expose(const Box& a) {
    const Box view{ox_, oy_, ox_ + vw_, oy_ + vh_};
    FillBlack(Box{a.x0, a.y0, a.x1, std::min(a.y1, view.y0)});
    FillBlack(Box{a.x0, std::max(a.y0, view.y1), a.x1, a.y1});
    const int y0 = std::max(a.y0, view.y0), y1 = std::min(a.y1, view.y1);
    FillBlack(Box{a.x0, y0, std::min(a.x1, view.x0), y1});
    FillBlack(Box{std::max(a.x0, view.x1), y0, a.x1, y1});
    const Box in{std::max(a.x0, view.x0), y0, std::min(a.x1, view.x1), y1};
    if (in.x1 <= in.x0 || in.y1 <= in.y0) return;
    // The part of the screen under the area, rounded outwards.
    const Box s{static_cast<int>(Floor(int64_t{in.x0 - ox_} * sx_, vw_)),
                static_cast<int>(Floor(int64_t{in.y0 - oy_} * sy_, vh_)),
                std::min(sx_, static_cast<int>(Ceil(int64_t{in.x1 - ox_} * sx_, vw_))),
                std::min(sy_, static_cast<int>(Ceil(int64_t{in.y1 - oy_} * sy_, vh_)))};
    // The staging segment may still be read by the server: exposures go
    // through the socket.
    if (k_ > 1) {
        PutEnlarged(s, false, false);
        return;
    }
    if (!Stretched()) {
        Put(window_, s, false);
        return;
    }
    UpdatePixmap();
    Composite(s);
}

void Presenter::RedrawAll() { Expose(Box{0, 0, winW_, winH_}); }

bool Presenter::OnEvent(const xcb_generic_event_t* e) {
    if (!busy_) return false;
    if (e->response_type == 0) {
        // The last put failed (its window went): no completion will come.
        const auto* err = reinterpret_cast<const xcb_generic_error_t*>(e);
        if (static_cast<uint16_t>(err->sequence) == static_cast<uint16_t>(busySeq_)) busy_ = false;
        return false;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_shm_id);
    if (!ext || (e->response_type & 0x7F) != ext->first_event + XCB_SHM_COMPLETION) return false;
    const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(e);
    if (done->shmseg == busySeg_) busy_ = false;
    return true;
}

}  // namespace vt::host::x11
