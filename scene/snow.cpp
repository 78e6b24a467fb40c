// SNOW: snowflakes drifting down and to the right, switching at random among
// the frames of their strip, and now and then leaving a sparkle behind.
#include "shell/sombrel.h"
#include "scene/vantrel.h"
#include "scene/scene.h"

// ------------------------------------------------------------ module state ----
// The flakes' records live in one movable block, locked for the scene's life.
static HGLOBAL hSnowflakes;         // the block, 0 while none exists
SNOWFLAKE FAR* lpSnowflakes;        // the locked records, null while none exist
static const char szSnow[] = "SNOW";

WORD nSnowflakeCount(void)
{
    return lpSnowflakes ? lpSnowflakes[0].nCount : 0;
}

// nSnows comes from the profile unclamped: the scene's count rule keeps a
// value outside the dialog's range from allocating without bound.
void AllocSnowflakes(void)
{
    WORD n = nSceneCount(nSnows);
    if (n == 0)
        return;
    hSnowflakes = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (DWORD)n * sizeof(SNOWFLAKE));
    if (!hSnowflakes) {
        REPORT(IDE_GLOBALALLOC, szSnow);
        return;
    }
    lpSnowflakes = (SNOWFLAKE FAR*)GlobalLock(hSnowflakes);
    if (!lpSnowflakes) {
        REPORT(IDE_GLOBALLOCK, szSnow);
        return;
    }
    for (WORD i = 0; i < n; i++)
        lpSnowflakes[i].nCount = n;
}

// The strip's frame count; a strip shorter than one frame counts as one.
static WORD nSnowFrames(const SNOWFLAKE FAR* lps)
{
    WORD n = (WORD)((WORD)lps->bm.bmHeight / (WORD)lps->cy);
    return n ? n : 1;
}

void InitSnowflake(WORD i, LPCSTR lpszName)
{
    SNOWFLAKE FAR* lps = &lpSnowflakes[i];
    lps->hbm = LoadBitmap(hInst, lpszName);
    if (!lps->hbm)
        REPORT(IDE_LOADBITMAP, szSnow);
    if (!GetObject(lps->hbm, sizeof(BITMAP), &lps->bm))
        REPORT(IDE_GETOBJECT, szSnow);
    lps->cx = (INT)(lps->bm.bmWidth / 2);
    lps->cy = SNOW_FRAME_HEIGHT;
    lps->x = (INT)PickRandom((INT)(rcScreen.right - lps->cx));
    // One line below the screen: the first update brings the flake in at the top.
    lps->y = (INT)(rcScreen.bottom + 1);
    lps->nSpeed = 1;
    lps->yFrame = (WORD)(((WORD)crt_rand() % nSnowFrames(lps)) * SNOW_FRAME_HEIGHT);
}

// A new vertical speed for a flake entering the screen, from its new step.
static INT nSnowDrop(WORD nSpeed)
{
    WORD nSpread = (WORD)(nSpeed / 4);
    WORD dy = (WORD)((WORD)(3 * nSpeed) / 4 + (WORD)crt_rand() % (nSpread ? nSpread : 1));
    return (INT)(dy ? dy : 1);
}

static void SteerSnowflake(WORD i)
{
    SNOWFLAKE FAR* lps = &lpSnowflakes[i];
    WORD s = lps->nSpeed ? lps->nSpeed : 1;   // at least 1 by construction
    WORD nStep = nSceneStep(nSnowStep);

    // dx jitters by even amounts around the step and is never negative.
    lps->dx = (INT)(s + 2 * ((INT)((WORD)crt_rand() % s) - (INT)(s / 2)));

    WORD nSpread = (WORD)((WORD)(nStep + 1) / 3);
    WORD g = (WORD)((WORD)(2 * nStep) / 3 + (WORD)crt_rand() % (nSpread ? nSpread : 1));
    if (g == 0)
        g = 1;
    lps->nSpeed = (WORD)(g + i);
    if (lps->nSpeed >= nStep)
        lps->nSpeed = nStep;
    if (lps->nSpeed == 0)
        lps->nSpeed = 1;

    if (lps->y > rcScreen.bottom) {
        lps->x = (INT)(PickRandom((INT)(rcScreen.right + lps->cx)) - lps->cx);
        lps->y = (INT)-lps->cy;
        lps->dy = nSnowDrop(lps->nSpeed);
    } else if (lps->x > rcScreen.right) {
        lps->x = (INT)-lps->cx;
        lps->y = (INT)(PickRandom((INT)(rcScreen.bottom + lps->cy)) - lps->cy);
        lps->dy = nSnowDrop(lps->nSpeed);
    }
}

// A random frame other than the one before the current: k, k+1, k+2 or k+3
// of five, each one time in four.
static void ChangeSnowFrame(WORD i)
{
    SNOWFLAKE FAR* lps = &lpSnowflakes[i];
    WORD n = nSnowFrames(lps);
    WORD k = (WORD)(lps->yFrame / (WORD)lps->cy);
    WORD kNew = 0;
    if (n != 1)
        kNew = (WORD)((WORD)(k + (WORD)crt_rand() % (WORD)(n - 1)) % n);
    lps->yFrame = (WORD)(kNew * (WORD)lps->cy);
}

void MoveSnowflake(WORD i)
{
    SNOWFLAKE FAR* lps = &lpSnowflakes[i];
    lps->nTick = (WORD)(lps->nTick + 1);
    SteerSnowflake(i);
    // A frame rate beyond the dialog's 10 counts as 10, so the period is at least 1.
    WORD nPeriod = (WORD)(11 - nSceneFrameRate(nSnowFrameRate));
    if ((WORD)(lps->nTick % nPeriod) == 0)
        ChangeSnowFrame(i);
    MoveSprite(&lps->x, &lps->y, lps->cx, lps->cy, lps->dx, lps->dy);
    if ((WORD)crt_rand() % 4 == 0) {
        RECT rc;
        SetRect(&rc, lps->x, lps->y, (INT)(lps->x + lps->cx), (INT)(lps->y + lps->cy));
        Sparkle(&rc, lps->dx, lps->dy);
    }
}

void DrawSnowflake(WORD i)
{
    SNOWFLAKE FAR* lps = &lpSnowflakes[i];
    DrawSprite(&lps->x, &lps->y, lps->cx, lps->cy, lps->yFrame, lps->hbm);
}

void DestroySnowflakes(void)
{
    WORD n = nSnowflakeCount();
    for (WORD i = 0; i < n; i++) {
        if (lpSnowflakes[i].hbm) {
            if (!DeleteObject(lpSnowflakes[i].hbm))
                REPORT(IDE_DELETEOBJECT, szSnow);
            lpSnowflakes[i].hbm = 0;
        }
    }
    if (hSnowflakes) {
        GlobalUnlock(hSnowflakes);
        if (GlobalFree(hSnowflakes) == hSnowflakes)
            REPORT(IDE_GLOBALFREE, szSnow);
        hSnowflakes = 0;
        lpSnowflakes = NULL;
    }
}
