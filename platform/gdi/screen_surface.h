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
// A copy onto the screen wrote `written`; of it, the `moved` parts are the
// screen's earlier pixels moved (MirrorCopy).  Each part's box becomes a
// move where its source was not drawn on since the last take (what the
// host shows there is still what the screen held); the rest is damage.
void DamageScreenMoved(Region&& written, const std::vector<MovedPart>& moved);
void CountScreenDraw();

}  // namespace vt::gdi
