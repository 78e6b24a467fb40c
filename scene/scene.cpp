// VANTREL: the scene's shared surfaces and lifetime.  CreateScene builds the
// back buffer, the palette and the sprite DC and has every element set itself
// up; DestroyScene undoes it all.  Also the resource-to-bitmap step that the
// elements share.
#include "shell/sombrel.h"
#include "scene/vantrel.h"
#include "scene/scene.h"

// ------------------------------------------------------------ module state ----
// The scene's shared surfaces, valid from CreateScene to DestroyScene.  Every
// handle is 0 outside that span, so a tear-down without set-up does nothing.
RECT rcScreen;        // the saver window's client area
RECT rcSky;           // above the mountain band; only its bottom changes later
HDC hdcScreen;        // the window's DC, held for the scene's whole life
HPALETTE hPalette;    // built from the colour table of BEAR_BITMAP
HDC hdcBack;          // the back buffer, with hbmBack selected for its whole life
HBITMAP hbmBack;
HDC hdcSprite;        // keeps its default bitmap between the sprites' blits
static const char szBearBitmap[] = "BEAR_BITMAP";
static const char szSnowBitmap[] = "SNOW_BITMAP";

WORD PickRandom(INT nSpan)
{
    WORD r = (WORD)crt_rand();
    return nSpan > 0 ? (WORD)(r % (WORD)nSpan) : 0;
}

// The number of colour-table entries of a packed DIB's header.
WORD DIBColorCount(const BITMAPINFOHEADER FAR* lpbi)
{
    if (lpbi->biClrUsed != 0)
        return (WORD)lpbi->biClrUsed;
    switch (lpbi->biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Turns a bitmap resource into a bitmap for the screen.  The conversion goes
// through hdcScreen, where the scene palette is already realized on a palette
// device, so the bitmap's colours map onto the scene palette.  Failures are
// reported under the caller's module name.
HBITMAP LoadDIBitmap(LPCSTR lpszName, LPCSTR lpszModule)
{
    HRSRC hrsrc = FindResource(hInst, lpszName, RT_BITMAP);
    if (!hrsrc) {
        REPORT(IDE_FINDRESOURCE, lpszModule);
        return 0;
    }
    HGLOBAL hres = LoadResource(hInst, hrsrc);
    if (!hres) {
        REPORT(IDE_LOADRESOURCE, lpszModule);
        return 0;
    }
    BITMAPINFOHEADER FAR* lpbi = (BITMAPINFOHEADER FAR*)LockResource(hres);
    if (!lpbi) {
        REPORT(IDE_LOCKRESOURCE, lpszModule);
        return 0;
    }
    WORD nColors = DIBColorCount(lpbi);
    const BYTE FAR* lpBits = (const BYTE FAR*)lpbi + lpbi->biSize + 4 * (DWORD)nColors;
    HBITMAP hbm = CreateDIBitmap(hdcScreen, lpbi, CBM_INIT, lpBits, (const BITMAPINFO FAR*)lpbi,
                                 DIB_RGB_COLORS);
    if (!hbm)
        REPORT(IDE_CREATEDIBITMAP, lpszModule);
    UnlockResource(hres);
    if (FreeResource(hres))
        REPORT(IDE_FREERESOURCE, lpszModule);
    return hbm;
}

// Builds hPalette from the colour table of BEAR_BITMAP, entry for entry.
void CreateScenePalette(void)
{
    HRSRC hrsrc = FindResource(hInst, szBearBitmap, RT_BITMAP);
    if (!hrsrc) {
        REPORT(IDE_FINDRESOURCE, szVantrel);
        return;
    }
    HGLOBAL hres = LoadResource(hInst, hrsrc);
    if (!hres) {
        REPORT(IDE_LOADRESOURCE, szVantrel);
        return;
    }
    BITMAPINFOHEADER FAR* lpbi = (BITMAPINFOHEADER FAR*)LockResource(hres);
    if (!lpbi) {
        REPORT(IDE_LOCKRESOURCE, szVantrel);
        return;
    }
    WORD nColors = DIBColorCount(lpbi);

    HGLOBAL hPal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4 * (DWORD)nColors + 8);
    if (!hPal) {
        REPORT(IDE_GLOBALALLOC, szVantrel);
        return;
    }
    LOGPALETTE FAR* lpPal = (LOGPALETTE FAR*)GlobalLock(hPal);
    if (!lpPal) {
        REPORT(IDE_GLOBALLOCK, szVantrel);
        return;
    }
    lpPal->palVersion = 0x300;
    lpPal->palNumEntries = nColors;
    // The colour table follows the 40-byte header directly: blue, green, red, reserved.
    const RGBQUAD FAR* lpColors = (const RGBQUAD FAR*)((const BYTE FAR*)lpbi + 40);
    PALETTEENTRY FAR* lpEntries = lpPal->palPalEntry;
    for (WORD i = 0; i < nColors; i++) {
        lpEntries[i].peRed = lpColors[i].rgbRed;
        lpEntries[i].peGreen = lpColors[i].rgbGreen;
        lpEntries[i].peBlue = lpColors[i].rgbBlue;
        lpEntries[i].peFlags = 0;
    }
    hPalette = CreatePalette(lpPal);
    if (!hPalette)
        REPORT(IDE_CREATEPALETTE, szVantrel);

    UnlockResource(hres);
    if (FreeResource(hres))
        REPORT(IDE_FREERESOURCE, szVantrel);
    GlobalUnlock(hPal);
    if (GlobalFree(hPal) == hPal)
        REPORT(IDE_GLOBALFREE, szVantrel);
}

// On a palette device, sets the system palette use and realizes the scene
// palette; with SYSPAL_NOSTATIC it also makes it the DC's foreground palette.
// A display without a palette is left alone.
void SetScenePaletteUse(HDC hdc, HPALETTE hpal, UINT uUse)
{
    if (!(GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE))
        return;
    if (SetSystemPaletteUse(hdc, uUse) == SYSPAL_ERROR)
        REPORT(IDE_SETSYSTEMPALETTEUSE, szVantrel);
    if (!UnrealizeObject(hpal))
        REPORT(IDE_UNREALIZEOBJECT, szVantrel);
    if (uUse == SYSPAL_NOSTATIC) {
        if (!SelectPalette(hdc, hpal, FALSE))
            REPORT(IDE_SELECTPALETTE, szVantrel);
    }
    RealizePalette(hdc);
}

// Builds the scene for the saver window.  The order matters: the records are
// allocated before the DC is taken, and the palette is realized before any
// element converts a bitmap through hdcScreen.
BOOL CreateScene(HWND hwnd)
{
    crt_srand((UINT)crt_time(NULL));
    GetClientRect(hwnd, &rcScreen);
    rcSky = rcScreen;
    rcSky.bottom = (INT)(rcSky.bottom / 2 - 1);

    AllocBears();
    AllocSnowflakes();
    CreateShootingStar();

    hdcScreen = GetDC(hwnd);
    if (!hdcScreen)
        REPORT(IDE_GETDC, szVantrel);
    CreateScenePalette();
    SetScenePaletteUse(hdcScreen, hPalette, SYSPAL_NOSTATIC);

    hdcBack = CreateCompatibleDC(hdcScreen);
    if (!hdcBack)
        REPORT(IDE_CREATECOMPATIBLEDC, szVantrel);
    hbmBack = CreateCompatibleBitmap(hdcScreen, rcScreen.right, rcScreen.bottom);
    if (!hbmBack)
        REPORT(IDE_CREATECOMPATIBLEBITMAP, szVantrel);
    if (!SelectObject(hdcBack, hbmBack))
        REPORT(IDE_SELECTOBJECT, szVantrel);
    if (!PatBlt(hdcBack, rcScreen.left, rcScreen.top, (INT)(rcScreen.right - rcScreen.left),
                (INT)(rcScreen.bottom - rcScreen.top), BLACKNESS))
        REPORT(IDE_PATBLT, szVantrel);

    hdcSprite = CreateCompatibleDC(hdcBack);
    if (!hdcSprite)
        REPORT(IDE_CREATECOMPATIBLEDC, szVantrel);

    CreateStar();
    CreateMountains();
    ResetShootingStar();
    CreateLogo();

    for (WORD i = 0; i < nBearCount(); i++)
        InitBear(i, szBearBitmap);
    for (WORD i = 0; i < nSnowflakeCount(); i++)
        InitSnowflake(i, szSnowBitmap);
    return 1;
}

// Tears the scene down: the elements first, then the shared surfaces, giving
// the static colours back to a palette display.
void DestroyScene(HWND hwnd)
{
    DestroyStar();
    DestroyShootingStar();
    DestroyMountains();
    DestroyLogo();
    DestroyBears();
    DestroySnowflakes();

    SetScenePaletteUse(hdcScreen, hPalette, SYSPAL_STATIC);

    if (hdcBack) {
        if (!DeleteDC(hdcBack))
            REPORT(IDE_DELETEDC, szVantrel);
        hdcBack = 0;
    }
    if (hdcSprite) {
        if (!DeleteDC(hdcSprite))
            REPORT(IDE_DELETEDC, szVantrel);
        hdcSprite = 0;
    }
    // hbmBack is selected nowhere now that its DC is gone.
    if (hbmBack) {
        if (!DeleteObject(hbmBack))
            REPORT(IDE_DELETEOBJECT, szVantrel);
        hbmBack = 0;
    }
    if (hdcScreen) {
        if (!ReleaseDC(hwnd, hdcScreen))
            REPORT(IDE_RELEASEDC, szVantrel);
        hdcScreen = 0;
    }
    if (hPalette) {
        if (!DeleteObject(hPalette))
            REPORT(IDE_DELETEOBJECT, szVantrel);
        hPalette = 0;
    }
}
