/*
 * Maps the entries of logical palettes onto one shared table of 256 system colours and finds the
 * nearest index for an RGB value. CreatePalette stores the entries, SelectPalette puts the handle
 * in a DC's state, and RealizePalette claims system slots and records them in the palette's xlat
 * table. Lookups go through xlat, or match against the whole system table while xlat is empty.
 * Code that changes system colours or a mapping must also advance PaletteGeneration, because
 * remembered lookup results hold for one generation only.
 */
#include "platform/gdi/palette.h"

#include <algorithm>
#include <climits>

#include "platform/gdi/dc.h"
#include "platform/gdi/screen_surface.h"
#include "platform/base/faults.h"

namespace vt::gdi {
namespace {

constexpr BYTE kStatic[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Slots 0 to 9 use the first half of kStatic and 246 to 255 the second, so 246 gives 10 and 255
// gives 19. The argument must be a static index: 100 would give -136.
int StaticSlot(int i) { return i < 10 ? i : i - 236; }

int Distance(const PALETTEENTRY& e, uint8_t r, uint8_t g, uint8_t b) {
    int dr = int(e.peRed) - r, dg = int(e.peGreen) - g, db = int(e.peBlue) - b;
    return dr * dr + dg * dg + db * db;
}

bool SameColour(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// Reads sp.use, so it must run after use is set. Outside SYSPAL_STATIC only slots 0 and 255 stay
// reserved, which opens 18 more to realization.
void MarkReserved(SystemPalette& sp) {
    for (int i = 0; i < 256; ++i)
        sp.reserved[size_t(i)] = sp.use == SYSPAL_STATIC ? IsStaticIndex(i) : (i == 0 || i == 255);
}

}  // namespace

bool IsStaticIndex(int i) { return i < 10 || i >= 246; }

PALETTEENTRY StaticColour(int i) {
    const BYTE* c = kStatic[StaticSlot(i)];
    return PALETTEENTRY{c[0], c[1], c[2], 0};
}

SystemPalette& TheSystemPalette() {
    static SystemPalette sp = [] {
        SystemPalette p;
        for (int i = 0; i < 256; ++i)
            p.entries[size_t(i)] = IsStaticIndex(i) ? StaticColour(i) : PALETTEENTRY{0, 0, 0, 0};
        MarkReserved(p);
        return p;
    }();
    return sp;
}

void ResetSystemPalette() {
    SystemPalette& sp = TheSystemPalette();
    for (int i = 0; i < 256; ++i)
        sp.entries[size_t(i)] = IsStaticIndex(i) ? StaticColour(i) : PALETTEENTRY{0, 0, 0, 0};
    sp.use = SYSPAL_STATIC;
    MarkReserved(sp);
    ++PaletteGeneration();
}

Palette* DefaultPalette() {
    // Entry 10 maps to slot 246 and entry 19 to slot 255, the inverse of StaticSlot. The xlat
    // table is filled here because RealizePaletteInner skips the default palette.
    static HPALETTE h = [] {
        auto p = std::make_unique<Palette>();
        p->isDefault = true;
        for (int i = 0; i < 20; ++i) p->entries.push_back(StaticColour(i < 10 ? i : i + 236));
        for (int i = 0; i < 20; ++i) p->xlat.push_back(uint8_t(i < 10 ? i : i + 236));
        return AddObject(std::move(p), true);
    }();
    return Lookup<Palette>(h);
}

HPALETTE DefaultPaletteHandle() { return DefaultPalette()->handle; }

// The strict comparison lets the lowest index win a tie: in a freshly reset system palette black
// gives 0, although slots 10 to 245 are black too.
uint8_t NearestSystemIndex(uint8_t r, uint8_t g, uint8_t b) {
    const SystemPalette& sp = TheSystemPalette();
    int best = INT_MAX, bi = 0;
    for (int i = 0; i < 256; ++i) {
        int d = Distance(sp.entries[size_t(i)], r, g, b);
        if (d < best) best = d, bi = i;
        if (d == 0) break;
    }
    return uint8_t(bi);
}

// An index out of range is treated as entry 0. A filled xlat has one element per entry, so the
// checked index is valid for it too.
uint8_t PaletteEntryIndex(Palette& pal, int i) {
    if (pal.entries.empty()) return 0;
    if (i < 0 || size_t(i) >= pal.entries.size()) i = 0;
    if (!pal.xlat.empty()) return pal.xlat[size_t(i)];
    const PALETTEENTRY& e = pal.entries[size_t(i)];
    return NearestSystemIndex(e.peRed, e.peGreen, e.peBlue);
}

uint64_t& PaletteGeneration() {
    static uint64_t generation = 1;
    return generation;
}

namespace {

uint8_t NearestUncached(Palette& pal, uint8_t r, uint8_t g, uint8_t b);

}  // namespace

// Remembers two colours, and a miss drops the one stored earlier. A key is 0x00RRGGBB, so (1, 2,
// 3) gives 0x010203 and 0xFFFFFFFF can mark an empty place without ever matching.
uint8_t NearestIndexInPalette(Palette& pal, uint8_t r, uint8_t g, uint8_t b) {
    uint32_t key = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    if (pal.memoGeneration != PaletteGeneration()) {
        pal.memoGeneration = PaletteGeneration();
        pal.memoRgb[0] = pal.memoRgb[1] = 0xFFFFFFFF;
    }
    for (int i = 0; i < 2; ++i)
        if (pal.memoRgb[i] == key) return pal.memoIndex[i];
    uint8_t idx = NearestUncached(pal, r, g, b);
    pal.memoRgb[1] = pal.memoRgb[0];
    pal.memoIndex[1] = pal.memoIndex[0];
    pal.memoRgb[0] = key;
    pal.memoIndex[0] = idx;
    return idx;
}

namespace {

uint8_t NearestUncached(Palette& pal, uint8_t r, uint8_t g, uint8_t b) {
    if (pal.xlat.empty()) return NearestSystemIndex(r, g, b);
    // The candidates are the system entries the palette maps to, with the
    // colours they hold now.
    const SystemPalette& sp = TheSystemPalette();
    int best = INT_MAX, bi = 0;
    for (uint8_t idx : pal.xlat) {
        int d = Distance(sp.entries[idx], r, g, b);
        if (d < best) best = d, bi = idx;
        if (d == 0) break;
    }
    return uint8_t(bi);
}

}  // namespace

// Returns how many assignments changed a system slot's colour; shared and approximated entries do
// not count. The taken set starts from the reserved slots alone, so slots claimed by an earlier
// palette are open again and the palette realized last wins them.
UINT RealizePaletteInner(Palette& pal) {
    if (pal.isDefault || ScreenFormat() != Format::Index8) return 0;
    SystemPalette& sp = TheSystemPalette();
    std::array<bool, 256> taken = sp.reserved;
    std::vector<int> xlat(pal.entries.size(), -1);
    UINT changed = 0;
    auto assign = [&](size_t i, int slot) {
        PALETTEENTRY e = pal.entries[i];
        e.peFlags = 0;
        if (!SameColour(sp.entries[size_t(slot)], e)) ++changed;
        sp.entries[size_t(slot)] = e;
        taken[size_t(slot)] = true;
        xlat[i] = slot;
    };
    // Entries equal to a reserved colour share it (unless told not to).
    for (size_t i = 0; i < pal.entries.size(); ++i) {
        // Under SYSPAL_STATIC a pure red entry 10 shares slot 249. With PC_NOCOLLAPSE it takes
        // slot 10 instead, if that is still free.
        if (pal.entries[i].peFlags & PC_NOCOLLAPSE) continue;
        for (int s = 0; s < 256; ++s)
            if (sp.reserved[size_t(s)] && SameColour(sp.entries[size_t(s)], pal.entries[i])) {
                xlat[i] = s;
                break;
            }
    }
    // The rest take a free slot, their own index when it is free, so that a
    // full palette laid out like the system palette maps one to one.
    int cursor = 0;
    for (size_t i = 0; i < pal.entries.size(); ++i) {
        if (xlat[i] >= 0) continue;
        if (i < 256 && !taken[i]) {
            assign(i, int(i));
            continue;
        }
        while (cursor < 256 && taken[size_t(cursor)]) ++cursor;
        if (cursor < 256) {
            assign(i, cursor);
            continue;
        }
        const PALETTEENTRY& e = pal.entries[i];
        // Reached only when all 256 slots are taken. No later entry can then change a slot, so the
        // match is made against the final colours.
        xlat[i] = NearestSystemIndex(e.peRed, e.peGreen, e.peBlue);
    }
    pal.xlat.assign(xlat.begin(), xlat.end());
    ++PaletteGeneration();
    // Screen pixels are indices here, so a changed slot recolours pixels that no drawing call has
    // touched.
    if (changed) DamageWholeScreen();
    return changed;
}

UINT SetSystemPaletteUseInner(UINT use) {
    if (ScreenFormat() != Format::Index8) return SYSPAL_ERROR;
    if (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC) return SYSPAL_ERROR;
    SystemPalette& sp = TheSystemPalette();
    UINT old = sp.use;
    sp.use = use;
    MarkReserved(sp);
    ++PaletteGeneration();
    // The static colours come back at once, over whatever a palette had put in those 20 slots.
    // Switching to SYSPAL_NOSTATIC changes no colour by itself.
    if (use == SYSPAL_STATIC) {
        bool changed = false;
        for (int i = 0; i < 256; ++i)
            if (IsStaticIndex(i) && !SameColour(sp.entries[size_t(i)], StaticColour(i))) {
                sp.entries[size_t(i)] = StaticColour(i);
                changed = true;
            }
        if (changed) DamageWholeScreen();
    }
    return old;
}

// Takes 1 to 1024 entries and copies them, so the caller may free its LOGPALETTE. The xlat table
// is left for realization to fill.
HPALETTE CreatePaletteInner(const LOGPALETTE* lp) {
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 1024) return 0;
    auto p = std::make_unique<Palette>();
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return AddObject(std::move(p));
}

}  // namespace vt::gdi

using namespace vt::gdi;

HPALETTE WINAPI CreatePalette(const LOGPALETTE FAR* lplgpl) {
    VT_FAULT("CreatePalette", 0);
    return CreatePaletteInner(lplgpl);
}

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY FAR* lppe) {
    VT_FAULT("GetPaletteEntries", 0);
    Palette* p = Lookup<Palette>(hpal);
    if (!p) return 0;
    size_t n = p->entries.size();
    if (!lppe) return UINT(n);
    if (iStart >= n) return 0;
    // With 16 entries, a start of 10 and 20 requested, 6 are copied.
    UINT count = UINT(std::min<size_t>(cEntries, n - iStart));
    for (UINT i = 0; i < count; ++i) lppe[i] = p->entries[iStart + i];
    return count;
}

// ---- palettes in device contexts ----

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL fPalBack) {
    VT_FAULT("SelectPalette", 0);
    DC* dc = LookupDC(hdc);
    if (!dc || !Lookup<Palette>(hpal)) return 0;
    DCState s = dc->st;
    HPALETTE old = s.palette;
    s.palette = hpal;
    // This claims no system slots; that waits for RealizePalette.
    ApplyState(*dc, s);
    return old;
}

UINT WINAPI RealizePalette(HDC hdc) {
    VT_FAULT("RealizePalette", 0);
    DC* dc = LookupDC(hdc);
    if (!dc) return 0;
    return RealizePaletteInner(*dc->CurPalette());
}

UINT WINAPI SetSystemPaletteUse(HDC hdc, UINT fuStatic) {
    VT_FAULT("SetSystemPaletteUse", SYSPAL_ERROR);
    if (!LookupDC(hdc)) return SYSPAL_ERROR;
    return SetSystemPaletteUseInner(fuStatic);
}

UINT WINAPI GetSystemPaletteUse(HDC hdc) {
    VT_FAULT("GetSystemPaletteUse", SYSPAL_ERROR);
    if (!LookupDC(hdc) || ScreenFormat() != Format::Index8) return SYSPAL_ERROR;
    return TheSystemPalette().use;
}

UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, PALETTEENTRY FAR* lppe) {
    VT_FAULT("GetSystemPaletteEntries", 0);
    if (!LookupDC(hdc) || ScreenFormat() != Format::Index8) return 0;
    if (!lppe) return 256;
    if (iStart >= 256) return 0;
    UINT n = std::min<UINT>(cEntries, UINT(256 - iStart));
    for (UINT i = 0; i < n; ++i) lppe[i] = TheSystemPalette().entries[iStart + i];
    return n;
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF clrref) {
    VT_FAULT("GetNearestColor", 0xFFFFFFFF);
    DC* dc = LookupDC(hdc);
    if (!dc) return 0xFFFFFFFF;
    Format f = dc->TargetFormat();
    // Converts the colour to the pixel value the DC's format would store and back again, which
    // gives the colour that drawing would really produce.
    return PixelToColour(f, PhysicalColourFor(*dc, clrref, f));
}
