// STAR: the twinkling star, a dot set in the sky every second frame, and the
// sparkles that snowflakes leave behind.  Star and sparkles share one record,
// so each step starts from wherever the latest dot of either kind was.  Old
// dots are never erased here: they stay until other drawing covers them.
#include "shell/sombrel.h"
#include "scene/vantrel.h"
#include "scene/scene.h"

// ------------------------------------------------------------ module state ----
// The one STARINFO record, in a movable block locked for the scene's life.
static HGLOBAL hStar;        // the block, 0 while none exists
STARINFO FAR* lpStar;        // the locked record, null while none exists
static const char szStar[] = "STAR";
// Indices into the scene palette: dark blue, dull red, grey, light grey and
// white, drawn 1, 1, 21, 21 and 12 times in 56.
const BYTE aTwinkleIndex[NUM_TWINKLE_COLORS] = {
    4,   97,
    248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248,
    7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};

void CreateStar(void)
{
    hStar = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(STARINFO));
    if (!hStar) {
        REPORT(IDE_GLOBALALLOC, szStar);
        return;
    }
    lpStar = (STARINFO FAR*)GlobalLock(hStar);
    if (!lpStar)
        REPORT(IDE_GLOBALLOCK, szStar);
}

COLORREF GetTwinkleColor(void)
{
    PALETTEENTRY pe = {0, 0, 0, 0};
    GetPaletteEntries(hPalette, aTwinkleIndex[(WORD)crt_rand() % NUM_TWINKLE_COLORS], 1, &pe);
    return RGB(pe.peRed, pe.peGreen, pe.peBlue);
}

// Seven times in ten the dot lands anywhere in the sky, otherwise it hops a
// short way right and down, wrapping at the sky's right and bottom.  The
// remainders of the wrap are signed, so a start left negative by a sparkle
// can give a negative place, which draws nothing.
void TwinkleStar(void)
{
    if (!lpStar)
        return;
    INT cxSky = (INT)(rcSky.right - rcSky.left);
    INT cySky = (INT)(rcSky.bottom - rcSky.top);
    // A screen so low that the band leaves no sky has nowhere to twinkle.
    if (cxSky <= 0 || cySky <= 0)
        return;

    INT a, b;
    if ((INT)((WORD)crt_rand() % 10) < 7) {
        a = cxSky;
        b = cySky;
    } else {
        a = (INT)(rcScreen.right / 28);
        b = (INT)(rcScreen.bottom / 21);
    }
    INT x = (INT)(lpStar->xLast + PickRandom(a));
    INT y = (INT)(lpStar->yLast + PickRandom(b));
    lpStar->x = (INT)(x % cxSky);
    lpStar->y = (INT)(y % cySky);
    SetPixel(hdcBack, lpStar->x, lpStar->y, GetTwinkleColor());
    lpStar->xLast = lpStar->x;
    lpStar->yLast = lpStar->y;
}

// A sparkle near the place a snowflake has just left.  R is the flake's new
// rectangle; the dot must fall in the old one, O, and outside R.
void Sparkle(const RECT FAR* lprc, INT dx, INT dy)
{
    if (!lpStar)
        return;
    RECT rcOld = *lprc, rcMeet;
    OffsetRect(&rcOld, (INT)-dx, (INT)-dy);
    if (!IntersectRect(&rcMeet, &rcOld, &rcSky))
        return;

    INT cxOld = (INT)(rcOld.right - rcOld.left);
    INT cyOld = (INT)(rcOld.bottom - rcOld.top);
    INT a, b;
    if ((INT)((WORD)crt_rand() % 10) < 7) {
        a = cxOld;
        b = cyOld;
    } else {
        a = (INT)(rcScreen.right / 28);
        b = (INT)(rcScreen.bottom / 21);
    }
    POINT pt;
    pt.x = lpStar->xLast;
    pt.y = lpStar->yLast;
    if (!PtInRect(&rcOld, pt)) {
        lpStar->xLast = (INT)(rcOld.left + PickRandom(cxOld));
        lpStar->yLast = (INT)(rcOld.top + PickRandom(cyOld));
    }
    pt.x = (INT)(lpStar->xLast + PickRandom(a) - a / 2);
    pt.y = (INT)(lpStar->yLast + PickRandom(b) - b / 2);
    lpStar->x = pt.x;
    lpStar->y = pt.y;
    if (PtInRect(&rcOld, pt) && !PtInRect(lprc, pt))
        SetPixel(hdcBack, pt.x, pt.y, GetTwinkleColor());
    lpStar->xLast = pt.x;
    lpStar->yLast = pt.y;
}

void DestroyStar(void)
{
    if (!hStar)
        return;
    GlobalUnlock(hStar);
    if (GlobalFree(hStar) == hStar)
        REPORT(IDE_GLOBALFREE, szStar);
    hStar = 0;
    lpStar = NULL;
}
