/*
 * Keeps the state of screen and memory device contexts and works out from it where drawing lands,
 * how it is clipped and which pixel value a colour becomes. Selected objects live as handles in
 * st, and the saved stack holds copies of it. Each copy counts its own references through Retain
 * and Release, so every path that replaces or drops a state has to balance them. The target
 * surface and clip are worked out on demand and cached, which is why changes to selection, origin
 * or visible region end in InvalidateClip.
 */
#include "platform/gdi/dc.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/font.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/screen.h"
#include "platform/gdi/screen_surface.h"
#include "platform/gdi/stock.h"
#include "platform/gdi/wm.h"
#include "platform/base/faults.h"

namespace vt::gdi {

DC::~DC() = default;

// The screen surface is asked for on each call, while a memory DC looks its bitmap up once and
// keeps the pointer, null included, as long as targetValid_ holds.
Surface* DC::Target() {
    if (isScreen) return ScreenSurface();
    if (!targetValid_) {
        Bitmap* bm = Lookup<Bitmap>(st.bitmap);
        target_ = bm ? bm->surface.get() : nullptr;
        targetValid_ = true;
    }
    return target_;
}

Format DC::TargetFormat() {
    Surface* s = Target();
    return s ? s->format : ScreenFormat();
}

// The cache is keyed on the surface and its size, so a replaced or resized target is noticed here.
// Changes to st.clip, the origin or vis are not, and need InvalidateClip. The reference returned
// is to the cache itself, which the next rebuild overwrites.
const Region& DC::EffectiveClip() {
    Surface* s = Target();
    if (clipValid_ && clipFor_ == s && (!s || (s->cx == clipForCx_ && s->cy == clipForCy_))) return clipCache_;
    clipFor_ = s;
    clipForCx_ = s ? s->cx : 0;
    clipForCy_ = s ? s->cy : 0;
    clipValid_ = true;
    if (!s) {
        clipCache_.Clear();
        return clipCache_;
    }
    // The selected clip (in device pixels) cut to the surface and, on the
    // screen, to the visible region.  Region's intersections leave a clip a
    // single rectangle holds as it is, the usual case, with no region
    // operation.
    const IntRect surface{0, 0, s->cx, s->cy};
    // st.clip is relative to the DC's origin: with the origin at (10, 20), a clip starting at (0,
    // 0) starts at (10, 20) on the surface. The shift is made on the copy, so st.clip can be used
    // again after the origin moves. vis is cut in afterwards and so is already in surface
    // coordinates.
    if (st.clip) {
        clipCache_ = *st.clip;
        if (originX || originY) clipCache_.Translate(originX, originY);
        clipCache_.Intersect(surface);
    } else {
        clipCache_.Set(surface);
    }
    if (isScreen && vis) clipCache_.Intersect(*vis);
    return clipCache_;
}

Brush* DC::CurBrush() { return Lookup<Brush>(st.brush); }
Pen* DC::CurPen() { return Lookup<Pen>(st.pen); }
Font* DC::CurFont() { return Lookup<Font>(st.font); }
Palette* DC::CurPalette() {
    Palette* p = Lookup<Palette>(st.palette);
    return p ? p : DefaultPalette();
}

DC* LookupDC(HDC hdc) { return Lookup<DC>(hdc); }

void Retain(HGDIOBJ h) {
    if (GdiObject* o = LookupObject(h)) ++o->selections;
}
void Release(HGDIOBJ h) {
    if (GdiObject* o = LookupObject(h); o && o->selections > 0) --o->selections;
}

// Names no bitmap: a screen DC has none, and the callers that set up a memory DC add the default
// one.
DCState DefaultState() {
    DCState s;
    s.brush = StockHandle(WHITE_BRUSH);
    s.pen = StockHandle(BLACK_PEN);
    s.font = StockHandle(SYSTEM_FONT);
    s.palette = DefaultPaletteHandle();
    return s;
}

namespace {

void RetainState(const DCState& s) {
    Retain(s.bitmap);
    Retain(s.brush);
    Retain(s.pen);
    Retain(s.font);
    Retain(s.palette);
}
void ReleaseState(const DCState& s) {
    Release(s.bitmap);
    Release(s.brush);
    Release(s.pen);
    Release(s.font);
    Release(s.palette);
}

// Stock bitmaps get no owner, so one DC holding them does not mark them as taken for another.
void SetBitmapOwner(HBITMAP h, HDC owner) {
    Bitmap* bm = Lookup<Bitmap>(h);
    if (bm && !bm->stock) bm->selectedInto = owner;
}

// The sum runs from 0 to 765 and splits near the middle: (128, 128, 128) gives 384 and is white,
// (127, 128, 128) gives 383 and is black.
uint32_t Brightness(uint8_t r, uint8_t g, uint8_t b) { return (int(r) + g + b) >= 384 ? 1 : 0; }

}  // namespace

// Retains the new state before releasing the old one, so the count of an object in both never dips
// in between. Ownership moves only when the bitmap changes, the old one being freed first.
void ApplyState(DC& dc, const DCState& s) {
    RetainState(s);
    ReleaseState(dc.st);
    if (dc.st.bitmap != s.bitmap) {
        SetBitmapOwner(dc.st.bitmap, 0);
        SetBitmapOwner(s.bitmap, dc.handle);
    }
    dc.st = s;
    dc.InvalidateClip();
}

// The one-field form of ApplyState, with the same order of retain and release. The kind of h is
// not checked here, so the caller must pass one that suits the field.
void SelectHandle(DC& dc, HGDIOBJ DCState::*field, HGDIOBJ h) {
    const HGDIOBJ old = dc.st.*field;
    Retain(h);
    Release(old);
    if (field == &DCState::bitmap && old != h) {
        SetBitmapOwner(old, 0);
        SetBitmapOwner(h, dc.handle);
    }
    dc.st.*field = h;
    dc.InvalidateClip();
}

// AddObject takes ownership, so the DC is reached through raw afterwards, and only once a handle
// has come back. ApplyState needs that handle to mark the bitmap's owner.
HDC CreateMemoryDC() {
    auto dc = std::make_unique<DC>();
    DC* raw = dc.get();
    HDC h = AddObject(std::move(dc));
    if (!h) return 0;
    DCState s = DefaultState();
    s.bitmap = DefaultBitmapHandle();
    ApplyState(*raw, s);
    return h;
}

HDC CreateScreenDCInner() {
    auto dc = std::make_unique<DC>();
    dc->isScreen = true;
    DC* raw = dc.get();
    HDC h = AddObject(std::move(dc));
    if (!h) return 0;
    ApplyState(*raw, DefaultState());
    return h;
}

// Gives back the references of every saved state as well as the current one. The bitmap's owner is
// cleared while st still names it, before st is emptied.
bool DeleteDCInner(HDC hdc) {
    DC* dc = LookupDC(hdc);
    if (!dc) return false;
    for (const DCState& s : dc->saved) ReleaseState(s);
    dc->saved.clear();
    ReleaseState(dc->st);
    SetBitmapOwner(dc->st.bitmap, 0);
    dc->st = DCState{};
    dc->InvalidateClip();
    RemoveObject(hdc);
    return true;
}

uint32_t PhysicalColourFor(DC& dc, COLORREF cr, Format f) {
    Palette* pal = dc.CurPalette();
    uint8_t r = GetRValue(cr), g = GetGValue(cr), b = GetBValue(cr);
    // A high byte of 1 marks a palette index, as PALETTEINDEX makes it: 0x01000005 means entry 5.
    // An 8-bit target maps the index directly; other formats take the entry's colour, with entry 0
    // standing in for an index past the end.
    if ((cr >> 24) == 1) {
        int idx = int(cr & 0xFFFF);
        if (f == Format::Index8) return PaletteEntryIndex(*pal, idx);
        if (idx >= int(pal->entries.size())) idx = 0;
        const PALETTEENTRY& e = pal->entries[size_t(idx)];
        r = e.peRed, g = e.peGreen, b = e.peBlue;
    }
    switch (f) {
    case Format::Mono: return Brightness(r, g, b);
    case Format::Index8: return NearestIndexInPalette(*pal, r, g, b);
    // COLORREF has red in the low byte and the surface has blue there, so RGB(1, 2, 3),
    // 0x00030201, becomes 0x00010203.
    case Format::Rgb32: return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    }
    return 0;
}

uint32_t PhysicalColour(DC& dc, COLORREF cr) { return PhysicalColourFor(dc, cr, dc.TargetFormat()); }

COLORREF PixelToColour(Format f, uint32_t px) {
    switch (f) {
    case Format::Mono: return px ? RGB(255, 255, 255) : RGB(0, 0, 0);
    case Format::Index8: {
        // Pixels index the system palette, not the palette selected into a DC.
        const PALETTEENTRY& e = TheSystemPalette().entries[px & 0xFF];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    case Format::Rgb32: return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
    }
    return 0;
}

// ---- the window manager's side ----

HDC CreateScreenDC() { return CreateScreenDCInner(); }

void SetDCOrigin(HDC hdc, int x, int y) {
    if (DC* dc = LookupDC(hdc)) {
        dc->originX = x;
        dc->originY = y;
        dc->InvalidateClip();
    }
}

void SetDCVisRegion(HDC hdc, const Region& vis) {
    if (DC* dc = LookupDC(hdc); dc && dc->isScreen) {
        dc->vis = vis;
        dc->InvalidateClip();
    }
}

// Returns to the defaults and empties the saved stack. The origin and visible region are not part
// of DCState and stay as they are.
void ResetDC(HDC hdc) {
    DC* dc = LookupDC(hdc);
    if (!dc) return;
    for (const DCState& s : dc->saved) ReleaseState(s);
    dc->saved.clear();
    DCState s = DefaultState();
    if (!dc->isScreen) s.bitmap = DefaultBitmapHandle();
    ApplyState(*dc, s);
}

void DestroyScreenDC(HDC hdc) {
    if (DC* dc = LookupDC(hdc); dc && dc->isScreen) DeleteDCInner(hdc);
}

}  // namespace vt::gdi

using namespace vt::gdi;

HDC WINAPI CreateCompatibleDC(HDC hdc) {
    VT_FAULT("CreateCompatibleDC", 0);
    if (hdc && !LookupDC(hdc)) return 0;
    return CreateMemoryDC();
}

BOOL WINAPI DeleteDC(HDC hdc) {
    VT_FAULT("DeleteDC", FALSE);
    return DeleteDCInner(hdc);
}

// The saved copy takes its own references, so its objects still count as selected after others
// replace them in the DC. The result is the new depth, which RestoreDC accepts as a level counted
// from 1.
INT WINAPI SaveDC(HDC hdc) {
    VT_FAULT("SaveDC", 0);
    DC* dc = LookupDC(hdc);
    if (!dc || dc->saved.size() >= 256) return 0;
    dc->saved.push_back(dc->st);
    const DCState& s = dc->saved.back();
    Retain(s.bitmap);
    Retain(s.brush);
    Retain(s.pen);
    Retain(s.font);
    Retain(s.palette);
    return INT(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, INT nSavedDC) {
    VT_FAULT("RestoreDC", FALSE);
    DC* dc = LookupDC(hdc);
    if (!dc || dc->saved.empty()) return FALSE;
    int n = int(dc->saved.size());
    // With three states saved, -1 gives index 2 and 1 gives index 0; 0 gives -1 and is refused.
    int target = nSavedDC < 0 ? n + nSavedDC : nSavedDC - 1;  // -1 is the latest
    if (target < 0 || target >= n) return FALSE;
    DCState s = dc->saved[size_t(target)];
    // A bitmap selected elsewhere in the meantime stays where it is.
    if (Bitmap* bm = Lookup<Bitmap>(s.bitmap); !bm || (bm->selectedInto && bm->selectedInto != hdc))
        s.bitmap = dc->st.bitmap;
    // The DC takes its own references before the loop gives back those of the stack. The loop
    // reads the saved entries rather than s, whose bitmap may have been swapped, so it releases
    // exactly what SaveDC retained.
    ApplyState(*dc, s);
    for (int i = n - 1; i >= target; --i) {
        const DCState& d = dc->saved[size_t(i)];
        Release(d.bitmap);
        Release(d.brush);
        Release(d.pen);
        Release(d.font);
        Release(d.palette);
    }
    // The restored level goes too: restoring level 2 of 3 leaves one state saved.
    dc->saved.resize(size_t(target));
    return TRUE;
}

// The answers describe the screen whichever valid DC is named, even a memory DC with a monochrome
// bitmap.
INT WINAPI GetDeviceCaps(HDC hdc, INT iCapability) {
    VT_FAULT("GetDeviceCaps", 0);
    if (!LookupDC(hdc)) return 0;
    bool pal = ScreenFormat() == Format::Index8;
    // A screen without a size yet reports 640 x 480.
    int cx = ScreenWidth() ? ScreenWidth() : 640, cy = ScreenHeight() ? ScreenHeight() : 480;
    switch (iCapability) {
    case DRIVERVERSION: return 0x30A;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at the 96 pixels per inch reported below: 640 pixels give 640 * 254 / 960 = 169.
    case HORZSIZE: return INT(cx * 254 / 960);
    case VERTSIZE: return INT(cy * 254 / 960);
    case HORZRES: return INT(cx);
    case VERTRES: return INT(cy);
    case BITSPIXEL: return pal ? 8 : 32;
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return pal ? 100 : -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return pal ? 20 : -1;
    case RASTERCAPS: {
        int caps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
                   RC_STRETCHBLT | RC_STRETCHDIB;
        if (pal) caps |= RC_PALETTE;
        return INT(caps);
    }
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case SIZEPALETTE: return pal ? 256 : 0;
    case NUMRESERVED: return pal ? 20 : 0;
    case COLORRES: return pal ? 18 : 24;
    default: return 0;
    }
}

// What SetTextColor and SetBkColor return when they fail: Windows 3.1's
// 0x80000000, a value no RGB colour takes.
constexpr COLORREF kColourFailed = 0x80000000;

// The colour is stored as given and not matched to the palette here, so the value returned later
// is the one that was set.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF clrref) {
    VT_FAULT("SetTextColor", kColourFailed);
    DC* dc = LookupDC(hdc);
    if (!dc) return kColourFailed;
    COLORREF old = dc->st.textColour;
    dc->st.textColour = clrref;
    return old;
}

// A bad handle gives 0, which is also black, so the result alone does not tell the two apart.
COLORREF WINAPI GetTextColor(HDC hdc) {
    DC* dc = LookupDC(hdc);
    return dc ? dc->st.textColour : 0;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF clrref) {
    VT_FAULT("SetBkColor", kColourFailed);
    DC* dc = LookupDC(hdc);
    if (!dc) return kColourFailed;
    COLORREF old = dc->st.bkColour;
    dc->st.bkColour = clrref;
    return old;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
    DC* dc = LookupDC(hdc);
    return dc ? dc->st.bkColour : 0;
}

INT WINAPI SetBkMode(HDC hdc, INT fnBkMode) {
    VT_FAULT("SetBkMode", 0);
    DC* dc = LookupDC(hdc);
    if (!dc || (fnBkMode != OPAQUE && fnBkMode != TRANSPARENT)) return 0;
    INT old = dc->st.bkMode;
    dc->st.bkMode = fnBkMode;
    return old;
}

INT WINAPI GetBkMode(HDC hdc) {
    DC* dc = LookupDC(hdc);
    return dc ? dc->st.bkMode : 0;
}

// Modes are checked as a range from BLACKONWHITE to COLORONCOLOR; one outside it returns 0 and
// keeps the current mode.
INT WINAPI SetStretchBltMode(HDC hdc, INT fnStretchMode) {
    VT_FAULT("SetStretchBltMode", 0);
    DC* dc = LookupDC(hdc);
    if (!dc || fnStretchMode < BLACKONWHITE || fnStretchMode > COLORONCOLOR) return 0;
    INT old = dc->st.stretchMode;
    dc->st.stretchMode = fnStretchMode;
    return old;
}

INT WINAPI GetStretchBltMode(HDC hdc) {
    DC* dc = LookupDC(hdc);
    return dc ? dc->st.stretchMode : 0;
}
