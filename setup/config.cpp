// VANTREL setup dialog: six scroll bars for the bears' and snowflakes'
// number, speed and animation rate, the mountains' scrolling, password
// protection, the change-password dialog, a reset to processor-scaled
// values, help and the About box.  It works on the in-memory settings
// directly; only OK writes them.
#include "shell/sombrel.h"
#include "scene/vantrel.h"

// One scroll row: its scroll bar, the value text beside it and the setting it
// edits, whose range and default (which the reset scales) are the settings
// table's.
struct SCROLLROW {
    INT idScroll;
    INT idValue;
    INT iSetting;
};
static const SCROLLROW aScrollRows[] = {
    {IDC_BEARS, IDC_BEARSVALUE, 0},
    {IDC_BEARSTEP, IDC_BEARSTEPVALUE, 1},
    {IDC_BEARRATE, IDC_BEARRATEVALUE, 2},
    {IDC_SNOWS, IDC_SNOWSVALUE, 3},
    {IDC_SNOWSTEP, IDC_SNOWSTEPVALUE, 4},
    {IDC_SNOWRATE, IDC_SNOWRATEVALUE, 5},
};
#define NUM_SCROLLROWS ((INT)(sizeof(aScrollRows) / sizeof(aScrollRows[0])))
#define PAGE_FRACTION 5

static const char szVantrelHelp[] = "Vantrel.Hlp";
// Shown for the version while Shift and Control are held.
static const char szInitials[] = "KV";

void ShowSettingValue(HWND hwndScroll, HWND hwndValue, INT nValue)
{
    char szValue[16];

    SetScrollPos(hwndScroll, SB_CTL, nValue, TRUE);
    wsprintf(szValue, "%d", (int)nValue);
    SetWindowText(hwndValue, szValue);
}

// Applies one scroll action, clamped to the row's range in signed 16-bit
// arithmetic.  The end of a scroll changes nothing, not even the display.
void ScrollSetting(HWND hwndScroll, WPARAM nCode, INT nThumb, WORD FAR* lpnValue, INT nMin, INT nMax,
                   HWND hwndValue)
{
    INT nValue = (INT)*lpnValue;
    INT nPage = (INT)((nMax - nMin) / PAGE_FRACTION);

    switch (nCode) {
    case SB_LINELEFT:
        nValue = (INT)(nValue - 1);
        break;
    case SB_LINERIGHT:
        nValue = (INT)(nValue + 1);
        break;
    case SB_PAGELEFT:
        nValue = (INT)(nValue - nPage);
        break;
    case SB_PAGERIGHT:
        nValue = (INT)(nValue + nPage);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        nValue = nThumb;
        break;
    case SB_LEFT:
        nValue = nMin;
        break;
    case SB_RIGHT:
        nValue = nMax;
        break;
    case SB_ENDSCROLL:
        return;
    }
    if (nValue < nMin)
        nValue = nMin;
    if (nValue > nMax)
        nValue = nMax;
    *lpnValue = (WORD)nValue;
    ShowSettingValue(hwndScroll, hwndValue, nValue);
}

static void ShowRow(HWND hDlg, const SCROLLROW* pRow)
{
    ShowSettingValue(GetDlgItem(hDlg, pRow->idScroll), GetDlgItem(hDlg, pRow->idValue),
                     (INT)aSettings[pRow->iSetting].nValue);
}

static BOOL bIsChecked(HWND hDlg, INT idButton)
{
    return SendMessage(GetDlgItem(hDlg, idButton), BM_GETCHECK, 0, 0) != 0;
}

// Set Password makes sense only while protection is checked.
static void EnableSetPassword(HWND hDlg)
{
    EnableWindow(GetDlgItem(hDlg, IDC_SETPASSWORD), bIsChecked(hDlg, IDC_PWPROTECTED));
}

// Values outside a row's range show as they were read; nothing clamps them
// until the user scrolls.
static BOOL bInitConfig(HWND hDlg)
{
    const SETTINGINFO* pInfo;
    INT i;

    for (i = 0; i < NUM_SCROLLROWS; i++) {
        pInfo = &aSettingInfo[aScrollRows[i].iSetting];
        SetScrollRange(GetDlgItem(hDlg, aScrollRows[i].idScroll), SB_CTL, pInfo->nMin, pInfo->nMax, FALSE);
        ShowRow(hDlg, &aScrollRows[i]);
    }
    SendMessage(GetDlgItem(hDlg, IDC_PWPROTECTED), BM_SETCHECK, (WPARAM)bPWProtected, 0);
    EnableSetPassword(hDlg);
    SendMessage(GetDlgItem(hDlg, IDC_SCROLLING), BM_SETCHECK, (WPARAM)bScrolling, 0);
    return TRUE;
}

static void ScrollRow(HWND hDlg, WPARAM nCode, LPARAM lParam)
{
    HWND hwndScroll = (HWND)HIWORD(lParam);
    const SCROLLROW* pRow;
    const SETTINGINFO* pInfo;
    INT i;

    for (i = 0; i < NUM_SCROLLROWS; i++) {
        pRow = &aScrollRows[i];
        if (hwndScroll == GetDlgItem(hDlg, pRow->idScroll)) {
            pInfo = &aSettingInfo[pRow->iSetting];
            ScrollSetting(hwndScroll, nCode, (INT)LOWORD(lParam), &aSettings[pRow->iSetting].nValue,
                          pInfo->nMin, pInfo->nMax, GetDlgItem(hDlg, pRow->idValue));
            return;
        }
    }
}

// The password and its protection box are left as they are.
static void ResetSettings(HWND hDlg)
{
    INT iSetting;
    INT i;

    for (i = 0; i < NUM_SCROLLROWS; i++) {
        iSetting = aScrollRows[i].iSetting;
        aSettings[iSetting].nValue = ScaledDefault(aSettingInfo[iSetting].nDefault);
        ShowRow(hDlg, &aScrollRows[i]);
    }
    // The check box takes its default unscaled.
    bScrolling = aSettingInfo[ISET_SCROLLING].nDefault;
    SendMessage(GetDlgItem(hDlg, IDC_SCROLLING), BM_SETCHECK, (WPARAM)bScrolling, 0);
}

static void SaveConfig(HWND hDlg)
{
    bPWProtected = bIsChecked(hDlg, IDC_PWPROTECTED) ? 1 : 0;
    bScrolling = bIsChecked(hDlg, IDC_SCROLLING) ? 1 : 0;
    SavePWProtected();
    SaveSettings();
    EndDialog(hDlg, 1);
}

static void LoadAboutString(UINT id, LPSTR lpszBuffer)
{
    if (!LoadString(hInst, id, lpszBuffer, 256))
        REPORT(IDE_LOADSTRING, szVantrel);
}

static BOOL bKeyDown(INT vk)
{
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

static void ShowAbout(HWND hDlg)
{
    char szCaption[256];
    char szFormat[256];
    char szVersion[256];
    char szText[1024];

    LoadAboutString(IDS_ABOUTCAPTION, szCaption);
    LoadAboutString(IDS_ABOUTFORMAT, szFormat);
    LoadAboutString(IDS_VERSION, szVersion);
    wsprintf(szText, szFormat, (LPCSTR)szVersion);
    if (bKeyDown(VK_SHIFT) && bKeyDown(VK_CONTROL))
        wsprintf(szText, szFormat, (LPCSTR)szInitials);
    if (!MessageBox(hDlg, szText, szCaption, MB_OK))
        REPORT(IDE_MESSAGEBOX, szVantrel);
}

static void DoConfigCommand(HWND hDlg, WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case IDOK:
        SaveConfig(hDlg);
        break;
    case IDCANCEL:
        EndDialog(hDlg, 0);
        break;
    case IDC_PWPROTECTED:
        if (HIWORD(lParam) == BN_CLICKED)
            EnableSetPassword(hDlg);
        break;
    case IDC_SETPASSWORD:
        RunChangePassword();
        break;
    case IDC_RESET:
        ResetSettings(hDlg);
        break;
    case IDC_HELP:
        if (!WinHelp(hDlg, szVantrelHelp, HELP_INDEX, 0))
            REPORT(IDE_WINHELP, szVantrel);
        break;
    case IDC_ABOUT:
        ShowAbout(hDlg);
        break;
    }
}

static LRESULT CONFIG_DLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return (LRESULT)(WORD)bInitConfig(hDlg);
    case WM_COMMAND:
        DoConfigCommand(hDlg, wParam, lParam);
        return 0;
    case WM_HSCROLL:
        ScrollRow(hDlg, wParam, lParam);
        return 0;
    case WM_DESTROY:
        return 0;
    }
    return DefDlgProcEx(hDlg, message, wParam, lParam);
}

BOOL CALLBACK CONFIG_OLDDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunOuterDlgProc(CONFIG_DLGPROC, hDlg, message, wParam, lParam);
}

// The dialog has no owner; its result only tells a failure (-1).
void RunSetupDialog(void)
{
    FARPROC lpfnDlg;

    lpfnDlg = MAKEDLGPROCINSTANCE(CONFIG_OLDDLGPROC, hInst);
    if (!lpfnDlg)
        REPORT(IDE_MAKEPROCINSTANCE, szVantrel);
    if (DialogBox(hInst, MAKEINTRESOURCE(IDD_CONFIG), 0, DLGPROCOF(lpfnDlg)) == -1)
        REPORT(IDE_DIALOGBOX, szVantrel);
    FreeProcInstance(lpfnDlg);
}
