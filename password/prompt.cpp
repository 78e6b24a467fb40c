// SOMBREL password prompt: the system-modal dialog that asks for the
// screen-saver password before the saver may close.  It stops the scene while
// it is up, and counts down its last 15 seconds on timer 2, which the saver
// window starts whenever the prompt's loop goes idle.
#include "shell/sombrel.h"

// The countdown: ticks of timer 2 since it was last started; back to 0
// whenever timer 2 is stopped.
static WORD nCountdownTicks;

#define MAX_PASSWORD 20
#define COUNTDOWN_SHOWN 46   // the first tick that shows a number
#define COUNTDOWN_LAST 60    // the tick that shows 0; the next one cancels

void ShowPasswordError(HWND hDlg, UINT idText)
{
    char szText[256];
    char szCaption[256];

    if (!LoadString(hInst, idText, szText, sizeof(szText)))
        REPORT(IDE_LOADSTRING, szSombrel);
    if (!LoadString(hInst, IDS_BADPASSWORDCAPTION, szCaption, sizeof(szCaption)))
        REPORT(IDE_LOADSTRING, szSombrel);
    if (!MessageBox(hDlg, szText, szCaption, MB_ICONEXCLAMATION))
        REPORT(IDE_MESSAGEBOX, szSombrel);
}

BOOL bAskPassword(void)
{
    FARPROC lpfnDlg;
    INT nResult;

    if (!bPWProtected)
        return TRUE;
    if (!GetPrivateProfileString(szScreenSaverSection, szPasswordKey, "", szPassword, sizeof(szPassword),
                                 szIniFile))
        return TRUE;

    lpfnDlg = MAKEDLGPROCINSTANCE(GETPASSWORD_OLDDLGPROC, hInst);
    if (!lpfnDlg)
        REPORT(IDE_MAKEPROCINSTANCE, szSombrel);
    nResult = DialogBox(hInst, MAKEINTRESOURCE(IDD_GETPASSWORD), hwndSaver, DLGPROCOF(lpfnDlg));
    // The stored form is read afresh before every use; it need not linger.
    ClearSecret(szPassword, sizeof(szPassword));
    if (nResult == -1)
        REPORT(IDE_DIALOGBOX, szSombrel);
    FreeProcInstance(lpfnDlg);
    return (BOOL)nResult;
}

// The scene's last frame stays on the screen while the prompt is up.
static BOOL bInitPrompt(HWND hDlg)
{
    UINT idTimer = idFrameTimer;

    SendMessage(GetDlgItem(hDlg, IDC_PASSWORD), EM_LIMITTEXT, MAX_PASSWORD, 0);
    if (idTimer) {
        idFrameTimer = 0;
        if (!KillTimer(hwndSaver, idTimer))
            REPORT(IDE_KILLTIMER, szSombrel);
    }
    return TRUE;
}

// Every command, the edit's notifications included, stops the countdown and
// sets it back to the start.
static void StopCountdown(HWND hDlg)
{
    UINT idTimer = idCountdownTimer;
    BOOL bKilled;

    if (!idTimer)
        return;
    bKilled = KillTimer(hwndSaver, idTimer);
    idCountdownTimer = 0;
    SetWindowText(GetDlgItem(hDlg, IDC_COUNTDOWN), "");
    nCountdownTicks = 0;
    if (!bKilled)
        REPORT(IDE_KILLTIMER, szSombrel);
}

// The typed text and its encoded form are cleared as soon as they are compared.
static void CheckPassword(HWND hDlg)
{
    char szTyped[MAX_PASSWORD + 1];
    HWND hwndEdit = GetDlgItem(hDlg, IDC_PASSWORD);
    BOOL bRight;

    szTyped[0] = '\0';
    GetWindowText(hwndEdit, szTyped, sizeof(szTyped));
    EncodePassword(szTyped);
    bRight = lstrcmpi(szTyped, szPassword) == 0;
    ClearSecret(szTyped, sizeof(szTyped));
    if (bRight) {
        EndDialog(hDlg, 1);
        return;
    }
    ShowPasswordError(hDlg, IDS_BADPASSWORD);
    SetWindowText(hwndEdit, "");
    SetFocus(hwndEdit);
}

static void CancelPrompt(HWND hDlg)
{
    idFrameTimer = SetTimer(hwndSaver, ID_FRAMETIMER, FRAME_MS, NULL);
    if (!idFrameTimer)
        REPORT(IDE_SETTIMER, szSombrel);
    EndDialog(hDlg, 0);
}

static void DoPromptCommand(HWND hDlg, WPARAM wParam)
{
    StopCountdown(hDlg);
    switch (wParam) {
    case IDOK:
        CheckPassword(hDlg);
        break;
    case IDCANCEL:
        CancelPrompt(hDlg);
        break;
    }
}

static LRESULT GETPASSWORD_DLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return (LRESULT)(WORD)bInitPrompt(hDlg);
    case WM_COMMAND:
        DoPromptCommand(hDlg, wParam);
        return 0;
    }
    return DefDlgProcEx(hDlg, message, wParam, lParam);
}

BOOL CALLBACK GETPASSWORD_OLDDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunOuterDlgProc(GETPASSWORD_DLGPROC, hDlg, message, wParam, lParam);
}

// Nothing shows for 45 ticks, then "- 14 -" down to "- 0 -", one a second;
// the next tick cancels the prompt exactly as a click on Cancel would.
void CountdownTick(void)
{
    char szCount[16];
    HWND hDlg;

    nCountdownTicks = (WORD)(nCountdownTicks + 1);
    hDlg = GetSysModalWindow();
    if (!hDlg)
        REPORT(IDE_GETSYSMODALWINDOW, szSombrel);
    if (nCountdownTicks > COUNTDOWN_LAST) {
        PostMessage(hDlg, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(hDlg, IDCANCEL), BN_CLICKED));
        return;
    }
    if (nCountdownTicks >= COUNTDOWN_SHOWN) {
        wsprintf(szCount, "- %d -", COUNTDOWN_LAST - (int)nCountdownTicks);
        SetWindowText(GetDlgItem(hDlg, IDC_COUNTDOWN), szCount);
    }
}
