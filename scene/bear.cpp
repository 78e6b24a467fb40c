// BEAR: the skiing polar bears.  Each crosses the screen from left to right
// along its own cubic path, with a new speed and a slightly varied path on
// every pass, stepping back and forth through the frames of its strip.
#include "shell/sombrel.h"
#include "scene/vantrel.h"
#include "scene/scene.h"

// ------------------------------------------------------------ module state ----
// The bears' records live in one movable block, locked for the scene's life.
static HGLOBAL hBears;              // the block, 0 while none exists
BEARSPRITE FAR* lpBears;            // the locked records, null while none exist
static const char szBear[] = "BEAR";
// The path's bases for fA and fC, as the 32-bit floats 2.0e-6 and -0.155.
static const float fBaseA = 2.0e-6f;
static const float fBaseC = -0.155f;

// The records allocated, which every loop over the bears runs to.
WORD nBearCount(void)
{
    return lpBears ? lpBears[0].nCount : 0;
}

// nBears comes from the profile unclamped: the scene's count rule keeps a
// value outside the dialog's range from allocating without bound.
void AllocBears(void)
{
    WORD n = nSceneCount(nBears);
    if (n == 0)
        return;
    hBears = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (DWORD)n * sizeof(BEARSPRITE));
    if (!hBears) {
        REPORT(IDE_GLOBALALLOC, szBear);
        return;
    }
    lpBears = (BEARSPRITE FAR*)GlobalLock(hBears);
    if (!lpBears) {
        REPORT(IDE_GLOBALLOCK, szBear);
        return;
    }
    for (WORD i = 0; i < n; i++)
        lpBears[i].nCount = n;
}

// The strip's frame count; a strip shorter than one frame counts as one frame
// so that no division by zero can follow.
static WORD nBearFrames(const BEARSPRITE FAR* lpb)
{
    WORD n = (WORD)((WORD)lpb->bm.bmHeight / (WORD)lpb->cy);
    return n ? n : 1;
}

void InitBear(WORD i, LPCSTR lpszName)
{
    BEARSPRITE FAR* lpb = &lpBears[i];
    lpb->hbm = LoadDIBitmap(lpszName, szBear);
    if (!GetObject(lpb->hbm, sizeof(BITMAP), &lpb->bm))
        REPORT(IDE_GETOBJECT, szBear);
    lpb->cx = (INT)(lpb->bm.bmWidth / 2);
    lpb->cy = BEAR_FRAME_HEIGHT;
    // Just beyond the right edge: the first update starts the first pass.
    lpb->x = (INT)(rcScreen.right + 1);
    lpb->y = 0;
    lpb->yFrame = (WORD)(((WORD)crt_rand() % nBearFrames(lpb)) * BEAR_FRAME_HEIGHT);
    lpb->nDirection = 1;
}

// Scales a coefficient by 1 +- 1 or 2 per cent, rounding as 32-bit floats do:
// the factor, the product and the sum are each rounded to float.
void JitterCoefficient(float FAR* pf, WORD n)
{
    WORD k = (WORD)((WORD)crt_rand() % n + 1);
    float f = (float)((double)k / 100.0);
    if (crt_rand() & 1)
        f = -f;
    float fProduct = (float)(*pf * f);
    *pf = (float)(*pf + fProduct);
}

// The path's height at x: the polynomial in double precision from the float
// coefficients, truncated toward zero, then taken as 16 bits.
static INT nBearPath(const BEARSPRITE FAR* lpb, INT x)
{
    double dx = (double)(float)x;
    double p = (double)lpb->fA * dx * dx * dx + (double)lpb->fB * dx * dx;
    p = (p + (double)lpb->fC * dx) + (double)lpb->fD;
    // The path stays far inside 32 bits for 16-bit x; the guard keeps the
    // conversion defined whatever the coefficients.
    if (!(p > -2147483648.0 && p < 2147483648.0))
        p = 0.0;
    return (INT)(LONG)p;
}

static void StepBearPath(WORD i)
{
    BEARSPRITE FAR* lpb = &lpBears[i];
    lpb->dx = (INT)lpb->nSpeed;
    lpb->dy = (INT)(nBearPath(lpb, lpb->x) - lpb->y);
    if (lpb->x <= rcScreen.right)
        return;

    // The bear has left the screen at the right: a new pass.  This frame's
    // dx and dy still belong to the old pass and move the bear off screen.
    if (i == 0) {
        lpb->x = (INT)-(2 * lpb->cx);
    } else {
        WORD r = (WORD)crt_rand();
        WORD nDelay = rcScreen.right > 0 ? (WORD)(r % (WORD)rcScreen.right) : 0;
        lpb->x = (INT)-(INT)(nDelay + 2 * lpb->cx);
    }
    WORD nStep = nSceneStep(nBearStep);
    lpb->nSpeed = (WORD)(nStep / 2 + (WORD)crt_rand() % nStep);
    if (lpb->nSpeed == 0)
        lpb->nSpeed = 1;
    if (GetLogoState() != LOGO_HIDDEN)
        lpb->nSpeed = (WORD)((WORD)(lpb->nSpeed * 5) / 4);

    lpb->fA = fBaseA;
    lpb->fB = (float)(rcScreen.right * -1.1979166666e-06 - 0.000523333333);
    lpb->fC = fBaseC;
    lpb->fD = (float)(WORD)(rcScreen.bottom - lpb->cy);
    JitterCoefficient(&lpb->fA, 2);
    JitterCoefficient(&lpb->fB, 2);
    JitterCoefficient(&lpb->fC, 2);
    JitterCoefficient(&lpb->fD, 2);
}

// The frame ping-pong: 0, 1, 2, 1, 0, 1, ... for three frames.
static void StepBearFrame(WORD i)
{
    BEARSPRITE FAR* lpb = &lpBears[i];
    WORD k = (WORD)(lpb->yFrame / (WORD)lpb->cy);
    WORD n = nBearFrames(lpb);
    if (n == 1) {
        k = 0;
    } else if (lpb->nDirection == 1) {
        if (k >= n - 1) {
            lpb->nDirection = -1;
            k = (WORD)(n - 2);
        } else {
            k++;
        }
    } else {
        if (k > 0) {
            k--;
        } else {
            lpb->nDirection = 1;
            k = 1;
        }
    }
    lpb->yFrame = (WORD)(k * (WORD)lpb->cy);
}

void MoveBear(WORD i)
{
    BEARSPRITE FAR* lpb = &lpBears[i];
    lpb->nTick = (WORD)(lpb->nTick + 1);
    StepBearPath(i);
    // A frame rate beyond the dialog's 10 counts as 10, so the period is at least 1.
    WORD nPeriod = (WORD)(11 - nSceneFrameRate(nBearFrameRate));
    if ((WORD)(lpb->nTick % nPeriod) == 0)
        StepBearFrame(i);
    MoveSprite(&lpb->x, &lpb->y, lpb->cx, lpb->cy, lpb->dx, lpb->dy);
}

void DrawBear(WORD i)
{
    BEARSPRITE FAR* lpb = &lpBears[i];
    DrawSprite(&lpb->x, &lpb->y, lpb->cx, lpb->cy, lpb->yFrame, lpb->hbm);
}

static void DeleteBearBitmap(WORD i)
{
    if (!lpBears || !lpBears[i].hbm)
        return;
    if (!DeleteObject(lpBears[i].hbm))
        REPORT(IDE_DELETEOBJECT, szBear);
    lpBears[i].hbm = 0;
}

void DestroyBears(void)
{
    WORD n = nBearCount();
    for (WORD i = 0; i < n; i++)
        DeleteBearBitmap(i);
    if (hBears) {
        GlobalUnlock(hBears);
        if (GlobalFree(hBears) == hBears)
            REPORT(IDE_GLOBALFREE, szBear);
        hBears = 0;
        lpBears = NULL;
    }
}
