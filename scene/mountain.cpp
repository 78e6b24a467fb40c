// MOUNTAIN: the band of mountains below the sky.  It is composed once into a
// strip wide enough for every scroll offset, so a frame costs one copy; while
// scrolling is on it slides left and bobs between half and a quarter of the
// screen height, taking the sky's lower edge with it.
#include "shell/sombrel.h"
#include "scene/vantrel.h"
#include "scene/scene.h"

// ------------------------------------------------------------ module state ----
// The one MOUNTAINS record, in a movable block locked for the scene's life.
// The two counters live as long as the program: set-up never resets them.
static HGLOBAL hMountains;        // the block, 0 while none exists
MOUNTAINS FAR* lpMountains;       // the locked record, null while none exists
RECT rcMountains;                 // the band, moved by the bob
WORD nScrollTick;                 // advanced in every frame with scrolling on
WORD nBobTick;
static const char szMountain[] = "MOUNTAIN";
static const char szMountainBitmap[] = "MOUNTAIN_BITMAP";

// Copies the tile into the strip at x, and reports a failed copy.
static void CopyTile(MOUNTAINS FAR* lpm, HDC hdcTile, INT x)
{
    if (!BitBlt(lpm->hdcStrip, x, 0, lpm->cxTile, lpm->cyTile, hdcTile, 0, 0, SRCCOPY))
        REPORT(IDE_BITBLT, szMountain);
}

void CreateMountains(void)
{
    hMountains = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(MOUNTAINS));
    if (!hMountains) {
        REPORT(IDE_GLOBALALLOC, szMountain);
        return;
    }
    lpMountains = (MOUNTAINS FAR*)GlobalLock(hMountains);
    if (!lpMountains) {
        REPORT(IDE_GLOBALLOCK, szMountain);
        return;
    }
    MOUNTAINS FAR* lpm = lpMountains;

    HBITMAP hbmTile = LoadDIBitmap(szMountainBitmap, szMountain);
    BITMAP bm = {};
    if (!GetObject(hbmTile, sizeof(BITMAP), &bm))
        REPORT(IDE_GETOBJECT, szMountain);
    lpm->cxTile = bm.bmWidth;
    lpm->cyTile = bm.bmHeight;

    HDC hdcTile = CreateCompatibleDC(hdcScreen);
    if (!hdcTile)
        REPORT(IDE_CREATECOMPATIBLEDC, szMountain);
    if (!SelectObject(hdcTile, hbmTile))
        REPORT(IDE_SELECTOBJECT, szMountain);

    lpm->hdcStrip = CreateCompatibleDC(hdcScreen);
    if (!lpm->hdcStrip)
        REPORT(IDE_CREATECOMPATIBLEDC, szMountain);
    lpm->hbmStrip = CreateCompatibleBitmap(hdcScreen, (INT)(2 * lpm->cxTile + rcScreen.right), lpm->cyTile);
    if (!lpm->hbmStrip)
        REPORT(IDE_CREATECOMPATIBLEBITMAP, szMountain);
    if (!SelectObject(lpm->hdcStrip, lpm->hbmStrip))
        REPORT(IDE_SELECTOBJECT, szMountain);

    // Tiles up to the screen's right edge, then one more, so that every scroll
    // offset from 0 to -(cxTile - 1) still covers the screen.  The position is
    // counted in 32 bits and a tile without width places nothing, so the loop
    // always ends.
    LONG x = 0;
    if (lpm->cxTile > 0) {
        while (x < rcScreen.right) {
            CopyTile(lpm, hdcTile, (INT)x);
            x += lpm->cxTile;
        }
    }
    CopyTile(lpm, hdcTile, (INT)x);
    lpm->cxStrip = (INT)(x + lpm->cxTile);

    rcMountains.left = rcScreen.left;
    rcMountains.top = (INT)(rcSky.bottom + 1);
    rcMountains.right = rcScreen.right;
    rcMountains.bottom = (INT)(rcSky.bottom + 1 + lpm->cyTile);
    lpm->xScroll = 0;
    lpm->nBobDir = BOB_RISING;

    if (!DeleteDC(hdcTile))
        REPORT(IDE_DELETEDC, szMountain);
    if (!DeleteObject(hbmTile))
        REPORT(IDE_DELETEOBJECT, szMountain);
}

// One line up or down every 16th frame with scrolling on, turning at a
// quarter and at half of the screen height.  The direction is tested before
// the move, so the band turns at a bound within the same step.
static void BobMountains(MOUNTAINS FAR* lpm)
{
    INT nQuarter = (INT)(rcScreen.bottom / 4);
    INT nHalf = (INT)(rcScreen.bottom / 2);
    // On a screen under four lines both bounds are the same line; the band has
    // no room to bob and stays, instead of running away past the bound.
    if (nQuarter >= nHalf)
        return;
    if (rcMountains.top == nQuarter && lpm->nBobDir == BOB_RISING)
        lpm->nBobDir = BOB_SINKING;
    else if (rcMountains.top == nHalf && lpm->nBobDir == BOB_SINKING)
        lpm->nBobDir = BOB_RISING;
    if (lpm->nBobDir == BOB_RISING) {
        rcMountains.top--;
        rcSky.bottom--;
    } else {
        rcMountains.top++;
        rcSky.bottom++;
    }
    rcMountains.bottom = (INT)(rcMountains.top + lpm->cyTile);
}

void MoveMountains(void)
{
    MOUNTAINS FAR* lpm = lpMountains;
    if (!lpm)
        return;
    if (bScrolling) {
        WORD nTick = nScrollTick;
        nScrollTick = (WORD)(nScrollTick + 1);
        if (nTick % 2 == 0)
            lpm->xScroll = lpm->cxTile > 0 ? (INT)((lpm->xScroll - 1) % lpm->cxTile) : 0;

        nTick = nBobTick;
        nBobTick = (WORD)(nBobTick + 1);
        if (nTick % 16 == 0)
            BobMountains(lpm);
    }
    // The band is not erased first: a line it uncovers keeps the tile's black
    // bottom or top row from the previous frame.
    if (!BitBlt(hdcBack, lpm->xScroll, rcMountains.top, lpm->cxStrip, lpm->cyTile, lpm->hdcStrip, 0, 0,
                SRCCOPY))
        REPORT(IDE_BITBLT, szMountain);
}

void DestroyMountains(void)
{
    if (lpMountains && lpMountains->hdcStrip) {
        if (!DeleteDC(lpMountains->hdcStrip))
            REPORT(IDE_DELETEDC, szMountain);
        lpMountains->hdcStrip = 0;
    }
    if (lpMountains && lpMountains->hbmStrip) {
        if (!DeleteObject(lpMountains->hbmStrip))
            REPORT(IDE_DELETEOBJECT, szMountain);
        lpMountains->hbmStrip = 0;
    }
    if (hMountains) {
        GlobalUnlock(hMountains);
        if (GlobalFree(hMountains) == hMountains)
            REPORT(IDE_GLOBALFREE, szMountain);
        hMountains = 0;
        lpMountains = NULL;
    }
}
