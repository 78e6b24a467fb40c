#include "platform/hosts/gif.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/replace_file.h"

namespace vt::host {
namespace {

GifFileType* File(void* p) { return static_cast<GifFileType*>(p); }

// Browsers show a frame of 0 or 1 cs for 10 cs; nothing is written shorter
// than this.
constexpr uint32_t kMinDelayCs = 2;

// The global colour table follows the 6-byte signature and the 7-byte
// logical screen descriptor.
constexpr long kPaletteOffset = 13;

std::string GifError(int code) {
    const char* s = GifErrorString(code);
    return s ? s : "GIF error " + std::to_string(code);
}

}  // namespace

void GifRecorder::Rect::Unite(const Rect& o) {
    if (o.Empty()) return;
    if (Empty()) {
        *this = o;
        return;
    }
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
}

std::unique_ptr<GifRecorder> GifRecorder::Create(const std::string& path, int cx, int cy,
                                                 std::string& error) {
    if (cx <= 0 || cy <= 0 || cx > 65535 || cy > 65535) {
        error = "cannot record a screen of " + std::to_string(cx) + "x" + std::to_string(cy);
        return nullptr;
    }
    std::unique_ptr<GifRecorder> rec(new GifRecorder);
    // The recording grows in a temporary file, put in place at the end.
    rec->out_ = files::ReplacingFile::Create(path, error);
    if (!rec->out_) return nullptr;
    int code = 0;
    int fd = ::dup(rec->out_->Fd());
    GifFileType* gif = fd >= 0 ? EGifOpenFileHandle(fd, &code) : nullptr;
    if (!gif) {
        if (fd >= 0) ::close(fd);
        error = "cannot write '" + path + "': " +
                (fd < 0 || code == E_GIF_ERR_OPEN_FAILED ? std::strerror(errno) : GifError(code));
        return nullptr;
    }
    rec->gif_ = gif;
    rec->path_ = path;
    rec->cx_ = cx;
    rec->cy_ = cy;
    rec->cur_.assign(static_cast<size_t>(cx) * cy, 0);
    rec->shown_.assign(static_cast<size_t>(cx) * cy, 0);
    rec->line_.resize(static_cast<size_t>(cx));
    EGifSetGifVersion(gif, true);
    // A placeholder palette: the real one is known only at the end.
    GifColorType colors[256] = {};
    ColorMapObject* map = GifMakeMapObject(256, colors);
    bool ok = map && EGifPutScreenDesc(gif, cx, cy, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // The application extension that makes viewers loop forever.
    static const GifByteType kLoop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    if (!ok) {
        error = "cannot write '" + path + "': " + GifError(gif->Error);
        return nullptr;
    }
    return rec;
}

GifRecorder::~GifRecorder() {
    if (gif_) EGifCloseFile(File(gif_), nullptr);
}

uint8_t GifRecorder::IndexOf(uint32_t rgb) {
    rgb &= 0x00FFFFFF;
    if (auto it = lookup_.find(rgb); it != lookup_.end()) return it->second;
    uint8_t index;
    if (paletteUsed_ < 256) {
        index = static_cast<uint8_t>(paletteUsed_++);
        palette_[index] = rgb;
    } else {
        // The palette is full: the nearest colour, by squared distance.
        int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        long best = -1;
        index = 0;
        for (int i = 0; i < 256; ++i) {
            int dr = static_cast<int>(palette_[i] >> 16) - r;
            int dg = static_cast<int>((palette_[i] >> 8) & 0xFF) - g;
            int db = static_cast<int>(palette_[i] & 0xFF) - b;
            long d = long{dr} * dr + long{dg} * dg + long{db} * db;
            if (best < 0 || d < best) {
                best = d;
                index = static_cast<uint8_t>(i);
            }
        }
    }
    lookup_.emplace(rgb, index);
    return index;
}

// Within the queued rectangle, the box of the pixels that differ from what
// the viewer shows now; empty when a change was undone before it was written.
GifRecorder::Rect GifRecorder::DiffersFromShown(const Rect& within) const {
    Rect box{within.right, within.bottom, within.left, within.top};
    for (int y = within.top; y < within.bottom; ++y) {
        size_t row = static_cast<size_t>(y) * cx_;
        for (int x = within.left; x < within.right; ++x) {
            if (cur_[row + x] == shown_[row + x]) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + 1);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

bool GifRecorder::WriteQueued(uint32_t delayCs) {
    queued_ = false;
    if (failed_ || !gif_) return false;
    GifFileType* gif = File(gif_);
    // The first frame is the whole screen, opaque; later ones only the box
    // of what differs from the frame before, and inside it every pixel that
    // still shows the right colour is transparent, which compresses to
    // long runs of one code.
    Rect rc = firstWritten_ ? DiffersFromShown(queuedRect_) : queuedRect_;
    bool keepDelay = rc.Empty();
    if (keepDelay) {
        // Nothing differs, yet the time must pass: one transparent pixel.
        rc = Rect{queuedRect_.left, queuedRect_.top, queuedRect_.left + 1, queuedRect_.top + 1};
    }
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // The indices first (new colours take palette slots), marking which are
    // used; kUnchanged stands for a pixel left as the viewer shows it.
    constexpr uint16_t kUnchanged = 256;
    frame_.resize(static_cast<size_t>(w) * h);
    bool used[256] = {};
    bool anyUnchanged = false;
    for (int y = rc.top; y < rc.bottom; ++y) {
        size_t row = static_cast<size_t>(y) * cx_;
        uint16_t* out = &frame_[static_cast<size_t>(y - rc.top) * w];
        for (int x = rc.left; x < rc.right; ++x) {
            uint32_t rgb = cur_[row + x];
            if (firstWritten_ && (keepDelay || rgb == shown_[row + x])) {
                out[x - rc.left] = kUnchanged;
                anyUnchanged = true;
                continue;
            }
            uint8_t index = IndexOf(rgb);
            used[index] = true;
            out[x - rc.left] = index;
            shown_[row + x] = rgb;
        }
    }
    // The transparent index is one this frame's colours leave free (the
    // highest, so it is usually the same); when the frame uses all 256,
    // unchanged pixels are written with their own colour.
    int transparent = NO_TRANSPARENT_COLOR;
    if (anyUnchanged)
        for (int i = 255; i >= 0 && transparent == NO_TRANSPARENT_COLOR; --i)
            if (!used[i]) transparent = i;
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = static_cast<int>(std::min<uint32_t>(delayCs, 65535));
    lastDelayCs_ = delayCs;
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
              EGifPutImageDesc(gif, rc.left, rc.top, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y) {
        const uint16_t* in = &frame_[static_cast<size_t>(y) * w];
        const uint32_t* row = &cur_[static_cast<size_t>(y + rc.top) * cx_ + rc.left];
        for (int x = 0; x < w; ++x)
            line_[x] = in[x] != kUnchanged ? static_cast<uint8_t>(in[x])
                       : transparent != NO_TRANSPARENT_COLOR ? static_cast<uint8_t>(transparent)
                                                             : IndexOf(row[x]);
        ok = EGifPutLine(gif, line_.data(), w) == GIF_OK;
    }
    if (!ok && !failed_) {
        failed_ = true;
        failErrno_ = errno;
    }
    firstWritten_ = true;
    return ok;
}

void GifRecorder::Update(uint32_t ms, int x, int y, int cx, int cy, const uint32_t* pixels,
                         int stride) {
    // Clip to the screen; `pixels` keeps addressing the caller's rectangle.
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + cx, cx_), y1 = std::min(y + cy, cy_);
    if (x1 <= x0 || y1 <= y0) return;
    // The bounding box of the pixels that really changed.
    Rect changed{x1, y1, x0, y0};
    auto source = [&](int row) { return pixels + static_cast<size_t>(row - y) * stride + (x0 - x); };
    for (int row = y0; row < y1; ++row) {
        const uint32_t* src = source(row);
        const uint32_t* old = &cur_[static_cast<size_t>(row) * cx_];
        for (int col = x0; col < x1; ++col) {
            if ((src[col - x0] & 0x00FFFFFF) == old[col]) continue;
            changed.left = std::min(changed.left, col);
            changed.right = std::max(changed.right, col + 1);
            changed.top = std::min(changed.top, row);
            changed.bottom = std::max(changed.bottom, row + 1);
        }
    }
    uint32_t cs = ms / 10;
    if (haveFirst_ && changed.Empty()) return;
    BeforeChange(cs);
    for (int row = changed.top; row < changed.bottom; ++row) {
        const uint32_t* src = source(row);
        uint32_t* dst = &cur_[static_cast<size_t>(row) * cx_];
        for (int col = changed.left; col < changed.right; ++col) dst[col] = src[col - x0] & 0x00FFFFFF;
    }
    Queue(cs, changed);
}

void GifRecorder::Move(uint32_t ms, int x, int y, int cx, int cy, int dx, int dy) {
    const Rect r{std::max({x, 0, dx}), std::max({y, 0, dy}), std::min({x + cx, cx_, cx_ + dx}),
                 std::min({y + cy, cy_, cy_ + dy})};
    if (r.Empty()) return;
    const uint32_t cs = ms / 10;
    BeforeChange(cs);
    // Rows in the order that reads each source row before it is written.
    const size_t n = static_cast<size_t>(r.right - r.left);
    for (int i = 0; i < r.bottom - r.top; ++i) {
        const int row = dy > 0 ? r.bottom - 1 - i : r.top + i;
        uint32_t* line = &cur_[static_cast<size_t>(row) * cx_];
        std::memmove(line + r.left, &cur_[static_cast<size_t>(row - dy) * cx_ + r.left - dx], n * 4);
    }
    Queue(cs, r);
}

// The queued frame is shown until a change at `cs`: it is written from the
// screen as it was, unless the change follows too soon for a delay of its
// own and the two merge.
void GifRecorder::BeforeChange(uint32_t cs) {
    if (queued_ && cs >= queuedCs_ + kMinDelayCs) WriteQueued(cs - queuedCs_);
}

void GifRecorder::Queue(uint32_t cs, Rect changed) {
    if (!haveFirst_) {
        // The first frame covers the whole screen, so viewers start from it.
        haveFirst_ = true;
        changed = Rect{0, 0, cx_, cy_};
    }
    if (queued_) {
        queuedRect_.Unite(changed);
    } else {
        queued_ = true;
        queuedRect_ = changed;
        queuedCs_ = cs;
    }
}

bool GifRecorder::Finish(uint32_t ms, std::string& error) {
    if (!gif_) return false;
    if (!haveFirst_) {
        haveFirst_ = true;
        queued_ = true;
        queuedRect_ = Rect{0, 0, cx_, cy_};
        queuedCs_ = ms / 10;
    }
    if (queued_) {
        // A run that stops right after its last change (--frames) would
        // leave that frame a flash: it is shown as long as the one before.
        uint32_t delay = ms / 10 - std::min(ms / 10, queuedCs_);
        if (delay < kMinDelayCs) delay = std::max(kMinDelayCs, lastDelayCs_);
        WriteQueued(delay);
    }
    int code = 0;
    errno = 0;
    int closed = EGifCloseFile(File(gif_), &code);
    gif_ = nullptr;
    if (failed_ || closed != GIF_OK) {
        // The system's reason (a full disk) where there is one.
        int err = failed_ ? failErrno_ : errno;
        error = "cannot write '" + path_ + "': " + (err ? std::strerror(err) : GifError(code));
        return false;
    }
    // Now the palette is known: write it over the placeholder.
    uint8_t table[768];
    for (int i = 0; i < 256; ++i) {
        table[i * 3] = static_cast<uint8_t>(palette_[i] >> 16);
        table[i * 3 + 1] = static_cast<uint8_t>(palette_[i] >> 8);
        table[i * 3 + 2] = static_cast<uint8_t>(palette_[i]);
    }
    if (::pwrite(out_->Fd(), table, sizeof table, kPaletteOffset) != static_cast<ssize_t>(sizeof table)) {
        error = "cannot write '" + path_ + "': " + std::strerror(errno);
        return false;
    }
    return out_->Commit(error);
}

}  // namespace vt::host
