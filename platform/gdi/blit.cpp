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

int BytesPerPixel(Format f) { return f == Format::Rgb32 ? 4 : 1; }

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

PatternRows MakePattern(DC& dc, Brush* br, Format f, int width, std::vector<uint8_t>& room) {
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
    uint8_t* buf = Room(room, pr.rowBytes * 8);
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
    return rop3 == kRopSrcCopy && dst.format == src.format && dst.format != Format::Mono && &src != &dst && src.id &&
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

// ---- the held mask blit ----
//
// A sprite is drawn as SRCAND through its mask, then SRCPAINT of its image
// over the same rectangle.  The first is held instead of done, and when the
// second follows it with nothing in between, both are done in one pass over
// the destination.  Anything else performs the held blit first: every other
// blit, and through SettleHeldMask whatever reads or writes its destination,
// writes its source or ends either (see mirror.h).  Only a blit that is one
// rectangle of pixels in one format is held, between surfaces with their own
// ids, so that their end is always heard of.

bool detail::maskHeld = false;

namespace {

struct HeldMask {
    Surface* ds = nullptr;
    const Surface* ss = nullptr;  // the mask, in the destination's format
    IntRect rc;                   // destination pixels, inside the clip
    int offX = 0, offY = 0;       // mask pixel (x + offX, y + offY) for (x, y)
};
HeldMask theHeld;

// The held blit done alone; it reports its write only now, so that what a
// fill left black stays known until the image blit can use it.
void RunHeldMask(const HeldMask& h) {
    const size_t bpp = size_t(BytesPerPixel(h.ds->format));
    RopRect(kRopSrcAnd, h.ds->Row(h.rc.top) + size_t(h.rc.left) * bpp, h.ds->stride,
            h.ss->Row(h.rc.top + h.offY) + size_t(h.rc.left + h.offX) * bpp, h.ss->stride,
            size_t(h.rc.right - h.rc.left) * bpp, h.rc.bottom - h.rc.top);
    h.ds->Touch(h.rc);
}

// Takes the held blit out of hiding; false when none is held.
bool TakeHeldMask(HeldMask& out) {
    if (!detail::maskHeld) return false;
    detail::maskHeld = false;
    out = theHeld;
    return true;
}

}  // namespace

void FlushHeldMask() {
    HeldMask h;
    if (TakeHeldMask(h)) RunHeldMask(h);
}

void SettleHeldMask(uint64_t id, bool write) {
    if (detail::maskHeld && (id == theHeld.ds->id || (write && id == theHeld.ss->id))) FlushHeldMask();
}

namespace {

// A blit after its set-up: the rectangle clipped to both surfaces and the
// source resolved (to a snapshot when it overlaps the destination).
struct BlitJob {
    explicit BlitJob(DC& d) : dst(d) {}
    DC& dst;
    Surface* ds = nullptr;
    IntRect rc;
    uint8_t rop3 = 0;
    Brush* brush = nullptr;
    bool useS = false, useP = false, plain = false;
    SourceRef src;
    std::unique_ptr<Surface> snap;
};

enum class SetUp { Fail, Nothing, Run };

// Resolves the brush, clips the rectangle to the destination and the source,
// and settles the deferred copies the blit reads or overwrites.
SetUp SetUpBlit(BlitJob& job, const SourceRef* srcIn) {
    Surface* ds = job.ds;
    if (job.useS && (!srcIn || !srcIn->surface)) return SetUp::Fail;
    if (!job.useP) job.brush = nullptr;
    else if (!job.brush) job.brush = job.dst.CurBrush();
    if (job.useP && (!job.brush || job.brush->style == BS_NULL)) return SetUp::Nothing;  // a hollow brush paints nothing

    job.rc = IntersectRects(job.rc, IntRect{0, 0, ds->cx, ds->cy});
    if (job.useS) {
        // Decided before a copy within one surface reads from a snapshot.
        job.plain = PlainCopy(*ds, *srcIn->surface, job.rop3);
        SourceRef& src = job.src;
        src = *srcIn;
        IntRect sb{-src.offX, -src.offY, src.surface->cx - src.offX, src.surface->cy - src.offY};
        job.rc = IntersectRects(job.rc, sb);
        if (job.rc.Empty()) return SetUp::Nothing;
        const IntRect& rc = job.rc;
        IntRect sr{rc.left + src.offX, rc.top + src.offY, rc.right + src.offX, rc.bottom + src.offY};
        if (!job.plain) src.surface->PrepareRead(sr);
        // Within one surface, read from a copy so that overlapping rectangles
        // come out as if the source were read before anything was written.
        if (src.surface == ds && !IntersectRects(sr, rc).Empty()) {
            job.snap = Snapshot(*src.surface, sr);
            if (!job.snap) return SetUp::Fail;
            src.surface = job.snap.get();
            src.offX = -rc.left;
            src.offY = -rc.top;
        }
    }
    if (job.rc.Empty()) return SetUp::Nothing;
    if (!job.plain && AnyDeferred())
        ds->PrepareWrite(job.rc, !RopUsesDest(job.rop3) && ClipCovers(job.dst.EffectiveClip(), job.rc));
    return SetUp::Run;
}

// A plain copy between two surfaces writes only what the destination does
// not already hold (see mirror.h); what it leaves alone is no damage either.
void RunPlainCopy(BlitJob& job, BlitScratch& scratch) {
    DC& dst = job.dst;
    const Region& clip = dst.EffectiveClip();
    scratch.wrote.clear();
    // Copies between memory bitmaps may be deferred; the screen's pixels are
    // the host's, so copies to or from it happen at once.
    const bool mayDefer = !dst.isScreen && job.src.surface != ScreenSurface();
    scratch.moved.clear();
    MirrorCopy(*job.ds, *job.src.surface, job.src.offX, job.src.offY, job.rc, clip, scratch.wrote, mayDefer,
               dst.isScreen ? &scratch.moved : nullptr);
    if (dst.isScreen && !scratch.moved.empty()) {
        DamageScreenMoved(scratch.wrote, scratch.moved);
    } else if (dst.isScreen && !scratch.wrote.empty()) {
        // What was written are disjoint pieces of the clipped rectangle: when
        // they add up to all of it (everything in it had changed), the damage
        // is that region as it stands, with nothing to merge.
        Region all = clip;
        all.Intersect(job.rc);
        int64_t written = 0;
        for (const IntRect& w : scratch.wrote) written += int64_t(w.right - w.left) * (w.bottom - w.top);
        DamageScreen(written == all.Area() ? std::move(all) : Region::FromRects(scratch.wrote));
    }
    NoteDrawCall(dst, Overlaps(clip, job.rc));
}

// How the source's rows become rows in the destination format, decided once
// per blit.
struct SourceRows {
    SrcMode mode = SrcMode::None;
    const Surface* ss = nullptr;
    int offX = 0, offY = 0;
    uint32_t srcBk = 0;
    uint32_t lut[256];
    uint8_t* buf = nullptr;
    Palette* palette = nullptr;  // the destination's, for true colour to 8 bits
};

void ChooseSourceRows(BlitJob& job, BlitScratch& scratch, int width, SourceRows& sr) {
    if (!job.useS) return;
    DC& dst = job.dst;
    const Format df = job.ds->format, sf = job.src.surface->format;
    sr.ss = job.src.surface;
    sr.offX = job.src.offX;
    sr.offY = job.src.offY;
    if (sf == df) {
        sr.mode = df == Format::Mono ? SrcMode::MonoBits : SrcMode::Direct;
    } else if (sf == Format::Mono) {
        // Monochrome to colour: 0 bits the text colour, 1 bits the background.
        uint32_t c0 = PhysicalColourFor(dst, dst.st.textColour, df);
        uint32_t c1 = PhysicalColourFor(dst, dst.st.bkColour, df);
        sr.ss = &ExpandedMono(*job.src.surface, df, c0, c1);
        sr.mode = SrcMode::Direct;
    } else if (df == Format::Mono) {
        DC* sdc = job.src.dc ? job.src.dc : &dst;
        sr.srcBk = PhysicalColourFor(*sdc, sdc->st.bkColour, sf);
        sr.mode = sf == Format::Index8 ? SrcMode::ToMono8 : SrcMode::ToMono32;
    } else if (sf == Format::Index8) {
        for (int i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = TheSystemPalette().entries[size_t(i)];
            sr.lut[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
        }
        sr.mode = SrcMode::Pal8To32;
    } else {
        sr.mode = SrcMode::Rgb32To8;
        sr.palette = dst.CurPalette();
    }
    if (sr.mode != SrcMode::Direct) sr.buf = Room(scratch.s, size_t(width) * 4 + 8);
}

// The source row for destination pixels from x on row y, n wide, in the
// destination's format.
const uint8_t* ReadSourceRow(const SourceRows& sr, int x, int y, int n, int bpp) {
    const int sx = x + sr.offX;
    const uint8_t* srow = sr.ss->Row(y + sr.offY);
    uint8_t* out = sr.buf;
    switch (sr.mode) {
    case SrcMode::Direct: return srow + size_t(sx) * size_t(bpp);
    case SrcMode::MonoBits: ExtractBits(srow, sx, n, out); return out;
    case SrcMode::ToMono8: Index8ToMono(srow + sx, n, uint8_t(sr.srcBk), out); return out;
    case SrcMode::ToMono32: Rgb32ToMono(reinterpret_cast<const uint32_t*>(srow) + sx, n, sr.srcBk, out); return out;
    case SrcMode::Pal8To32: {
        auto* o = reinterpret_cast<uint32_t*>(out);
        for (int i = 0; i < n; ++i) o[i] = sr.lut[srow[sx + i]];
        return out;
    }
    case SrcMode::Rgb32To8: {
        auto* in = reinterpret_cast<const uint32_t*>(srow) + sx;
        for (int i = 0; i < n; ++i)
            out[i] = NearestIndexInPalette(*sr.palette, uint8_t(in[i] >> 16), uint8_t(in[i] >> 8), uint8_t(in[i]));
        return out;
    }
    case SrcMode::None: break;
    }
    return nullptr;
}

// A box that one block operation covers: whole rows between surfaces of one
// layout (a single large memcpy streams past the cache where row by row copies
// would read every destination line first), or a source in the destination's
// colour format with no pattern.  False when the box needs the row loop.
bool BlitWholeBox(const BlitJob& job, const SourceRows& sr, const IntRect& b, size_t nbytes, int bpp) {
    Surface* ds = job.ds;
    if ((job.rop3 == kRopBlackness || job.rop3 == kRopWhiteness) && ds->format != Format::Mono) {
        // A fill with neither source nor pattern: the rows set directly.
        const int v = job.rop3 == kRopBlackness ? 0 : 0xFF;
        for (int y = b.top; y < b.bottom; ++y) std::memset(ds->Row(y) + size_t(b.left) * size_t(bpp), v, nbytes);
        return true;
    }
    if (sr.mode != SrcMode::Direct) return false;
    if (job.rop3 == kRopSrcCopy && b.left == 0 && b.right == ds->cx && sr.ss->cx == ds->cx &&
        sr.ss->stride == ds->stride && sr.offX == 0) {
        std::memcpy(ds->Row(b.top), sr.ss->Row(b.top + sr.offY), ds->stride * size_t(b.bottom - b.top));
        return true;
    }
    if (job.useP || ds->format == Format::Mono) return false;
    RopRect(job.rop3, ds->Row(b.top) + size_t(b.left) * size_t(bpp), ds->stride,
            sr.ss->Row(b.top + sr.offY) + size_t(b.left + sr.offX) * size_t(bpp), sr.ss->stride, nbytes,
            b.bottom - b.top);
    return true;
}

// The general path: row by row, with the source converted and the pattern
// aligned to the DC's origin.
void BlitBoxRows(BlitJob& job, const SourceRows& sr, const PatternRows& pat, BlitScratch& scratch, const IntRect& b,
                 size_t nbytes, int bpp) {
    Surface* ds = job.ds;
    const bool mono = ds->format == Format::Mono;
    const int n = b.right - b.left;
    const int width = job.rc.right - job.rc.left;
    uint8_t* dbuf = mono ? Room(scratch.d, size_t(width) / 8 + 2) : nullptr;
    uint8_t* pbuf = mono && job.useP ? Room(scratch.p, size_t(width) / 8 + 2) : nullptr;
    const int orgX = job.dst.originX, orgY = job.dst.originY;
    for (int y = b.top; y < b.bottom; ++y) {
        uint8_t* drow = ds->Row(y);
        uint8_t* d = mono ? dbuf : drow + size_t(b.left) * size_t(bpp);
        if (mono && RopUsesDest(job.rop3)) ExtractBits(drow, b.left, n, dbuf);
        const uint8_t* s = job.useS ? ReadSourceRow(sr, b.left, y, n, bpp) : nullptr;
        const uint8_t* p = nullptr;
        if (job.useP) {
            int py = pat.solid ? 0 : ((y - orgY) & 7);
            int phase = (b.left - orgX) & 7;
            if (mono) {
                std::memset(pbuf, Rotl8(pat.mono[pat.solid ? 0 : py], phase), nbytes);
                p = pbuf;
            } else {
                p = pat.rows + size_t(py) * pat.rowBytes + size_t(phase) * size_t(bpp);
            }
        }
        RopRow(job.rop3, d, s, p, nbytes);
        if (mono) InsertBits(drow, b.left, n, dbuf);
    }
}

// Whether a blit may be held as a sprite's mask (see above).
bool MayHoldMask(BlitJob& job, const SourceRows& sr) {
    const Surface* ds = job.ds;
    return job.rop3 == kRopSrcAnd && !job.dst.isScreen && ds->id && ds->format != Format::Mono &&
           sr.mode == SrcMode::Direct && sr.ss->id && sr.ss != ds && MirrorsEnabled() &&
           ClipCovers(job.dst.EffectiveClip(), job.rc);
}

// The source surface a blit from `src` into `dst` reads without converting
// anything: its own pixels in the destination's format, or a monochrome
// source's expansion for dst's colours when that is at hand; null otherwise.
const Surface* DirectSource(DC& dst, const Surface& ds, const SourceRef& src) {
    const Surface& ss = *src.surface;
    if (ss.format == ds.format) return &ss;
    if (ss.format != Format::Mono) return nullptr;
    const Surface* e = ss.expanded.get();
    if (!e || e->format != ds.format || ss.expandedVersion != ss.version) return nullptr;
    if (ss.expandedC0 != PhysicalColourFor(dst, dst.st.textColour, ds.format) ||
        ss.expandedC1 != PhysicalColourFor(dst, dst.st.bkColour, ds.format))
        return nullptr;
    return e;
}

// The SRCPAINT that completes the held mask blit `h`: the same rectangle of
// the same destination, from a source that needs no conversion, done with
// it in one pass.  False, having changed nothing, for any other blit.
bool TryFuseMask(DC& dst, Surface& ds, IntRect rc, const SourceRef& src, const HeldMask& h) {
    if (&ds != h.ds || !src.surface || src.surface == &ds) return false;
    rc = IntersectRects(rc, IntRect{0, 0, ds.cx, ds.cy});
    rc = IntersectRects(rc, IntRect{-src.offX, -src.offY, src.surface->cx - src.offX, src.surface->cy - src.offY});
    if (rc.Empty() || rc.left != h.rc.left || rc.top != h.rc.top || rc.right != h.rc.right ||
        rc.bottom != h.rc.bottom)
        return false;
    const Surface* image = DirectSource(dst, ds, src);
    if (!image || image == &ds || !ClipCovers(dst.EffectiveClip(), rc)) return false;
    const IntRect sr{rc.left + src.offX, rc.top + src.offY, rc.right + src.offX, rc.bottom + src.offY};
    src.surface->PrepareRead(sr);
    ds.PrepareWrite(rc);
    const size_t bpp = size_t(BytesPerPixel(ds.format));
    auto mask = [&](const IntRect& a) {
        if (a.Empty()) return;
        MaskRect(ds.Row(a.top) + size_t(a.left) * bpp, ds.stride,
                 h.ss->Row(a.top + h.offY) + size_t(a.left + h.offX) * bpp, h.ss->stride,
                 image->Row(a.top + src.offY) + size_t(a.left + src.offX) * bpp, image->stride,
                 size_t(a.right - a.left) * bpp, a.bottom - a.top);
    };
    // Where a fill left the destination black, (0 AND mask) OR image is the
    // image: copied, without reading the mask or the destination.
    IntRect z;
    for (const IntRect& k : ds.zeroed) {
        const IntRect i = IntersectRects(k, rc);
        if (int64_t(i.right - i.left) * (i.bottom - i.top) > int64_t(z.right - z.left) * (z.bottom - z.top)) z = i;
    }
    if (z.Empty()) {
        mask(rc);
    } else {
        mask({rc.left, rc.top, rc.right, z.top});
        mask({rc.left, z.top, z.left, z.bottom});
        for (int y = z.top; y < z.bottom; ++y)
            std::memcpy(ds.Row(y) + size_t(z.left) * bpp,
                        image->Row(y + src.offY) + size_t(z.left + src.offX) * bpp, size_t(z.right - z.left) * bpp);
        mask({z.right, z.top, rc.right, z.bottom});
        mask({rc.left, z.bottom, rc.right, rc.bottom});
    }
    ds.Touch(rc);
    NoteDrawCall(dst, true);
    return true;
}

// Every box of the clip through the fastest path that fits it.
void RunBoxes(BlitJob& job, BlitScratch& scratch) {
    DC& dst = job.dst;
    Surface* ds = job.ds;
    const Format df = ds->format;
    const int bpp = BytesPerPixel(df);
    const int width = job.rc.right - job.rc.left;
    SourceRows sr;
    ChooseSourceRows(job, scratch, width, sr);
    if (MayHoldMask(job, sr)) {
        theHeld = HeldMask{ds, sr.ss, job.rc, sr.offX, sr.offY};
        detail::maskHeld = true;
        NoteDrawCall(dst, true);
        return;
    }
    PatternRows pat;
    if (job.useP) pat = MakePattern(dst, job.brush, df, width, scratch.pattern);

    bool drew = false;
    // Per box only the surface is touched; the screen's damage is added once
    // for the whole call, since a union per box costs as much as the boxes
    // already in it.
    const Region& clip = dst.EffectiveClip();
    for (const pixman_box32_t& box : clip.Boxes()) {
        IntRect b = IntersectRects(job.rc, IntRect{box.x1, box.y1, box.x2, box.y2});
        if (b.Empty()) continue;
        drew = true;
        const int n = b.right - b.left;
        const size_t nbytes = df == Format::Mono ? size_t(n + 7) / 8 : size_t(n) * size_t(bpp);
        if (!BlitWholeBox(job, sr, b, nbytes, bpp)) BlitBoxRows(job, sr, pat, scratch, b, nbytes, bpp);
        ds->Touch(b);
    }
    if (drew && dst.isScreen) {
        Region area(job.rc);
        area.Intersect(clip);
        DamageScreen(area);
    }
    if (job.rop3 == kRopBlackness && drew && !dst.isScreen && df != Format::Mono && ClipCovers(clip, job.rc)) {
        constexpr size_t kMaxZeroed = 16;
        if (ds->zeroed.size() == kMaxZeroed) ds->zeroed.erase(ds->zeroed.begin());
        ds->zeroed.push_back(job.rc);
    }
    NoteDrawCall(dst, drew);
}

}  // namespace

bool BltCore(DC& dst, IntRect rc, const SourceRef* srcIn, uint8_t rop3, Brush* brush) {
    Surface* ds = dst.Target();
    if (HeldMask held; TakeHeldMask(held)) {
        if (ds && rop3 == kRopSrcPaint && srcIn && TryFuseMask(dst, *ds, rc, *srcIn, held)) return true;
        RunHeldMask(held);
    }
    if (!ds) return false;
    BlitJob job(dst);
    job.ds = ds;
    job.rc = rc;
    job.rop3 = rop3;
    job.brush = brush;
    job.useS = RopUsesSource(rop3);
    job.useP = RopUsesPattern(rop3);
    switch (SetUpBlit(job, srcIn)) {
    case SetUp::Fail: return false;
    case SetUp::Nothing: return true;
    case SetUp::Run: break;
    }
    if (job.plain) RunPlainCopy(job, dst.blitScratch);
    else RunBoxes(job, dst.blitScratch);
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
    if (!src) return false;  // tested above; said again for the compiler's flow analysis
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
