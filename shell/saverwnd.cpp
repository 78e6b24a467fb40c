// SOMBREL saver window: the scene's lifetime, the frame timer, the hidden
// pointer, and the close request that input turns into.
#include "shell/sombrel.h"
#include "scene/vantrel.h"

// State of the saver window.  ptMouse is the reference position of the
// movement test; -1 in either coordinate means none is recorded.  bClosing is
// set while a close request is handled, so input does not ask twice.
UINT idFrameTimer;      // timer 1 as SetTimer returned it; 0 while stopped
UINT idCountdownTimer;  // timer 2, the prompt's countdown; 0 while stopped
BOOL bClosing;
static POINT ptMouse;

// Movement up to this far from the reference position never ends the saver.
#define MOVE_THRESHOLD 10

// GetVersion: Windows 3.0 to 3.94 leave input queued behind a refused prompt.
#define FLUSH_MAJOR 3
#define FLUSH_MINOR_LIMIT 95

static void CreateSaver(HWND hwnd)
{
    if (!bLowResources)
        CreateScene(hwnd);
    idFrameTimer = SetTimer(hwnd, ID_FRAMETIMER, FRAME_MS, NULL);
    if (!idFrameTimer)
        REPORT(IDE_SETTIMER, szSombrel);
    ptMouse.x = -1;
    ptMouse.y = -1;
}

// The timer id is cleared before a failure is reported, so the report does
// not try to stop the same timer again.
static void DestroySaver(HWND hwnd)
{
    BOOL bDone;

    if (idFrameTimer) {
        bDone = KillTimer(hwnd, idFrameTimer);
        idFrameTimer = 0;
        if (!bDone)
            REPORT(IDE_KILLTIMER, szSombrel);
    }
    bDone = DestroyIcon(hIconSaver);
    hIconSaver = 0;
    if (!bDone)
        REPORT(IDE_DESTROYICON, szSombrel);
    if (!bLowResources)
        DestroyScene(hwnd);
    PostQuitMessage(0);
}

// The first movement only records where the pointer is; later movement is
// measured from there and never moves the reference.
static void TestMovement(HWND hwnd, LPARAM lParam)
{
    INT x = (INT)LOWORD(lParam);
    INT y = (INT)HIWORD(lParam);
    INT dx, dy;

    SetCursor(0);
    if (ptMouse.x == -1 || ptMouse.y == -1) {
        GetCursorPos(&ptMouse);
        return;
    }
    dx = (INT)(x - ptMouse.x);
    dy = (INT)(y - ptMouse.y);
    if (dx > MOVE_THRESHOLD || dx < -MOVE_THRESHOLD || dy > MOVE_THRESHOLD || dy < -MOVE_THRESHOLD)
        PostMessage(hwnd, WM_CLOSEREQUEST, 0, 0);
}

static BOOL bFlushesInput(void)
{
    DWORD dwVersion = GetVersion();

    return LOBYTE(LOWORD(dwVersion)) == FLUSH_MAJOR && HIBYTE(LOWORD(dwVersion)) < FLUSH_MINOR_LIMIT;
}

// Input that queued up while the prompt was up is dropped, so it does not
// bring the prompt straight back.  The WM_CLOSE or WM_CLOSEREFUSED just
// posted lies outside both ranges and stays.
static void FlushInput(HWND hwnd)
{
    MSG msg;

    while (PeekMessage(&msg, hwnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
        ;
    while (PeekMessage(&msg, hwnd, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        ;
}

static void RequestClose(HWND hwnd)
{
    if (bClosing)
        return;
    bClosing = TRUE;
    if (bAskPassword())
        PostMessage(hwnd, WM_CLOSE, 0, 0);
    else
        PostMessage(hwnd, WM_CLOSEREFUSED, 0, 0);
    bClosing = FALSE;
    if (bFlushesInput())
        FlushInput(hwnd);
}

// The prompt's loop going idle starts its countdown, once per stop.
static void StartCountdown(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    if (wParam != MSGF_DIALOGBOX || GetParent((HWND)LOWORD(lParam)) != hwnd || idCountdownTimer)
        return;
    idCountdownTimer = SetTimer(hwnd, ID_COUNTDOWNTIMER, COUNTDOWN_MS, NULL);
    if (!idCountdownTimer)
        REPORT(IDE_SETTIMER, szSombrel);
}

static void TickTimer(HWND hwnd, WPARAM wParam)
{
    switch (wParam) {
    case ID_FRAMETIMER:
        if (bLowResources)
            InvalidateRect(hwnd, NULL, FALSE);
        else
            AnimateScene();
        break;
    case ID_COUNTDOWNTIMER:
        CountdownTick();
        break;
    }
}

LRESULT CALLBACK SAVER_PROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateSaver(hwnd);
        return 0;

    case WM_DESTROY:
        DestroySaver(hwnd);
        return 0;

    case WM_ACTIVATE:
        if (wParam != WA_INACTIVE || bClosing)
            GetCursorPos(&ptMouse);
        return 0;

    case WM_PAINT:
        if (bLowResources)
            PaintNotice(hwnd);
        else
            PaintScene(hwnd);
        return 0;

    case WM_ERASEBKGND:
        DefWindowProc(hwnd, WM_ERASEBKGND, wParam, 0);
        return 0;

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (!bClosing)
            PostMessage(hwnd, WM_CLOSEREQUEST, 0, 0);
        return 0;

    case WM_MOUSEMOVE:
        if (!bClosing)
            TestMovement(hwnd, lParam);
        return 0;

    case WM_TIMER:
        TickTimer(hwnd, wParam);
        return 0;

    case WM_ENTERIDLE:
        StartCountdown(hwnd, wParam, lParam);
        return 0;

    case WM_CLOSEREQUEST:
        RequestClose(hwnd);
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
