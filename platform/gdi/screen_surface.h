// GDI's own view of the screen surface: its pixels, its format and the
// record of what was drawn on it.
#pragma once

#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"

namespace vt::gdi {

// Null before InitScreen.
Surface* ScreenSurface();
// The screen format (true colour before InitScreen).
Format ScreenFormat();
// Records drawing on the screen surface: the changed area, and one draw.
void DamageScreen(const Region& area);
void DamageScreen(Region&& area);
void DamageScreen(const IntRect& area);
void DamageWholeScreen();
void CountScreenDraw();

}  // namespace vt::gdi
