// The calls that work on any kind of GDI object: stock objects, SelectObject,
// DeleteObject, GetObject, UnrealizeObject.
#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/hrgn.h"
#include "platform/gdi/screen_surface.h"
#include "platform/gdi/stock.h"
#include "platform/gdi/wm.h"
#include "platform/base/faults.h"

namespace vt::gdi {
namespace {

// Passing true to AddObject marks the brush as stock: it stays out of the live count, and
// DeleteObjectInner reports success without removing it. The result is 0 if the handle table is
// full.
HGDIOBJ StockBrush(COLORREF cr, UINT style) {
    auto b = std::make_unique<Brush>();
    b->colour = cr;
    b->style = style;
    return AddObject(std::move(b), true);
}

HGDIOBJ StockPen(INT style, COLORREF cr) {
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->colour = cr;
    return AddObject(std::move(p), true);
}

HGDIOBJ StockFont(const char* face, INT height, INT weight, BYTE pitch) {
    auto f = std::make_unique<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfPitchAndFamily = pitch;
    // strncpy pads a shorter name with zeros up to the limit, but adds no terminator to one of
    // LF_FACESIZE - 1 characters or more.
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    return AddObject(std::move(f), true);
}

// The stock handles, indexed directly by the GetStockObject number. Index 9 is never assigned and
// stays 0. The dialog font sits outside the array because no stock number names it.
struct Stock {
    HGDIOBJ objects[17] = {};
    HFONT dialogFont = 0;
    Stock() {
        objects[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255), BS_SOLID);
        objects[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192), BS_SOLID);
        objects[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128), BS_SOLID);
        objects[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64), BS_SOLID);
        objects[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0), BS_SOLID);
        objects[NULL_BRUSH] = StockBrush(0, BS_NULL);
        objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
        objects[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
        objects[NULL_PEN] = StockPen(PS_NULL, 0);
        objects[OEM_FIXED_FONT] = StockFont("Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        objects[ANSI_FIXED_FONT] = StockFont("Courier", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        objects[ANSI_VAR_FONT] = StockFont("MS Sans Serif", 12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        objects[SYSTEM_FONT] = StockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        // Two numbers share one font object, so SYSTEM_FONT has to be filled in first.
        objects[DEVICE_DEFAULT_FONT] = objects[SYSTEM_FONT];
        objects[DEFAULT_PALETTE] = DefaultPaletteHandle();
        objects[SYSTEM_FIXED_FONT] = StockFont("Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        // Windows 3.1's dialog manager made a dialog's own font bold: its
        // 2-pixel strokes, in the regular face's cell (base units 6 x 13).
        dialogFont = StockFont("MS Sans Serif", -11, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    }
};

// The stock objects enter the handle table on the first call, and later calls see the same
// handles.
Stock& TheStock() {
    static Stock s;
    return s;
}

}  // namespace

HGDIOBJ StockHandle(int fnObject) {
    // Stock numbers run from 0 to 16 with a gap at 9, between NULL_PEN (8) and OEM_FIXED_FONT
    // (10).
    if (fnObject < 0 || fnObject > SYSTEM_FIXED_FONT || fnObject == 9) return 0;
    return TheStock().objects[fnObject];
}

HGDIOBJ StockObject(int fnObject) { return StockHandle(fnObject); }
HFONT DialogFont() { return TheStock().dialogFont; }
HFONT SystemFont() { return StockHandle(SYSTEM_FONT); }

HGDIOBJ SelectObjectInner(HDC hdc, HGDIOBJ h);

// The object's kind picks the DC state field to replace, and the shared tail swaps the handle in
// and returns the previous one. Regions return early with a complexity code instead. A refusal
// gives 0 and leaves the DC as it was.
HGDIOBJ SelectObjectInner(HDC hdc, HGDIOBJ h) {
    DC* dc = LookupDC(hdc);
    GdiObject* o = LookupObject(h);
    if (!dc || !o) return 0;
    HGDIOBJ DCState::*field = nullptr;
    switch (o->kind) {
    case Kind::Bitmap: {
        auto* bm = static_cast<Bitmap*>(o);
        if (dc->isScreen) return 0;
        // A bitmap can be in one DC at a time; selecting it again into the DC that already holds
        // it is allowed.
        if (bm->selectedInto && bm->selectedInto != hdc) return 0;
        Format f = bm->surface->format;
        if (f != Format::Mono && f != ScreenFormat()) return 0;
        field = &DCState::bitmap;
        break;
    }
    case Kind::Brush: field = &DCState::brush; break;
    case Kind::Pen: field = &DCState::pen; break;
    case Kind::Font: field = &DCState::font; break;
    case Kind::Region: {
        auto* r = static_cast<RegionObject*>(o);
        // The clip is set from the region's contents and its handle is not recorded, so a caller
        // cannot get the former clip back from the return value.
        dc->st.clip = r->Get();
        dc->InvalidateClip();
        return HGDIOBJ(r->Complexity());
    }
    default:
        return 0;  // palettes go through SelectPalette; DCs are not selectable
    }
    // Read before SelectHandle overwrites the field.
    const HGDIOBJ old = dc->st.*field;
    SelectHandle(*dc, field, h);
    return old;
}

// The order of the tests decides the answer: a stock object reports success even while selected,
// whereas any other object still held by a DC is refused and stays in the table.
bool DeleteObjectInner(HGDIOBJ h) {
    GdiObject* o = LookupObject(h);
    if (!o || o->kind == Kind::DC) return false;
    if (o->stock) return true;
    if (o->selections > 0) return false;
    if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o)->selectedInto) return false;
    RemoveObject(h);
    return true;
}

}  // namespace vt::gdi

using namespace vt::gdi;

HGDIOBJ WINAPI GetStockObject(INT fnObject) {
    VT_FAULT("GetStockObject", 0);
    return StockHandle(fnObject);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj) {
    VT_FAULT("SelectObject", 0);
    return SelectObjectInner(hdc, hgdiobj);
}

BOOL WINAPI DeleteObject(HGDIOBJ hgdiobj) {
    VT_FAULT("DeleteObject", FALSE);
    return DeleteObjectInner(hgdiobj);
}

INT WINAPI GetObject(HGDIOBJ hgdiobj, INT cbBuffer, void FAR* lpvObject) {
    VT_FAULT("GetObject", 0);
    GdiObject* o = LookupObject(hgdiobj);
    if (!o || cbBuffer < 0) return 0;
    switch (o->kind) {
    case Kind::Bitmap: return GetBitmapObject(*static_cast<Bitmap*>(o), cbBuffer, lpvObject);
    case Kind::Brush: return GetBrushObject(*static_cast<Brush*>(o), cbBuffer, lpvObject);
    case Kind::Pen: return GetPenObject(*static_cast<Pen*>(o), cbBuffer, lpvObject);
    case Kind::Font: return GetFontObject(*static_cast<Font*>(o), cbBuffer, lpvObject);
    case Kind::Palette: {
        // Without a buffer the answer is the size needed. With one, a palette of 16 entries stores
        // the WORD 16 and returns 2, the bytes written, not the entry count.
        if (!lpvObject) return INT(sizeof(WORD));
        if (cbBuffer < INT(sizeof(WORD))) return 0;
        WORD n = WORD(static_cast<Palette*>(o)->entries.size());
        std::memcpy(lpvObject, &n, sizeof n);
        return INT(sizeof(WORD));
    }
    default: return 0;
    }
}

BOOL WINAPI UnrealizeObject(HGDIOBJ hgdiobj) {
    VT_FAULT("UnrealizeObject", FALSE);
    GdiObject* o = LookupObject(hgdiobj);
    if (!o) return FALSE;
    if (o->kind == Kind::Palette) {
        // The next realization maps the palette afresh.
        auto* p = static_cast<Palette*>(o);
        // An empty xlat marks the palette as not realized; the default palette keeps its mapping.
        if (!p->isDefault) p->xlat.clear();
        // Remembered colour lookups hold for one generation only, so this retires those made
        // through the old mapping.
        ++PaletteGeneration();
        return TRUE;
    }
    // A brush's origin is taken from the DC at each use, so there is nothing
    // to reset.
    return o->kind == Kind::Brush ? TRUE : FALSE;
}
