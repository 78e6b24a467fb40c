// What the window manager (USER) needs of GDI beyond the Win16 calls: DCs on
// the screen whose origin and visible region it sets.  The visible region is
// in screen coordinates and is intersected with the DC's own clip region.
#pragma once

#include "platform/gdi/region.h"
#include "platform/win16.h"

namespace vt::gdi {

// A new DC drawing on the screen surface, origin (0, 0), visible everywhere.
HDC CreateScreenDC();
// The device origin: where the DC's logical (0, 0) lies on the screen.
void SetDCOrigin(HDC hdc, int x, int y);
// Which screen pixels the DC may touch.
void SetDCVisRegion(HDC hdc, const Region& vis);
// Back to the defaults (objects, colours, modes, clip) for a reused DC.
void ResetDC(HDC hdc);
// Deletes a screen DC without counting it as a program call.
void DestroyScreenDC(HDC hdc);

// The platform's own use of GDI objects, not counted as the program's calls
// by fault injection (the program's calls go through the Win16 functions).
HGDIOBJ StockObject(int fnObject);
HFONT DialogFont();  // "MS Sans Serif" 8 pt bold, as the dialogs use it
HFONT SystemFont();

}  // namespace vt::gdi
