// Logical palettes (HPALETTE) and the system palette of the palette device.
#pragma once

#include <array>
#include <vector>

#include "platform/gdi/object.h"
#include "platform/win16.h"

namespace vt::gdi {

class Palette : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Palette;
    Palette() : GdiObject(kKind) {}

    std::vector<PALETTEENTRY> entries;
    // System palette index of each entry after realization; empty before.
    std::vector<uint8_t> xlat;
    bool isDefault = false;
    // The last colours looked up, valid for one palette generation: a blit
    // asks for the same text and background colours again and again.
    uint32_t memoRgb[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    uint8_t memoIndex[2] = {0, 0};
    uint64_t memoGeneration = 0;
};

// Bumped whenever the system palette or a palette's mapping changes.
uint64_t& PaletteGeneration();

// The system palette (meaningful on the palette device).
struct SystemPalette {
    std::array<PALETTEENTRY, 256> entries{};
    std::array<bool, 256> reserved{};  // static entries no logical palette may take
    UINT use = SYSPAL_STATIC;
};

SystemPalette& TheSystemPalette();
// Back to the 20 static colours and SYSPAL_STATIC.
void ResetSystemPalette();
// The static colour at system index i (0..9 and 246..255).
PALETTEENTRY StaticColour(int i);
bool IsStaticIndex(int i);

Palette* DefaultPalette();
HPALETTE DefaultPaletteHandle();

// The system index for logical entry i of `pal` (realized or not).
uint8_t PaletteEntryIndex(Palette& pal, int i);
// The system index nearest to an RGB colour among those `pal` maps to.
uint8_t NearestIndexInPalette(Palette& pal, uint8_t r, uint8_t g, uint8_t b);
// Nearest among all 256 system entries.
uint8_t NearestSystemIndex(uint8_t r, uint8_t g, uint8_t b);

// Realizes `pal` as the foreground palette; returns the number of system
// entries that changed.  Damages the screen when the system palette changes.
UINT RealizePaletteInner(Palette& pal);
UINT SetSystemPaletteUseInner(UINT use);

HPALETTE CreatePaletteInner(const LOGPALETTE* lp);

}  // namespace vt::gdi
