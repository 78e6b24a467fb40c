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
// A copy onto the screen wrote the rectangles `wrote`; of them, the `moved` parts are the screen's earlier pixels
// moved (MirrorCopy).  Each part's box becomes a move where its source is on
// the screen and meets no earlier move; where the source was drawn on since
// the last take (what the host shows there is not what the screen held),
// and outside the parts, the pixels are damage.
void DamageScreenMoved(const std::vector<IntRect>& wrote, const std::vector<MovedPart>& moved);
void CountScreenDraw();

}  // namespace vt::gdi
