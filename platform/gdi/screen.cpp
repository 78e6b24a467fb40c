#include "platform/gdi/screen.h"

#include <cstring>

#include "platform/gdi/palette.h"
#include "platform/gdi/screen_surface.h"

namespace vt::gdi {
namespace {

struct Screen {
    std::unique_ptr<Surface> surface;
    int depth = 32;
    Region damage;                  // the changed pixels
    std::vector<ScreenMove> moves;  // since the last take
    uint64_t draws = 0;
};

Screen& TheScreen() {
    static Screen s;
    return s;
}

}  // namespace

Surface* ScreenSurface() { return TheScreen().surface.get(); }
Format ScreenFormat() { return TheScreen().depth == 8 ? Format::Index8 : Format::Rgb32; }

void DamageScreen(const Region& area) { TheScreen().damage.Union(area); }
void DamageScreen(Region&& area) {
    Region& d = TheScreen().damage;
    if (d.Empty())
        d = std::move(area);  // the usual case: the host took the damage since
    else
        d.Union(area);
}
void DamageScreen(const IntRect& area) { TheScreen().damage.Union(area); }
void DamageWholeScreen() {
    Screen& s = TheScreen();
    if (s.surface) s.damage.Union(IntRect{0, 0, s.surface->cx, s.surface->cy});
}
void DamageScreenMoved(const std::vector<IntRect>& wrote, const std::vector<MovedPart>& moved) {
    Screen& s = TheScreen();
    if (!s.surface) return;
    const IntRect all{0, 0, s.surface->cx, s.surface->cy};
    // What stays changed, rectangle by rectangle: the written rectangles no
    // move touches, and of each move's rectangle the rest; when one written
    // rectangle has parts of two moves, the region of all that was written
    // less what the moves make.
    // Scratch kept between calls, as this runs at every screen copy.
    static std::vector<uint8_t> parted;
    static std::vector<IntRect> rects;
    parted.assign(wrote.size(), 0);
    rects.clear();
    bool twice = false;
    for (const MovedPart& part : moved) {
        twice = twice || parted[part.wrote];
        parted[part.wrote] = 1;
    }
    if (!twice)
        for (size_t i = 0; i < wrote.size(); ++i)
            if (!parted[i]) rects.push_back(wrote[i]);
    Region explained;
    for (const MovedPart& part : moved) {
        const IntRect from{part.box.left - part.dx, part.box.top - part.dy, part.box.right - part.dx,
                           part.box.bottom - part.dy};
        // The source on the screen, and met by no earlier move.
        bool clean = !from.Empty() && from.left >= all.left && from.top >= all.top && from.right <= all.right &&
                     from.bottom <= all.bottom;
        for (const ScreenMove& m : s.moves) clean = clean && IntersectRects(m.rect, from).Empty();
        // Where the source was drawn on since the last take, what the host
        // shows is not what the screen held: the move brings the wrong
        // pixels there, which stay changed.  The mirrors already leave out
        // what was drawn; this also holds for damage without drawing (a
        // palette change).
        Region drawn;
        if (clean) {
            drawn = s.damage;
            drawn.Intersect(from);
            drawn.Translate(part.dx, part.dy);
        }
        Region right;
        if (clean) {
            right = Region::FromRects(part.parts);
            if (!drawn.Empty()) right.Subtract(drawn);
            clean = !right.Empty();
        }
        if (clean) s.moves.push_back({part.box, part.dx, part.dy});
        if (twice) {
            if (clean) explained.Union(right);
            continue;
        }
        rects.insert(rects.end(), part.rest.begin(), part.rest.end());
        if (!clean) {
            rects.insert(rects.end(), part.parts.begin(), part.parts.end());
        } else if (!drawn.Empty()) {
            drawn.Intersect(Region::FromRects(part.parts));
            for (const pixman_box32_t& b : drawn.Boxes()) rects.push_back({b.x1, b.y1, b.x2, b.y2});
        }
    }
    if (twice) {
        Region written = Region::FromRects(wrote);
        written.Subtract(explained);
        DamageScreen(std::move(written));
    } else {
        DamageScreen(Region::FromRects(rects));
    }
}

Region ScreenDamage::Touched() const {
    Region out = changed;
    for (const ScreenMove& m : moves) out.Union(m.rect);
    return out;
}

void CountScreenDraw() { ++TheScreen().draws; }

bool InitScreen(int cx, int cy, int depth) {
    if (depth != 8 && depth != 32) return false;
    Format f = depth == 8 ? Format::Index8 : Format::Rgb32;
    auto surf = Surface::Create(f, cx, cy);
    if (!surf) return false;
    Screen& s = TheScreen();
    s.surface = std::move(surf);
    s.depth = depth;
    s.damage.Clear();
    s.moves.clear();
    ResetSystemPalette();
    DamageWholeScreen();
    return true;
}

void ShutdownScreen() {
    Screen& s = TheScreen();
    s.surface.reset();
    s.damage.Clear();
    s.moves.clear();
}

int ScreenWidth() { return ScreenSurface() ? ScreenSurface()->cx : 0; }
int ScreenHeight() { return ScreenSurface() ? ScreenSurface()->cy : 0; }
int ScreenDepth() { return TheScreen().depth; }

void ReadScreenRgb(const IntRect& rc, uint32_t* dst, int dstStride) {
    Surface* s = ScreenSurface();
    if (!s || !dst) return;
    IntRect r{std::max(rc.left, 0), std::max(rc.top, 0), std::min(rc.right, s->cx), std::min(rc.bottom, s->cy)};
    if (r.Empty()) return;
    const int n = r.right - r.left;
    auto out = [&](int y) { return dst + size_t(y - rc.top) * size_t(dstStride) + (r.left - rc.left); };
    if (s->format == Format::Rgb32) {
        // Hosts read a few rows at a time: nothing is made per call.
        for (int y = r.top; y < r.bottom; ++y) {
            const uint32_t* in = reinterpret_cast<const uint32_t*>(s->Row(y)) + r.left;
            uint32_t* o = out(y);
            for (int i = 0; i < n; ++i) o[i] = in[i] & 0x00FFFFFF;
        }
        return;
    }
    const SystemPalette& sp = TheSystemPalette();
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = sp.entries[size_t(i)];
        lut[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* in = s->Row(y) + r.left;
        uint32_t* o = out(y);
        for (int i = 0; i < n; ++i) o[i] = lut[in[i]];
    }
}

bool AttachScreenPixels(void* pixels, size_t stride) {
    Surface* s = ScreenSurface();
    if (!s || !pixels || s->format != Format::Rgb32 || stride < RowBytes(s->format, s->cx)) return false;
    auto* to = static_cast<uint8_t*>(pixels);
    const size_t n = RowBytes(s->format, s->cx);
    // The picture is copied before `external` and `stride` change, because Row() follows both.
    for (int y = 0; y < s->cy; ++y) std::memcpy(to + size_t(y) * stride, s->Row(y), n);
    s->external = to;
    s->stride = stride;
    // Swapping with an empty vector releases the storage; clear() would keep its capacity.
    std::vector<uint8_t>().swap(s->bits);
    return true;
}

void DetachScreenPixels() {
    Surface* s = ScreenSurface();
    if (!s || !s->external) return;
    const size_t n = RowBytes(s->format, s->cx);
    std::vector<uint8_t> own(n * size_t(s->cy));
    // Row() still reads the host's memory here, with the host's stride, so that memory must remain
    // valid until this copy is done.
    for (int y = 0; y < s->cy; ++y) std::memcpy(own.data() + size_t(y) * n, s->Row(y), n);
    s->bits.swap(own);
    s->external = nullptr;
    s->stride = n;
}

const void* ScreenPixelsAttachedTo() {
    Surface* s = ScreenSurface();
    return s ? s->external : nullptr;
}

ScreenDamage TakeScreenChanges() {
    Screen& s = TheScreen();
    ScreenDamage out;
    out.changed = std::move(s.damage);
    s.damage.Clear();
    out.moves.swap(s.moves);
    if (s.surface) out.changed.Intersect(IntRect{0, 0, s.surface->cx, s.surface->cy});
    return out;
}

Region TakeScreenDamage() { return TakeScreenChanges().Touched(); }

uint64_t ScreenDrawCount() { return TheScreen().draws; }

}  // namespace vt::gdi
