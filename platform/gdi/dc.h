// Device contexts (HDC): memory DCs holding a bitmap, and screen DCs that the
// window manager places with an origin and a visible region.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gdi/object.h"
#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"
#include "platform/win16.h"

namespace vt::gdi {

class Bitmap;
class Brush;
class Pen;
class Font;
class Palette;

// The working rows of the blits into one DC, kept between calls so that a
// frame's blits allocate nothing.
struct BlitScratch {
    std::vector<uint8_t> d, s, p, pattern;
    std::vector<IntRect> wrote;  // what a plain copy really wrote
    std::vector<MovedPart> moved;  // and of that, on the screen, what it moved
};

// What SaveDC keeps and RestoreDC puts back.
struct DCState {
    HBITMAP bitmap = 0;
    HBRUSH brush = 0;
    HPEN pen = 0;
    HFONT font = 0;
    HPALETTE palette = 0;
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF bkColour = RGB(255, 255, 255);
    INT bkMode = OPAQUE;
    INT stretchMode = BLACKONWHITE;
    POINT pos{0, 0};
    std::optional<Region> clip;  // in device coordinates (before the origin)
};

class DC : public GdiObject {
public:
    static constexpr Kind kKind = Kind::DC;
    DC() : GdiObject(kKind) {}
    ~DC() override;

    bool isScreen = false;
    DCState st;
    std::vector<DCState> saved;
    int originX = 0, originY = 0;   // screen DCs: where logical (0, 0) lies
    std::optional<Region> vis;      // screen DCs: visible region, screen coordinates
    BlitScratch blitScratch;

    // The surface drawn on (the screen or the selected bitmap); may be null
    // for a screen DC before InitScreen.
    Surface* Target();
    Format TargetFormat();
    // The pixels this DC may touch, in surface coordinates.  Cached until the
    // clip, visible region, origin or bitmap change.
    const Region& EffectiveClip();
    // Called whenever the selection changes, which also forgets the target.
    void InvalidateClip() {
        clipValid_ = false;
        targetValid_ = false;
    }

    Brush* CurBrush();
    Pen* CurPen();
    Font* CurFont();
    Palette* CurPalette();

private:
    // The selected bitmap's surface, looked up once a selection: a bitmap
    // cannot be deleted while it is selected.
    Surface* target_ = nullptr;
    bool targetValid_ = false;
    Region clipCache_;
    bool clipValid_ = false;
    Surface* clipFor_ = nullptr;
    int clipForCx_ = 0, clipForCy_ = 0;  // a re-created screen may reuse the address
};

DC* LookupDC(HDC hdc);
HDC CreateMemoryDC();
HDC CreateScreenDCInner();
bool DeleteDCInner(HDC hdc);
// Selection bookkeeping shared by SelectObject, SaveDC and RestoreDC.
void Retain(HGDIOBJ h);
void Release(HGDIOBJ h);
// Physical pixel value of a colour in the DC's target format.
uint32_t PhysicalColour(DC& dc, COLORREF cr);
// The same, for a given format (a monochrome bit is 0 or 1).
uint32_t PhysicalColourFor(DC& dc, COLORREF cr, Format f);
// The RGB of a physical pixel value.
COLORREF PixelToColour(Format f, uint32_t px);
// Default-initialised state (stock objects), as a new DC has it.
DCState DefaultState();
void ApplyState(DC& dc, const DCState& s);
// ApplyState for a change of one selected object: only that handle is
// retained and released.
void SelectHandle(DC& dc, HGDIOBJ DCState::*field, HGDIOBJ h);

}  // namespace vt::gdi
