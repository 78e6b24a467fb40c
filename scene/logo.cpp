// LOGO: the logo below the mountains.  Hidden for 9000 frames, then revealed
// as it widens from its left edge through a growing random dot pattern, shown
// in full, dissolved to black through another pattern, and hidden again.
#include "shell/sombrel.h"
#include "scene/vantrel.h"
#include "scene/scene.h"

// ------------------------------------------------------------ module state ----
// The one LOGOINFO record, in a movable block locked for the scene's life,
// and the logo's place, chosen afresh at every reveal.
static HGLOBAL hLogo;          // the block, 0 while none exists
LOGOINFO FAR* lpLogo;          // the locked record, null while none exists
RECT rcLogo;
// The 8 x 8 dot pattern, which lives as long as the program.  Cell b is bit
// (b rem 8) of row b / 8; only the low 8 bits of a row are used, the highest
// of them the leftmost dot.  A change of state restarts the pattern.
WORD awPattern[8];
WORD nPatternIndex;                 // the next cell to visit, 0 to 63
WORD nPatternStride;                // odd, 1 to 63: the index visits every cell once
WORD nPatternCells;                 // cells set, 0 to 64
INT nPatternState = LOGO_HIDDEN;    // the state the pattern was last applied in
static const char szLogo[] = "LOGO";
static const char szLogoBitmap[] = "LOGO_BITMAP";

#define PATTERN_CELLS 64
#define ROP_DEST_AND_PATTERN 0xA000C9L
#define ROP_DEST_AND_NOT_PATTERN 0x0A0329L

void CreateLogo(void)
{
    hLogo = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LOGOINFO));
    if (!hLogo) {
        REPORT(IDE_GLOBALALLOC, szLogo);
        return;
    }
    lpLogo = (LOGOINFO FAR*)GlobalLock(hLogo);
    if (!lpLogo) {
        REPORT(IDE_GLOBALLOCK, szLogo);
        return;
    }
    lpLogo->hbmLogo = LoadDIBitmap(szLogoBitmap, szLogo);
    BITMAP bm = {};
    if (!GetObject(lpLogo->hbmLogo, sizeof(BITMAP), &bm))
        REPORT(IDE_GETOBJECT, szLogo);
    lpLogo->hdcLogo = CreateCompatibleDC(hdcScreen);
    if (!lpLogo->hdcLogo)
        REPORT(IDE_CREATECOMPATIBLEDC, szLogo);
    if (!SelectObject(lpLogo->hdcLogo, lpLogo->hbmLogo))
        REPORT(IDE_SELECTOBJECT, szLogo);
    lpLogo->cxHalf = (INT)(bm.bmWidth / 2);
    lpLogo->cyLogo = bm.bmHeight;
    lpLogo->nState = LOGO_HIDDEN;
    lpLogo->nCounter = 8999;
}

INT GetLogoState(void)
{
    return lpLogo ? lpLogo->nState : LOGO_HIDDEN;
}

WORD GetLogoCounter(void)
{
    return lpLogo ? lpLogo->nCounter : 0;
}

void SetLogoCounter(WORD n)
{
    if (lpLogo)
        lpLogo->nCounter = n;
}

void ClearLogo(void)
{
    if (!PatBlt(hdcBack, rcLogo.left, rcLogo.top, (INT)(rcLogo.right - rcLogo.left),
                (INT)(rcLogo.bottom - rcLogo.top), BLACKNESS))
        REPORT(IDE_PATBLT, szLogo);
}

// The logo's place for a reveal: at the right of the screen, up to a
// twentieth of its width further in, and up to a twelfth of the logo's
// height below the band.  A screen under 20 pixels wide or a logo under 12
// lines high leaves no room for the random part, which is then 0.
static void PlaceLogo(void)
{
    INT nSpreadX = (INT)(rcScreen.right / 20);
    WORD r = (WORD)crt_rand();
    INT xIn = nSpreadX > 0 ? (INT)((INT)r % nSpreadX) : 0;
    rcLogo.left = (INT)(rcScreen.right - lpLogo->cxHalf - xIn);

    WORD nSpreadY = (WORD)((WORD)lpLogo->cyLogo / 12);
    r = (WORD)crt_rand();
    WORD yIn = nSpreadY ? (WORD)(r % nSpreadY) : 0;
    rcLogo.top = (INT)(rcMountains.bottom + yIn);
    rcLogo.right = (INT)(rcLogo.left + lpLogo->cxHalf);
    rcLogo.bottom = (INT)(rcLogo.top + lpLogo->cyLogo);
}

void SetLogoState(INT nState)
{
    if (!lpLogo)
        return;
    lpLogo->nState = nState;
    if (nState == LOGO_REVEALING) {
        PlaceLogo();
    } else if (nState == LOGO_HIDDEN) {
        ClearLogo();
        lpLogo->nCounter = 0;
    }
}

// Adds n cells to the dot pattern and applies it to the rectangle with rop.
// A full pattern ends a dissolve instead.
static void StepLogoPattern(HDC hdc, const RECT FAR* lprc, WORD n, DWORD rop)
{
    if (lpLogo->nState != nPatternState) {
        for (WORD i = 0; i < 8; i++)
            awPattern[i] = 0;
        nPatternIndex = 0;
        nPatternCells = 0;
        nPatternStride = (WORD)((WORD)crt_rand() % 63);
        if (nPatternStride % 2 == 0)
            nPatternStride++;
    }
    if (nPatternCells >= PATTERN_CELLS) {
        if (lpLogo->nState == LOGO_DISSOLVING)
            SetLogoState(LOGO_HIDDEN);
        return;
    }

    // An odd stride visits all 64 cells before any repeats, so every visit
    // sets a new cell; the visits are bounded all the same.
    WORD nAdded = 0;
    for (WORD nVisits = 0; nVisits < PATTERN_CELLS && nAdded < n && nPatternCells < PATTERN_CELLS;
         nVisits++) {
        WORD wBit = (WORD)(1u << (nPatternIndex % 8));
        WORD FAR* pwRow = &awPattern[nPatternIndex / 8];
        if (!(*pwRow & wBit)) {
            *pwRow = (WORD)(*pwRow | wBit);
            nAdded++;
            nPatternCells++;
            if (nPatternCells >= PATTERN_CELLS)
                break;
        }
        nPatternIndex = (WORD)((nPatternIndex + nPatternStride) % PATTERN_CELLS);
    }

    HBITMAP hbmPattern = CreateBitmap(8, 8, 1, 1, awPattern);
    if (!hbmPattern)
        REPORT(IDE_CREATEBITMAP, szLogo);
    HBRUSH hbrPattern = CreatePatternBrush(hbmPattern);
    if (!hbrPattern)
        REPORT(IDE_CREATEPATTERNBRUSH, szLogo);
    HBRUSH hbrOld = (HBRUSH)SelectObject(hdc, hbrPattern);
    if (!hbrOld)
        REPORT(IDE_SELECTOBJECT, szLogo);
    if (!PatBlt(hdc, lprc->left, lprc->top, (INT)(lprc->right - lprc->left), (INT)(lprc->bottom - lprc->top),
                rop))
        REPORT(IDE_PATBLT, szLogo);
    if (!SelectObject(hdc, hbrOld))
        REPORT(IDE_SELECTOBJECT, szLogo);
    if (!DeleteObject(hbrPattern))
        REPORT(IDE_DELETEOBJECT, szLogo);
    if (!DeleteObject(hbmPattern))
        REPORT(IDE_DELETEOBJECT, szLogo);
    nPatternState = lpLogo->nState;
}

// The logo squeezed into the width reached so far (its full width once
// shown), masked over the frame, then the reveal's or dissolve's pattern.
void DrawLogo(void)
{
    LOGOINFO FAR* lpl = lpLogo;
    if (!lpl)
        return;
    WORD w = (WORD)((WORD)(lpl->nCounter - 9000) * 4);
    if (w >= (WORD)lpl->cxHalf) {
        if (lpl->nState == LOGO_REVEALING)
            SetLogoState(LOGO_SHOWN);
        w = (WORD)lpl->cxHalf;
    }
    RECT rc;
    SetRect(&rc, rcLogo.left, rcLogo.top, (INT)(rcLogo.left + w), rcLogo.bottom);
    if (!StretchBlt(hdcBack, rc.left, rc.top, (INT)w, lpl->cyLogo, lpl->hdcLogo, lpl->cxHalf, 0, lpl->cxHalf,
                    lpl->cyLogo, SRCAND))
        REPORT(IDE_STRETCHBLT, szLogo);
    if (!StretchBlt(hdcBack, rc.left, rc.top, (INT)w, lpl->cyLogo, lpl->hdcLogo, 0, 0, lpl->cxHalf, lpl->cyLogo,
                    SRCPAINT))
        REPORT(IDE_STRETCHBLT, szLogo);

    if (lpl->nState == LOGO_DISSOLVING)
        StepLogoPattern(hdcBack, &rc, 5, ROP_DEST_AND_NOT_PATTERN);
    else if (lpl->nState == LOGO_REVEALING)
        StepLogoPattern(hdcBack, &rc, 1, ROP_DEST_AND_PATTERN);
}

void DestroyLogo(void)
{
    if (lpLogo && lpLogo->hdcLogo) {
        if (!DeleteDC(lpLogo->hdcLogo))
            REPORT(IDE_DELETEDC, szLogo);
        lpLogo->hdcLogo = 0;
    }
    if (lpLogo && lpLogo->hbmLogo) {
        if (!DeleteObject(lpLogo->hbmLogo))
            REPORT(IDE_DELETEOBJECT, szLogo);
        lpLogo->hbmLogo = 0;
    }
    if (hLogo) {
        GlobalUnlock(hLogo);
        if (GlobalFree(hLogo) == hLogo)
            REPORT(IDE_GLOBALFREE, szLogo);
        hLogo = 0;
        lpLogo = NULL;
    }
}
