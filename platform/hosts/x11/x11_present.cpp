#include "platform/hosts/x11/x11_present.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/screen.h"
#include "platform/hosts/x11/x11_enlarge.h"

namespace vt::host::x11 {
namespace {

// Unchanged pixels between two changed ones on a row are sent with them
// when fewer than this: a request of its own costs more than they do.
constexpr int kMergeGap = 32;
// Two boxes to send are sent as one when that adds at most this many
// unchanged pixels: a request of its own costs about as much as they do.
constexpr int64_t kMergeWaste = 64;
// Rows are compared this many pixels at a time.
constexpr int kBlock = 8;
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

// Whether the n pixels at a and b are all equal, without a call: the blocks
// compared are short, and a row is mostly equal or differs early.
inline bool SameRun(const uint32_t* a, const uint32_t* b, int n) {
    uint32_t differ = 0;
    for (int x = 0; x < n; ++x) differ |= a[x] ^ b[x];
    return differ == 0;
}

// The spans of the n pixels at `now` that differ from those at `old`, each
// from a differing pixel to just after the last: fewer than kMergeGap equal
// pixels between two changed ones leave them in one span.  Each span is
// copied into `old` and written to `out` (room for n / kMergeGap + 1); their
// number is returned.  One pass a row: equal runs are skipped a block at a
// time, and a span grows a block at a time until kMergeGap equal pixels.
VT_PIXEL_LOOP int DiffRow(uint32_t* old, const uint32_t* now, int n, Span* out) {
    int count = 0, x = 0;
    for (;;) {
        while (x + 4 * kBlock <= n && SameRun(old + x, now + x, 4 * kBlock)) x += 4 * kBlock;
        while (x + kBlock <= n && SameRun(old + x, now + x, kBlock)) x += kBlock;
        while (x < n && old[x] == now[x]) ++x;
        if (x >= n) return count;
        const int start = x;
        int end = x + 1, k = x + 1;
        while (k < n && k - end < kMergeGap) {
            const int m = std::min(kBlock, n - k);
            if (m == kBlock ? !SameRun(old + k, now + k, kBlock) : !SameRun(old + k, now + k, m)) {
                end = k + m;
                while (old[end - 1] == now[end - 1]) --end;
            }
            k += m;
        }
        std::memcpy(old + start, now + start, static_cast<size_t>(end - start) * 4);
        out[count++] = Span{start, end};
        x = k;
    }
}

// Fewer, larger boxes: two become their bounding box when that adds at
// most `waste` pixels that did not change, since each box is a request.
// The pixels added are the shadow's, which the window already shows.
void MergeBoxes(std::vector<Box>& boxes, std::vector<Box>& out, int64_t waste) {
    auto area = [](const Box& b) { return int64_t{b.x1 - b.x0} * (b.y1 - b.y0); };
    for (bool again = waste > 0 && boxes.size() > 1; again;) {
        again = false;
        out.clear();
        for (const Box& r : boxes) {
            bool merged = false;
            for (Box& o : out) {
                const Box u{std::min(o.x0, r.x0), std::min(o.y0, r.y0), std::max(o.x1, r.x1), std::max(o.y1, r.y1)};
                if (area(u) - area(o) - area(r) <= waste) {
                    o = u;
                    merged = again = true;
                    break;
                }
            }
            if (!merged) out.push_back(r);
        }
        boxes.swap(out);
    }
}

// Rows asked for ahead of their comparison, and the widest row asked for:
// the processor's own prefetching takes over on longer rows.
constexpr int kFetchRows = 3;
constexpr int kFetchPixels = 256;

inline void FetchRow(const uint32_t* p, int n) {
    const char* a = reinterpret_cast<const char*>(p);
    const char* end = reinterpret_cast<const char*>(p + n);
    for (a = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(a) & ~uintptr_t{63}); a < end; a += 64)
        __builtin_prefetch(a);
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

// A second connection to $DISPLAY, the display the host's own connection
// opened, not inherited by what the program may start; nullptr when it
// cannot be had.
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
    // The window's copies report what they could not read.
    copyGc_ = xcb_generate_id(c);
    const uint32_t exposures = 1;
    xcb_create_gc(c, copyGc_, window, XCB_GC_GRAPHICS_EXPOSURES, &exposures);
    movesOff_ = std::getenv("VANTREL_X11_NO_MOVES") != nullptr;
    row_.resize(static_cast<size_t>(sx));
    spans_.resize(static_cast<size_t>(sx) / kMergeGap + 2);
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
    // As many pixels as the view, and each row's padding to whole lines.
    stageCap_ = std::min(kStagePixels, (static_cast<size_t>(vw_) + kLinePixels) * vh_ + kLinePixels);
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

// Rows y0.. of the box, enlarged k_ times, packed into `out`.
void Presenter::Enlarge(const Box& r, int y0, int rows, uint32_t* out) const {
    EnlargePacked(shadow_ + static_cast<size_t>(y0) * sx_ + r.x0, static_cast<size_t>(sx_), r.x1 - r.x0, rows, k_, out);
}

// The boxes enlarged into the staging segment, each box's rows starting on
// cache lines (StagedStride pixels apart, the put skipping their padding),
// then put onto the window; the last put asks for the completion that
// frees the segment.  All of them are written before any request can go.
void Presenter::PutStaged(const std::vector<Box>& boxes) {
    const int k = k_;
    offsets_.clear();
    size_t used = 0;
    for (const Box& r : boxes) {
        used = (used + kLinePixels - 1) / kLinePixels * kLinePixels;
        offsets_.push_back(used);
        const size_t stride = StagedStride(r.x1 - r.x0, k);
        EnlargeStaged(shadow_ + static_cast<size_t>(r.y0) * sx_ + r.x0, static_cast<size_t>(sx_), r.x1 - r.x0,
                      r.y1 - r.y0, k, stage_ + used, stride);
        used += stride * (r.y1 - r.y0) * k;
    }
    EndStaged();
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& r = boxes[i];
        const bool notify = i + 1 == boxes.size();
        const int w = (r.x1 - r.x0) * k, h = (r.y1 - r.y0) * k;
        ++puts_;
        xcb_void_cookie_t cookie = xcb_shm_put_image(
            c_, window_, gc_, static_cast<uint16_t>(StagedStride(r.x1 - r.x0, k)), static_cast<uint16_t>(h), 0, 0,
            static_cast<uint16_t>(w), static_cast<uint16_t>(h), static_cast<int16_t>(ox_ + r.x0 * k),
            static_cast<int16_t>(oy_ + r.y0 * k), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, notify ? 1 : 0, stageSeg_,
            static_cast<uint32_t>(offsets_[i] * 4));
        if (notify) {
            busy_ = true;
            busySeq_ = cookie.sequence;
        }
    }
}

// The box enlarged onto the window through the socket, in pieces within
// the server's request size.
void Presenter::PutEnlarged(const Box& r) {
    const int k = k_;
    const int w = (r.x1 - r.x0) * k, dx = ox_ + r.x0 * k, dy = oy_ + r.y0 * k;
    ++puts_;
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
void Presenter::UpdatePixmap(bool notify) {
    if (pixmapFresh_) return;
    Put(pixmap_, Box{0, 0, sx_, sy_}, notify);
    pixmapFresh_ = true;
}

// The factor by which window pixels follow screen pixels when whole window
// pixels can be moved: 1 unscaled, the scale when enlarged evenly, 0 for a
// stretched view.
int Presenter::CopyScale() const { return k_; }

// Moves `r`'s pixels by (mx, my) on the server (the window, by the scale)
// and in the shadow alike; where the source would lie off the screen the old
// pixels stay on both sides.
void Presenter::ApplyMove(const Box& r, int mx, int my, int scale) {
    const Box d = MovedPart(r, mx, my, sx_, sy_);
    if (d.x1 <= d.x0 || d.y1 <= d.y0) return;
    const int w = d.x1 - d.x0, h = d.y1 - d.y0;
    const int k = scale;
    // A window known to be wholly visible needs no exposures (and no
    // NoExpose event to wake the program a second time in the frame).
    if (unobscured_) copiedBlind_ = true;
    xcb_void_cookie_t cookie = xcb_copy_area(
        c_, window_, window_, unobscured_ ? gc_ : copyGc_, static_cast<int16_t>(ox_ + k * (d.x0 - mx)),
        static_cast<int16_t>(oy_ + k * (d.y0 - my)), static_cast<int16_t>(ox_ + k * d.x0),
        static_cast<int16_t>(oy_ + k * d.y0), static_cast<uint16_t>(k * w), static_cast<uint16_t>(k * h));
    copies_.Add(cookie.sequence, k * mx, k * my, presents_);
    // The pixmap serves stretched views only, which move nothing: it is put
    // whole again before it is next used.
    ++moves_;
    MoveShadow(Shadow(), d, mx, my);
}

// Compares the box with the shadow row by row, brings the shadow up to date
// and collects the changed spans, grown down into rectangles where rows
// change alike.
void Presenter::DiffBox(const Box& b) {
    const int w = b.x1 - b.x0;
    open_.clear();
    // The shadow's rows were last touched a frame ago and are mostly out of
    // the caches, and a box's rows are too short for the processor to see
    // them coming: they are asked for a few rows ahead.
    const bool ahead = w <= kFetchPixels;
    if (ahead)
        for (int y = b.y0; y < std::min(b.y1, b.y0 + kFetchRows); ++y) FetchRow(Row(y) + b.x0, w);
    for (int y = b.y0; y < b.y1; ++y) {
        if (ahead && y + kFetchRows < b.y1) FetchRow(Row(y + kFetchRows) + b.x0, w);
        const uint32_t* now;
        if (screen_.empty()) {
            gdi::ReadScreenRgb(gdi::IntRect{b.x0, y, b.x1, y + 1}, row_.data(), w);
            now = row_.data();
        } else {
            now = screen_.data() + static_cast<size_t>(y) * sx_ + b.x0;
        }
        uint32_t* old = Row(y) + b.x0;
        size_t o = 0;
        const int spans = DiffRow(old, now, w, spans_.data());
        for (int i = 0; i < spans; ++i) {
            const int start = spans_[i].start, end = spans_[i].end;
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

void Presenter::Present(const gdi::ScreenDamage& damage) {
    ++presents_;
    copies_.Age(presents_);
    done_.clear();
    // The GDI's moves are made on the server and in the shadow alike, one
    // after another, before any comparison; then only what changed is
    // compared.  A stretched view cannot move whole pixels: there the
    // moved rectangles are compared as changed.
    const int scale = CopyScale();
    const bool move = scale && !movesOff_;
    if (move)
        for (const gdi::ScreenMove& m : damage.moves)
            ApplyMove(Box{m.rect.left, m.rect.top, m.rect.right, m.rect.bottom}, m.dx, m.dy, scale);
    damaged_ += static_cast<uint64_t>(damage.changed.Area());
    for (const gdi::ScreenMove& m : damage.moves)
        damaged_ += static_cast<uint64_t>(m.rect.right - m.rect.left) * (m.rect.bottom - m.rect.top);
    const gdi::Region touched = move || damage.moves.empty() ? gdi::Region() : damage.Touched();
    for (const pixman_box32_t& pb : (move || damage.moves.empty() ? damage.changed : touched).Boxes()) {
        Box b{std::max(pb.x1, 0), std::max(pb.y1, 0), std::min(pb.x2, sx_), std::min(pb.y2, sy_)};
        if (b.x1 <= b.x0 || b.y1 <= b.y0) continue;
        DiffBox(b);
    }
    if (done_.empty()) return;
    MergeBoxes(done_, next_, kMergeWaste);
    next_.clear();
    if (k_ > 1) {
        // All of the present through the staging segment, or none of it:
        // its last put's completion frees the whole segment.
        size_t pixels = 0;
        for (const Box& r : done_) pixels += StagedStride(r.x1 - r.x0, k_) * (r.y1 - r.y0) * k_ + kLinePixels;
        const bool staged = pixels <= kStagePixels && InitStaging() && pixels <= stageCap_;
        for (const Box& r : done_) sent_ += static_cast<uint64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
        if (staged) {
            PutStaged(done_);
        } else {
            for (const Box& r : done_) PutEnlarged(r);
        }
        pixmapFresh_ = false;
        return;
    }
    const bool stretched = Stretched();
    if (stretched) UpdatePixmap(false);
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

// Shows the area again: black around the view, the shadow in it.  With
// MIT-SHM the last put asks for its completion, so the shadow is not written
// again before the server read it.  Returns the screen pixels put.
uint64_t Presenter::Redraw(const Box& a, bool notify) {
    const Box view{ox_, oy_, ox_ + vw_, oy_ + vh_};
    FillBlack(Box{a.x0, a.y0, a.x1, std::min(a.y1, view.y0)});
    FillBlack(Box{a.x0, std::max(a.y0, view.y1), a.x1, a.y1});
    const int y0 = std::max(a.y0, view.y0), y1 = std::min(a.y1, view.y1);
    FillBlack(Box{a.x0, y0, std::min(a.x1, view.x0), y1});
    FillBlack(Box{std::max(a.x0, view.x1), y0, a.x1, y1});
    const Box in{std::max(a.x0, view.x0), y0, std::min(a.x1, view.x1), y1};
    if (in.x1 <= in.x0 || in.y1 <= in.y0) return 0;
    // The part of the screen under the area, rounded outwards.
    const Box s{static_cast<int>(Floor(int64_t{in.x0 - ox_} * sx_, vw_)),
                static_cast<int>(Floor(int64_t{in.y0 - oy_} * sy_, vh_)),
                std::min(sx_, static_cast<int>(Ceil(int64_t{in.x1 - ox_} * sx_, vw_))),
                std::min(sy_, static_cast<int>(Ceil(int64_t{in.y1 - oy_} * sy_, vh_)))};
    // The staging segment may still be read by the server: exposures go
    // through the socket.
    if (k_ > 1) {
        PutEnlarged(s);
        return static_cast<uint64_t>(s.x1 - s.x0) * (s.y1 - s.y0);
    }
    if (!Stretched()) {
        Put(window_, s, notify);
        return static_cast<uint64_t>(s.x1 - s.x0) * (s.y1 - s.y0);
    }
    const bool put = !pixmapFresh_;
    UpdatePixmap(notify);
    Composite(s);
    return put ? static_cast<uint64_t>(sx_) * sy_ : 0;
}

// An exposure reported on another connection cannot be ordered against the
// copies: it is widened by all of them still kept.
void Presenter::Expose(const Box& a) { Redraw(Widened(a, 0, true), true); }

Box Presenter::Widened(const Box& area, uint32_t sequence, bool all) const {
    return copies_.Widened(area, sequence, all, winW_, winH_);
}

void Presenter::Expose(const Box& area, uint32_t sequence) { Redraw(Widened(area, sequence), true); }

void Presenter::RedrawAll() { Redraw(Box{0, 0, winW_, winH_}, true); }

bool Presenter::OnEvent(const xcb_generic_event_t* e) {
    if (e->response_type == 0) {
        // The last put failed (its window went): no completion will come.
        const auto* err = reinterpret_cast<const xcb_generic_error_t*>(e);
        if (busy_ && err->full_sequence == busySeq_) busy_ = false;
        return false;
    }
    switch (e->response_type & 0x7F) {
        case XCB_GRAPHICS_EXPOSURE: {
            // A copy of the window could not read this part of its source.
            const auto* g = reinterpret_cast<const xcb_graphics_exposure_event_t*>(e);
            if (g->drawable != window_) return false;
            sent_ += Redraw(Widened(Box{g->x, g->y, g->x + g->width, g->y + g->height}, e->full_sequence), true);
            return true;
        }
        case XCB_NO_EXPOSURE:
            return reinterpret_cast<const xcb_no_exposure_event_t*>(e)->drawable == window_;
        case XCB_VISIBILITY_NOTIFY: {
            // Copies made without exposures since the window was covered
            // (or moved partly off the screen) may have read what it hid:
            // the whole window is drawn again once that is known.  The
            // event is the host's too.
            const auto* v = reinterpret_cast<const xcb_visibility_notify_event_t*>(e);
            if (v->window != window_) return false;
            unobscured_ = v->state == XCB_VISIBILITY_UNOBSCURED;
            if (!unobscured_ && copiedBlind_) sent_ += Redraw(Box{0, 0, winW_, winH_}, true);
            copiedBlind_ = false;
            return false;
        }
        default:
            break;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_shm_id);
    if (!shmSeg_ || !ext || (e->response_type & 0x7F) != ext->first_event + XCB_SHM_COMPLETION) return false;
    const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(e);
    if (done->shmseg != shmSeg_ && done->shmseg != stageSeg_) return false;
    // Only the last put's completion frees the shadow: an exposure's put
    // may follow a present's.
    if (busy_ && e->full_sequence == busySeq_) busy_ = false;
    return true;
}

}  // namespace vt::host::x11
