#include "platform/gdi/blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/brush.h"
#include "platform/gdi/convert.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/mirror.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/rop.h"
#include "platform/gdi/screen_surface.h"
#include "platform/base/faults.h"

namespace vt::gdi {
namespace {

// Whether `rc` meets any rectangle of `clip`.
bool Overlaps(const Region& clip, const IntRect& rc) {
    for (const pixman_box32_t& b : clip.Boxes())
        if (b.x1 < rc.right && b.x2 > rc.left && b.y1 < rc.bottom && b.y2 > rc.top) return true;
    return false;
}

IntRect Intersect(const IntRect& a, const IntRect& b) {
    IntRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    return r.Empty() ? IntRect{} : r;
}

int BytesPerPixel(Format f) { return f == Format::Rgb32 ? 4 : 1; }

// Scratch rows reused from call to call (everything runs on one thread).
struct Scratch {
    std::vector<uint8_t> d, s, p, pattern;
};
Scratch& TheScratch() {
    static Scratch s;
    return s;
}

uint8_t* Room(std::vector<uint8_t>& v, size_t n) {
    if (v.size() < n + 16) v.resize(n + 16);
    return v.data();
}

// The pattern as rows in the destination format.  Colour rows are one pixel
// per pattern column (column j is pattern column j & 7) and long enough to
// start anywhere in the first 8 pixels; monochrome rows are one byte.
struct PatternRows {
    bool solid = true;
    size_t rowBytes = 0;
    const uint8_t* rows = nullptr;  // 8 rows (1 when solid), rowBytes apart
    uint8_t mono[8] = {};
};

void FillPixels(uint8_t* row, Format f, size_t n, uint32_t v) {
    if (f == Format::Rgb32) {
        auto* p = reinterpret_cast<uint32_t*>(row);
        for (size_t i = 0; i < n; ++i) p[i] = v;
    } else {
        std::memset(row, int(v & 0xFF), n);
    }
}

PatternRows MakePattern(DC& dc, Brush* br, Format f, int width) {
    PatternRows pr;
    uint8_t bits[8];
    if (br->style == BS_PATTERN) {
        pr.solid = false;
        std::memcpy(bits, br->pattern.data(), 8);
    } else {
        uint8_t v = PhysicalColourFor(dc, br->colour, Format::Mono) ? 0xFF : 0x00;
        std::memset(bits, v, 8);
    }
    if (f == Format::Mono) {
        std::memcpy(pr.mono, bits, 8);
        return pr;
    }
    size_t n = size_t(width) + 8;
    pr.rowBytes = n * size_t(BytesPerPixel(f));
    uint8_t* buf = Room(TheScratch().pattern, pr.rowBytes * 8);
    pr.rows = buf;
    if (pr.solid) {
        FillPixels(buf, f, n, PhysicalColourFor(dc, br->colour, f));
        return pr;
    }
    // Monochrome pattern on colour: 0 bits the text colour, 1 bits the background.
    uint32_t c0 = PhysicalColourFor(dc, dc.st.textColour, f), c1 = PhysicalColourFor(dc, dc.st.bkColour, f);
    for (int y = 0; y < 8; ++y) {
        uint8_t* row = buf + size_t(y) * pr.rowBytes;
        uint8_t rep[2] = {bits[y], bits[y]};
        if (f == Format::Rgb32) {
            uint32_t one[8];
            MonoToRgb32(rep, 0, 8, c0, c1, one);
            auto* p = reinterpret_cast<uint32_t*>(row);
            for (size_t i = 0; i < n; ++i) p[i] = one[i & 7];
        } else {
            uint8_t one[8];
            MonoToIndex8(rep, 0, 8, uint8_t(c0), uint8_t(c1), one);
            for (size_t i = 0; i < n; ++i) row[i] = one[i & 7];
        }
    }
    return pr;
}

inline uint8_t Rotl8(uint8_t v, int q) { return q ? uint8_t((v << q) | (v >> (8 - q))) : v; }

// A copy of the part of a surface a blit reads, for blits within one surface.
std::unique_ptr<Surface> Snapshot(const Surface& s, const IntRect& r) {
    auto t = Surface::Create(s.format, r.right - r.left, r.bottom - r.top);
    if (!t) return nullptr;
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* out = t->Row(y - r.top);
        if (s.format == Format::Mono)
            ExtractBits(s.Row(y), r.left, r.right - r.left, out);
        else
            std::memcpy(out, s.Row(y) + size_t(r.left) * size_t(BytesPerPixel(s.format)),
                        size_t(r.right - r.left) * size_t(BytesPerPixel(s.format)));
    }
    return t;
}

// Whether `clip` holds all of `rc`.
bool ClipCovers(const Region& clip, const IntRect& rc) { return clip.Count() == 1 && clip.Bounds().Contains(rc); }

// A plain copy between two surfaces of one colour format goes through a
// mirror (see mirror.h).
bool PlainCopy(const Surface& dst, const Surface& src, uint8_t rop3) {
    return rop3 == 0xCC && dst.format == src.format && dst.format != Format::Mono && &src != &dst && src.id &&
           dst.id && MirrorsEnabled();
}

// How the source's rows turn into rows in the destination format.
enum class SrcMode { None, Direct, MonoBits, ToMono8, ToMono32, Pal8To32, Rgb32To8 };

}  // namespace

void NoteDrawn(DC& dst, const IntRect& area) {
    Surface* s = dst.Target();
    if (!s || area.Empty()) return;
    s->Touch(area);
    if (dst.isScreen) DamageScreen(area);
}

void NoteDrawCall(DC& dst, bool drew) {
    if (drew && dst.isScreen) CountScreenDraw();
}

bool BltCore(DC& dst, IntRect rc, const SourceRef* srcIn, uint8_t rop3, Brush* brush) {
    Surface* ds = dst.Target();
    if (!ds) return false;
    const bool useS = RopUsesSource(rop3), useP = RopUsesPattern(rop3);
    if (useS && (!srcIn || !srcIn->surface)) return false;
    if (!useP) brush = nullptr;
    else if (!brush) brush = dst.CurBrush();
    if (useP && (!brush || brush->style == BS_NULL)) return true;  // a hollow brush paints nothing

    rc = Intersect(rc, IntRect{0, 0, ds->cx, ds->cy});
    // Decided before a copy within one surface reads from a snapshot.
    const bool plain = useS && PlainCopy(*ds, *srcIn->surface, rop3);
    SourceRef src;
    std::unique_ptr<Surface> snap;
    if (useS) {
        src = *srcIn;
        IntRect sb{-src.offX, -src.offY, src.surface->cx - src.offX, src.surface->cy - src.offY};
        rc = Intersect(rc, sb);
        if (rc.Empty()) return true;
        if (!plain)
            src.surface->PrepareRead({rc.left + src.offX, rc.top + src.offY, rc.right + src.offX, rc.bottom + src.offY});
        // Within one surface, read from a copy so that overlapping rectangles
        // come out as if the source were read before anything was written.
        if (src.surface == ds) {
            IntRect sr{rc.left + src.offX, rc.top + src.offY, rc.right + src.offX, rc.bottom + src.offY};
            if (!Intersect(sr, rc).Empty()) {
                snap = Snapshot(*src.surface, sr);
                if (!snap) return false;
                src.surface = snap.get();
                src.offX = -rc.left;
                src.offY = -rc.top;
            }
        }
    }
    if (rc.Empty()) return true;
    if (!plain && AnyDeferred()) ds->PrepareWrite(rc, !RopUsesDest(rop3) && ClipCovers(dst.EffectiveClip(), rc));

    const Format df = ds->format;
    const int bpp = BytesPerPixel(df);
    const int width = rc.right - rc.left;
    Scratch& sc = TheScratch();
    uint8_t* dbuf = df == Format::Mono ? Room(sc.d, size_t(width) / 8 + 2) : nullptr;

    // Source conversion, decided once.
    SrcMode mode = SrcMode::None;
    const Surface* ss = nullptr;
    uint32_t srcBk = 0;
    uint32_t lut[256];
    uint8_t* sbuf = nullptr;
    if (useS) {
        Format sf = src.surface->format;
        ss = src.surface;
        if (sf == df) {
            mode = df == Format::Mono ? SrcMode::MonoBits : SrcMode::Direct;
        } else if (sf == Format::Mono) {
            // Monochrome to colour: 0 bits the text colour, 1 bits the background.
            uint32_t c0 = PhysicalColourFor(dst, dst.st.textColour, df);
            uint32_t c1 = PhysicalColourFor(dst, dst.st.bkColour, df);
            ss = &ExpandedMono(*src.surface, df, c0, c1);
            mode = SrcMode::Direct;
        } else if (df == Format::Mono) {
            DC* sdc = src.dc ? src.dc : &dst;
            srcBk = PhysicalColourFor(*sdc, sdc->st.bkColour, sf);
            mode = sf == Format::Index8 ? SrcMode::ToMono8 : SrcMode::ToMono32;
        } else if (sf == Format::Index8) {
            for (int i = 0; i < 256; ++i) {
                const PALETTEENTRY& e = TheSystemPalette().entries[size_t(i)];
                lut[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
            }
            mode = SrcMode::Pal8To32;
        } else {
            mode = SrcMode::Rgb32To8;
        }
        if (mode != SrcMode::Direct) sbuf = Room(sc.s, size_t(width) * 4 + 8);
    }

    PatternRows pat;
    if (useP) pat = MakePattern(dst, brush, df, width);
    uint8_t* pbuf = df == Format::Mono && useP ? Room(sc.p, size_t(width) / 8 + 2) : nullptr;
    const int orgX = dst.originX, orgY = dst.originY;
    Palette* dpal = mode == SrcMode::Rgb32To8 ? dst.CurPalette() : nullptr;

    bool drew = false;
    // Per box only the surface is touched; the screen's damage is added once
    // for the whole call, since a union per box costs as much as the boxes
    // already in it.
    const Region& clip = dst.EffectiveClip();
    // A plain copy between two surfaces writes only what the destination
    // does not already hold (see mirror.h); what it leaves alone is no
    // damage either.
    if (plain) {
        static std::vector<IntRect> wrote;
        wrote.clear();
        // Copies between memory bitmaps may be deferred; the screen's pixels
        // are the host's, so copies to or from it happen at once.
        const bool mayDefer = !dst.isScreen && ss != ScreenSurface();
        MirrorCopy(*ds, *ss, src.offX, src.offY, rc, clip, wrote, mayDefer);
        if (dst.isScreen && !wrote.empty()) DamageScreen(Region::FromRects(wrote));
        NoteDrawCall(dst, Overlaps(clip, rc));
        return true;
    }
    for (const pixman_box32_t& box : clip.Boxes()) {
        IntRect b = Intersect(rc, IntRect{box.x1, box.y1, box.x2, box.y2});
        if (b.Empty()) continue;
        drew = true;
        const int n = b.right - b.left;
        const size_t nbytes = df == Format::Mono ? size_t(n + 7) / 8 : size_t(n) * size_t(bpp);
        // A copy of whole rows between surfaces of one layout is one block
        // copy: a single large memcpy streams past the cache where row by
        // row copies would read every destination line first.
        if (rop3 == 0xCC && mode == SrcMode::Direct && b.left == 0 && b.right == ds->cx && ss->cx == ds->cx &&
            ss->stride == ds->stride && src.offX == 0) {
            std::memcpy(ds->Row(b.top), ss->Row(b.top + src.offY), ds->stride * size_t(b.bottom - b.top));
            ds->Touch(b);
            continue;
        }
        if (mode == SrcMode::Direct && !useP && df != Format::Mono) {
            // Source and destination in one format: whole rectangle at once.
            RopRect(rop3, ds->Row(b.top) + size_t(b.left) * size_t(bpp), ds->stride,
                    ss->Row(b.top + src.offY) + size_t(b.left + src.offX) * size_t(bpp), ss->stride, nbytes,
                    b.bottom - b.top);
            ds->Touch(b);
            continue;
        }
        for (int y = b.top; y < b.bottom; ++y) {
            uint8_t* drow = ds->Row(y);
            uint8_t* d = df == Format::Mono ? dbuf : drow + size_t(b.left) * size_t(bpp);
            if (df == Format::Mono && RopUsesDest(rop3)) ExtractBits(drow, b.left, n, dbuf);

            const uint8_t* s = nullptr;
            if (useS) {
                int sx = b.left + src.offX, sy = y + src.offY;
                const uint8_t* srow = ss->Row(sy);
                switch (mode) {
                case SrcMode::Direct: s = srow + size_t(sx) * size_t(bpp); break;
                case SrcMode::MonoBits: ExtractBits(srow, sx, n, sbuf); s = sbuf; break;
                case SrcMode::ToMono8: Index8ToMono(srow + sx, n, uint8_t(srcBk), sbuf); s = sbuf; break;
                case SrcMode::ToMono32:
                    Rgb32ToMono(reinterpret_cast<const uint32_t*>(srow) + sx, n, srcBk, sbuf);
                    s = sbuf;
                    break;
                case SrcMode::Pal8To32: {
                    auto* o = reinterpret_cast<uint32_t*>(sbuf);
                    for (int i = 0; i < n; ++i) o[i] = lut[srow[sx + i]];
                    s = sbuf;
                    break;
                }
                case SrcMode::Rgb32To8: {
                    auto* in = reinterpret_cast<const uint32_t*>(srow) + sx;
                    for (int i = 0; i < n; ++i)
                        sbuf[i] = NearestIndexInPalette(*dpal, uint8_t(in[i] >> 16), uint8_t(in[i] >> 8),
                                                        uint8_t(in[i]));
                    s = sbuf;
                    break;
                }
                case SrcMode::None: break;
                }
            }

            const uint8_t* p = nullptr;
            if (useP) {
                int py = pat.solid ? 0 : ((y - orgY) & 7);
                int phase = (b.left - orgX) & 7;
                if (df == Format::Mono) {
                    std::memset(pbuf, Rotl8(pat.mono[pat.solid ? 0 : py], phase), nbytes);
                    p = pbuf;
                } else {
                    p = pat.rows + size_t(py) * pat.rowBytes + size_t(phase) * size_t(bpp);
                }
            }

            RopRow(rop3, d, s, p, nbytes);
            if (df == Format::Mono) InsertBits(drow, b.left, n, dbuf);
        }
        ds->Touch(b);
    }
    if (drew && dst.isScreen) {
        Region area(rc);
        area.Intersect(clip);
        DamageScreen(area);
    }
    NoteDrawCall(dst, drew);
    return true;
}

namespace {

void Normalise(int& x, int& cx) {
    if (cx < 0) {
        x += cx;
        cx = -cx;
    }
}

}  // namespace

bool BitBltInner(DC& dst, int x, int y, int cx, int cy, DC* src, int sx, int sy, uint32_t rop) {
    uint8_t rop3 = Rop3Index(rop);
    if (RopUsesSource(rop3) && (!src || !src->Target())) return false;
    // A negative extent counts back from the given corner, for both rectangles.
    if (cx < 0) sx += cx;
    if (cy < 0) sy += cy;
    Normalise(x, cx);
    Normalise(y, cy);
    IntRect rc{x + dst.originX, y + dst.originY, x + dst.originX + cx, y + dst.originY + cy};
    if (!RopUsesSource(rop3)) return BltCore(dst, rc, nullptr, rop3);
    SourceRef ref;
    ref.surface = src->Target();
    ref.dc = src;
    ref.offX = (sx + src->originX) - rc.left;
    ref.offY = (sy + src->originY) - rc.top;
    return BltCore(dst, rc, &ref, rop3);
}

bool LookupBlitDCs(HDC hdcDest, HDC hdcSrc, DWORD dwRop, DC*& dst, DC*& src) {
    dst = LookupDC(hdcDest);
    src = nullptr;
    if (!dst) return false;
    if (!RopUsesSource(Rop3Index(dwRop))) return true;
    src = LookupDC(hdcSrc);
    return src != nullptr;
}

bool FillLogicalRect(DC& dc, int l, int t, int r, int b, Brush* brush, uint8_t rop3) {
    if (r <= l || b <= t) return true;
    IntRect rc{l + dc.originX, t + dc.originY, r + dc.originX, b + dc.originY};
    return BltCore(dc, rc, nullptr, rop3, brush);
}

}  // namespace vt::gdi

using namespace vt::gdi;

BOOL WINAPI BitBlt(HDC hdcDest, INT nXDest, INT nYDest, INT nWidth, INT nHeight, HDC hdcSrc, INT nXSrc,
                   INT nYSrc, DWORD dwRop) {
    VT_FAULT("BitBlt", FALSE);
    DC *dst, *src;
    if (!LookupBlitDCs(hdcDest, hdcSrc, dwRop, dst, src)) return FALSE;
    return BitBltInner(*dst, nXDest, nYDest, nWidth, nHeight, src, nXSrc, nYSrc, dwRop) ? TRUE : FALSE;
}

BOOL WINAPI PatBlt(HDC hdc, INT nLeftRect, INT nTopRect, INT nwidth, INT nheight, DWORD fdwRop) {
    VT_FAULT("PatBlt", FALSE);
    DC* dst = LookupDC(hdc);
    if (!dst || RopUsesSource(Rop3Index(fdwRop))) return FALSE;
    return BitBltInner(*dst, nLeftRect, nTopRect, nwidth, nheight, nullptr, 0, 0, fdwRop) ? TRUE : FALSE;
}
