// --fps: the frame rate and the process's load, drawn in the screen's
// bottom-left corner as stock XScreenSaver hacks draw theirs.
//
// A host that presents calls DrawFpsOverlay with the damage it is about to
// show, shows it, and then EraseFpsOverlay: the program never sees the
// overlay's pixels (a later XOR or a mirror copy reads only its own), and
// the display keeps showing the overlay until the next present redraws it.
// Both do nothing unless --fps was given.
#pragma once

#include <cstdint>

#include "platform/gdi/region.h"

namespace vt::host {

bool FpsEnabled();

// Draws the overlay into the screen surface at host time `now` (ms) and adds
// its box to `damage`.  A present whose `damage` was not empty counts as one
// frame; the text changes once a second.
void DrawFpsOverlay(uint32_t now, gdi::Region& damage);

// Puts back the pixels DrawFpsOverlay covered.
void EraseFpsOverlay();

// The overlay for the length of one present: drawn (its box added to
// `damage`) when made, erased when it goes.
class FpsOverlayScope {
public:
    FpsOverlayScope(uint32_t now, gdi::Region& damage) { DrawFpsOverlay(now, damage); }
    ~FpsOverlayScope() { EraseFpsOverlay(); }
    FpsOverlayScope(const FpsOverlayScope&) = delete;
    FpsOverlayScope& operator=(const FpsOverlayScope&) = delete;
};

// For tests: the text the overlay shows now, lines joined by '\n'.
const char* FpsOverlayText();

}  // namespace vt::host
