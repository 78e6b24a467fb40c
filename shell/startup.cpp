// SOMBREL start-up: the entry point, the resource test, the saver window's
// class and window, and the program's only message loop.
#include "shell/sombrel.h"
#include "scene/vantrel.h"

// Module-wide handles and names, set once by start-up.  In setup mode
// hwndSaver stays 0; bLowResources is fixed before the saver window exists.
HINSTANCE hInst;            // the instance; every resource, dialog and report uses it
HWND hwndSaver;             // the saver window as CreateWindowEx returned it
BOOL bLowResources;         // nonzero: the window shows the notice instead of the scene
HICON hIconSaver;           // the class icon, released when the window is destroyed
char szSaverName[256];      // string 128: the class name and the window title
const char szSombrel[] = "SOMBREL";
const char szVantrel[] = "VANTREL";

// Below these the scene does not run: the notice is shown instead.
#define MIN_FREE_MEMORY 0x80000UL
#define MIN_FREE_GDI 24

// The saver window's class style.
#define SAVER_CLASS_STYLE (CS_VREDRAW | CS_HREDRAW | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW)

// Both facts are fetched every time, whatever the first one says.
BOOL bEnoughResources(void)
{
    BOOL bEnough = TRUE;

    if (GetFreeSpace(0) < MIN_FREE_MEMORY)
        bEnough = FALSE;
    if (GetFreeSystemResources(GFSR_GDIRESOURCES) < MIN_FREE_GDI)
        bEnough = FALSE;
    return bEnough;
}

// Only the first two characters of the command line count, exactly as they
// arrive: a switch character then the letter, in either case.
static BOOL bIsSwitch(LPCSTR lpszCmdLine, char chLower)
{
    if (lpszCmdLine == NULL || (lpszCmdLine[0] != '/' && lpszCmdLine[0] != '-'))
        return FALSE;
    return lpszCmdLine[1] == chLower || lpszCmdLine[1] == (char)(chLower - 'a' + 'A');
}

static void RegisterSaverClass(void)
{
    WNDCLASS wc;

    memset(&wc, 0, sizeof(wc));
    wc.style = SAVER_CLASS_STYLE;
    wc.lpfnWndProc = SAVER_PROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInst;
    wc.hIcon = hIconSaver;
    wc.hCursor = 0;  // no cursor: the window hides the pointer
    // The scene's brush comes through the product module, which reports a
    // failure; the notice takes the stock brush as it is.
    wc.hbrBackground = bLowResources ? (HBRUSH)GetStockObject(BLACK_BRUSH) : GetSaverBrush();
    wc.lpszMenuName = NULL;
    wc.lpszClassName = szSaverName;
    if (!RegisterClass(&wc))
        REPORT(IDE_REGISTERCLASS, szSombrel);
}

// The window covers the whole screen, so its client coordinates are screen
// coordinates.  Its creation builds the scene and starts timer 1.
static void CreateSaverWindow(void)
{
    hwndSaver = CreateWindowEx(WS_EX_TOPMOST, szSaverName, szSaverName, WS_POPUP | WS_VISIBLE, 0, 0,
                               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0,
                               hInst, NULL);
    if (!hwndSaver)
        REPORT(IDE_CREATEWINDOWEX, szSombrel);
}

INT PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, INT nCmdShow)
{
    MSG msg;

    hInst = hInstance;
    // Another instance runs: leave it alone and do nothing at all.
    if (hPrevInstance)
        return 1;

    LoadProfileNames();
    LoadSettings();
    if (!bEnoughResources())
        bLowResources = TRUE;
    if (bIsSwitch(lpszCmdLine, 'l'))
        bLowResources = TRUE;

    if (!bIsSwitch(lpszCmdLine, 's') && !bIsSwitch(lpszCmdLine, 'l')) {
        RunSetupDialog();
        return 0;
    }

    hIconSaver = LoadSaverIcon();
    RegisterSaverClass();
    CreateSaverWindow();

    memset(&msg, 0, sizeof(msg));
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    UnregisterClass(szSaverName, hInst);
    return (INT)msg.wParam;
}
