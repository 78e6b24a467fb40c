// SOMBREL low-resource notice: one line of text that creeps down and to the
// right across the black saver window, one pixel per paint, wrapping at the
// right and bottom edges, with a new bright colour every 100 paints.
#include "shell/sombrel.h"

// State of the notice.  Nothing resets it: it moves on from paint to paint
// for the life of the program.
static char szNotice[256];    // built at the first paint from string 96 and szSaverName
static POINT ptNotice;        // top-left corner of the text
static WORD nNoticePaints;    // paints so far, wrapping at 65536
static WORD iNoticeColour;    // the palette index last tried
static COLORREF crNotice;     // the current text colour

#define NOTICE_PERIOD 100     // paints between colour changes
#define MIN_BRIGHTNESS 382    // red + green + blue of a chosen colour
#define NUM_INDICES 256

static void BuildNotice(void)
{
    char szFormat[256];

    if (!LoadString(hInst, IDS_NOTICE, szFormat, sizeof(szFormat)))
        REPORT(IDE_LOADSTRING, szSombrel);
    wsprintf(szNotice, szFormat, (LPCSTR)szSaverName);
}

// Takes the next palette index whose nearest colour is bright enough.  On a
// device where no index qualifies the search stops after one pass over all
// indices, keeping the last colour it tried, rather than looping for ever.
static void ChooseNoticeColour(HDC hdc)
{
    INT nTries;
    INT nBrightness;

    for (nTries = 0; nTries < NUM_INDICES; nTries++) {
        iNoticeColour = (WORD)((iNoticeColour + 1) & 0xFF);
        crNotice = GetNearestColor(hdc, PALETTEINDEX(iNoticeColour));
        nBrightness = GetRValue(crNotice) + GetGValue(crNotice) + GetBValue(crNotice);
        if (nBrightness >= MIN_BRIGHTNESS)
            break;
    }
}

// The pixel left behind at the old corner is blacked out; the text's own
// cell is drawn opaque on black, so nothing else needs erasing.
void PaintNotice(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc;
    INT cchNotice;
    DWORD dwExtent;

    hdc = BeginPaint(hwnd, &ps);
    if (!szNotice[0])
        BuildNotice();
    cchNotice = lstrlen(szNotice);

    if (!PatBlt(hdc, ptNotice.x, ptNotice.y, 1, 1, BLACKNESS))
        REPORT(IDE_PATBLT, szSombrel);
    ptNotice.x = (INT)(ptNotice.x + 1);
    ptNotice.y = (INT)(ptNotice.y + 1);
    if (ptNotice.x == GetSystemMetrics(SM_CXSCREEN)) {
        dwExtent = GetTextExtent(hdc, szNotice, cchNotice);
        ptNotice.x = (INT)-(INT)LOWORD(dwExtent);
    }
    if (ptNotice.y == GetSystemMetrics(SM_CYSCREEN)) {
        dwExtent = GetTextExtent(hdc, szNotice, cchNotice);
        ptNotice.y = (INT)-(INT)HIWORD(dwExtent);
    }

    if (nNoticePaints % NOTICE_PERIOD == 0)
        ChooseNoticeColour(hdc);
    nNoticePaints = (WORD)(nNoticePaints + 1);

    SetTextColor(hdc, crNotice);
    SetBkColor(hdc, RGB(0, 0, 0));
    if (!TextOut(hdc, ptNotice.x, ptNotice.y, szNotice, cchNotice))
        REPORT(IDE_TEXTOUT, szSombrel);
    EndPaint(hwnd, &ps);
}
