// VANTREL: the frame tick.  Every tick of timer 1 updates and draws every
// element into the back buffer in a fixed order (which is the scene's
// layering), then copies only the areas that can have changed to the screen,
// in one clipped blit.
#include "shell/sombrel.h"
#include "scene/vantrel.h"
#include "scene/scene.h"

// ------------------------------------------------------------ module state ----
// The frame counter and the shooting star's schedule.  Both live as long as
// the program and are never reset, not even by the scene's set-up.
WORD nFrameCount = 0;     // advanced at the start of every frame, wraps at 65536
WORD nNextShooter = 10;   // the frame count at which the next shooting star is due

// Merges one piece into the update region and deletes the piece.
static void AddPieceToRegion(HRGN hrgn, HRGN hrgnPiece)
{
    if (CombineRgn(hrgn, hrgn, hrgnPiece, RGN_OR) == ERROR)
        REPORT(IDE_COMBINERGN, szVantrel);
    if (!DeleteObject(hrgnPiece))
        REPORT(IDE_DELETEOBJECT, szVantrel);
}

static void AddRectToRegion(HRGN hrgn, const RECT FAR* lprc)
{
    HRGN hrgnPiece = CreateRectRgnIndirect(lprc);
    if (!hrgnPiece) {
        REPORT(IDE_CREATERECTRGNINDIRECT, szVantrel);
        return;
    }
    AddPieceToRegion(hrgn, hrgnPiece);
}

static void AddPixelsToRegion(HRGN hrgn, INT left, INT top, INT right, INT bottom)
{
    HRGN hrgnPiece = CreateRectRgn(left, top, right, bottom);
    if (!hrgnPiece) {
        REPORT(IDE_CREATERECTRGN, szVantrel);
        return;
    }
    AddPieceToRegion(hrgn, hrgnPiece);
}

// A sprite's rectangles: where it is now, and where the previous frame drew it.
static void AddSpriteToRegion(HRGN hrgn, const SPRITE FAR* lps)
{
    RECT rc;
    rc.left = lps->x;
    rc.top = lps->y;
    rc.right = (INT)(lps->x + lps->cx);
    rc.bottom = (INT)(lps->y + lps->cy);
    AddRectToRegion(hrgn, &rc);
    rc.left = (INT)(lps->x - lps->dx);
    rc.top = (INT)(lps->y - lps->dy);
    rc.right = (INT)(rc.left + lps->cx);
    rc.bottom = (INT)(rc.top + lps->cy);
    AddRectToRegion(hrgn, &rc);
}

// The union of this frame's changed areas, unclipped: the copy to the screen
// is clipped by the screen anyway.  The caller selects and deletes it.
HRGN MakeUpdateRegion(void)
{
    HRGN hrgn = CreateRectRgn(0, 0, 0, 0);
    if (!hrgn) {
        REPORT(IDE_CREATERECTRGN, szVantrel);
        return 0;
    }
    for (WORD i = 0; i < nBearCount(); i++)
        AddSpriteToRegion(hrgn, &lpBears[i]);
    for (WORD i = 0; i < nSnowflakeCount(); i++)
        AddSpriteToRegion(hrgn, &lpSnowflakes[i]);

    if (lpStar)
        AddPixelsToRegion(hrgn, lpStar->x, lpStar->y, (INT)(lpStar->x + 1), (INT)(lpStar->y + 1));

    if (lpShootingStar) {
        POINT ptLast;
        ptLast.x = lpShootingStar->xLast;
        ptLast.y = lpShootingStar->yLast;
        if (PtInRect(&rcSky, ptLast)) {
            INT x = lpShootingStar->x, y = lpShootingStar->y;
            AddPixelsToRegion(hrgn, (INT)(x - 1), y, (INT)(x + 1), (INT)(y + 1));
            AddPixelsToRegion(hrgn, (INT)(ptLast.x - 1), ptLast.y, (INT)(ptLast.x + 1),
                              (INT)(ptLast.y + 1));
        }
    }

    AddRectToRegion(hrgn, &rcMountains);
    if (GetLogoState() != LOGO_HIDDEN)
        AddRectToRegion(hrgn, &rcLogo);
    return hrgn;
}

// Whether the shooting star is due in this frame.  A due frame of 0 arises
// when the 16-bit sum of the schedule wraps to exactly 65536; it is taken as
// 65536, so the run waits for the frame counter's own wrap to 0 (where every
// schedule starts a run anyway) instead of dividing by zero.
static BOOL bShooterDue(void)
{
    if (nNextShooter == 0)
        return nFrameCount == 0;
    return (WORD)(nFrameCount % nNextShooter) == 0;
}

void AnimateScene(void)
{
    nFrameCount = (WORD)(nFrameCount + 1);

    // Every sprite is moved and erased before anything is drawn, so no erase
    // removes what this frame has drawn already.
    for (WORD i = 0; i < nBearCount(); i++)
        MoveBear(i);
    for (WORD i = 0; i < nSnowflakeCount(); i++)
        MoveSnowflake(i);

    if (GetLogoState() == LOGO_REVEALING)
        ClearLogo();

    if ((nFrameCount & 1) == 0)
        TwinkleStar();

    if (bShooterDue()) {
        SetShootingStarActive(TRUE);
        nNextShooter = (WORD)(nFrameCount + 250 + (WORD)crt_rand() % 500);
    }
    if (IsShootingStarActive())
        MoveShootingStar();

    MoveMountains();

    for (WORD i = 0; i < nBearCount(); i++)
        DrawBear(i);
    for (WORD i = 0; i < nSnowflakeCount(); i++)
        DrawSnowflake(i);

    WORD nCounter = (WORD)(GetLogoCounter() + 1);
    SetLogoCounter(nCounter);
    if (nCounter >= 9201) {
        if (GetLogoState() != LOGO_DISSOLVING)
            SetLogoState(LOGO_DISSOLVING);
    } else if (nCounter > 9000 && GetLogoState() == LOGO_HIDDEN) {
        SetLogoState(LOGO_REVEALING);
    }
    if (GetLogoState() != LOGO_HIDDEN)
        DrawLogo();

    HRGN hrgn = MakeUpdateRegion();
    if (SelectClipRgn(hdcScreen, hrgn) == ERROR)
        REPORT(IDE_SELECTCLIPRGN, szVantrel);
    if (!BitBlt(hdcScreen, rcScreen.left, rcScreen.top, (INT)(rcScreen.right - rcScreen.left),
                (INT)(rcScreen.bottom - rcScreen.top), hdcBack, rcScreen.left, rcScreen.top, SRCCOPY))
        REPORT(IDE_BITBLT, szVantrel);
    if (!DeleteObject(hrgn))
        REPORT(IDE_DELETEOBJECT, szVantrel);
}

// A paint request: the sprites' rectangles are invalidated with erasing, so
// BeginPaint fills them and the damaged area black; the back buffer reaches
// the screen again through the following frames' update regions.
void PaintScene(HWND hwnd)
{
    RECT rc;
    for (WORD i = 0; i < nBearCount(); i++) {
        const BEARSPRITE FAR* lpb = &lpBears[i];
        SetRect(&rc, lpb->x, lpb->y, (INT)(lpb->x + lpb->cx), (INT)(lpb->y + lpb->cy));
        InvalidateRect(hwnd, &rc, TRUE);
    }
    for (WORD i = 0; i < nSnowflakeCount(); i++) {
        const SNOWFLAKE FAR* lps = &lpSnowflakes[i];
        SetRect(&rc, lps->x, lps->y, (INT)(lps->x + lps->cx), (INT)(lps->y + lps->cy));
        InvalidateRect(hwnd, &rc, TRUE);
    }
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
}
