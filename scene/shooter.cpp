// SHOOTER: the shooting star, a white pixel that jumps 68 pixels sideways and
// up to 45 down each frame across the sky, blacking out the pixel it leaves.
// Its schedule lives in the frame tick.
#include "shell/sombrel.h"
#include "scene/vantrel.h"
#include "scene/scene.h"

// ------------------------------------------------------------ module state ----
// The one SHOOTINGSTAR record, in a movable block locked for the scene's life.
static HGLOBAL hShootingStar;          // the block, 0 while none exists
SHOOTINGSTAR FAR* lpShootingStar;      // the locked record, null while none exists
static const char szShooter[] = "SHOOTER";

void CreateShootingStar(void)
{
    hShootingStar = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(SHOOTINGSTAR));
    if (!hShootingStar) {
        REPORT(IDE_GLOBALALLOC, szShooter);
        return;
    }
    lpShootingStar = (SHOOTINGSTAR FAR*)GlobalLock(hShootingStar);
    if (!lpShootingStar)
        REPORT(IDE_GLOBALLOCK, szShooter);
}

static INT nShooterDirection(void)
{
    return ((WORD)crt_rand() % 2) ? SHOOTER_RIGHT : SHOOTER_LEFT;
}

// The first run starts from (-1, -1); xLast and yLast keep the allocation's 0.
void ResetShootingStar(void)
{
    if (!lpShootingStar)
        return;
    lpShootingStar->x = -1;
    lpShootingStar->y = -1;
    lpShootingStar->bActive = 0;
    lpShootingStar->nDir = nShooterDirection();
}

void SetShootingStarActive(BOOL bActive)
{
    if (lpShootingStar)
        lpShootingStar->bActive = bActive;
}

BOOL IsShootingStarActive(void)
{
    return lpShootingStar ? (BOOL)lpShootingStar->bActive : FALSE;
}

void MoveShootingStar(void)
{
    SHOOTINGSTAR FAR* lps = lpShootingStar;
    if (!lps)
        return;
    lps->xLast = lps->x;
    lps->yLast = lps->y;
    SetPixel(hdcBack, lps->xLast, lps->yLast, RGB(0, 0, 0));
    lps->x = (INT)(lps->nDir == SHOOTER_RIGHT ? lps->x + 68 : lps->x - 68);
    lps->y = (INT)(lps->y + (WORD)crt_rand() % 46);

    POINT pt;
    pt.x = lps->x;
    pt.y = lps->y;
    if (!PtInRect(&rcSky, pt)) {
        // The run is over: wait just outside the sky's left or right edge, in
        // its upper quarter.  A sky less than four lines high waits at the top
        // line rather than divide by zero.
        lps->bActive = 0;
        lps->nDir = nShooterDirection();
        lps->x = (INT)(lps->nDir == SHOOTER_RIGHT ? rcSky.left - 1 : rcSky.right + 1);
        INT nQuarter = (INT)(rcSky.bottom / 4);
        WORD r = (WORD)crt_rand();
        lps->y = nQuarter > 0 ? (INT)((INT)r % nQuarter) : 0;
    }
    SetPixel(hdcBack, lps->x, lps->y, RGB(255, 255, 255));
}

void DestroyShootingStar(void)
{
    if (!hShootingStar)
        return;
    GlobalUnlock(hShootingStar);
    if (GlobalFree(hShootingStar) == hShootingStar)
        REPORT(IDE_GLOBALFREE, szShooter);
    hShootingStar = 0;
    lpShootingStar = NULL;
}
