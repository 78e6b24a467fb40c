// SOMBREL change-password dialog: sets or changes the password that all
// screen savers share.  A stored password must be typed first; the new one is
// typed twice, encoded and written at once.
#include "shell/sombrel.h"

#define MAX_PASSWORD 20

// The Control Panel's help file and its topic on screen-saver passwords.
static const char szControlHelp[] = "CONTROL.HLP";
#define HELP_PASSWORD_TOPIC 9000

INT RunChangePassword(void)
{
    FARPROC lpfnDlg;
    INT nResult;

    // Its count does not matter: an absent key leaves the buffer empty.
    GetPrivateProfileString(szScreenSaverSection, szPasswordKey, "", szPassword, sizeof(szPassword),
                            szIniFile);
    lpfnDlg = MAKEDLGPROCINSTANCE(SETPASSWORD_OLDDLGPROC, hInst);
    if (!lpfnDlg)
        REPORT(IDE_MAKEPROCINSTANCE, szSombrel);
    // In setup mode hwndSaver is 0 and the setup dialog, the active window,
    // owns the dialog: it stays disabled until the dialog closes, so its OK
    // cannot save the settings, or its Set Password open a second dialog,
    // behind this one.
    nResult = DialogBox(hInst, MAKEINTRESOURCE(IDD_SETPASSWORD), hwndSaver ? hwndSaver : GetActiveWindow(),
                        DLGPROCOF(lpfnDlg));
    ClearSecret(szPassword, sizeof(szPassword));
    if (nResult == -1)
        REPORT(IDE_DIALOGBOX, szSombrel);
    FreeProcInstance(lpfnDlg);
    return nResult;
}

static void LimitPasswordEdit(HWND hDlg, INT idEdit)
{
    SendMessage(GetDlgItem(hDlg, idEdit), EM_LIMITTEXT, MAX_PASSWORD, 0);
}

// The old-password field is enabled only when there is a password to give.
static BOOL bInitChangePassword(HWND hDlg)
{
    LimitPasswordEdit(hDlg, IDC_OLDPASSWORD);
    LimitPasswordEdit(hDlg, IDC_NEWPASSWORD);
    LimitPasswordEdit(hDlg, IDC_RETYPEDPASSWORD);
    if (szPassword[0]) {
        EnableWindow(GetDlgItem(hDlg, IDC_OLDPASSWORD), TRUE);
        EnableWindow(GetDlgItem(hDlg, IDC_OLDLABEL), TRUE);
    }
    return TRUE;
}

static void ClearEdit(HWND hDlg, INT idEdit)
{
    SetWindowText(GetDlgItem(hDlg, idEdit), "");
}

static BOOL bOldPasswordRight(HWND hDlg)
{
    char szOld[MAX_PASSWORD + 1];
    BOOL bRight;

    szOld[0] = '\0';
    GetWindowText(GetDlgItem(hDlg, IDC_OLDPASSWORD), szOld, sizeof(szOld));
    EncodePassword(szOld);
    bRight = lstrcmpi(szOld, szPassword) == 0;
    ClearSecret(szOld, sizeof(szOld));
    return bRight;
}

// The old password is tested before the new entries are compared; a wrong
// one empties only its own field.
static void ChangePassword(HWND hDlg)
{
    char szNew[MAX_PASSWORD + 1];
    char szRetyped[MAX_PASSWORD + 1];
    BOOL bSame;
    BOOL bWritten;

    if (szPassword[0] && !bOldPasswordRight(hDlg)) {
        ShowPasswordError(hDlg, IDS_BADOLDPASSWORD);
        ClearEdit(hDlg, IDC_OLDPASSWORD);
        SetFocus(GetDlgItem(hDlg, IDC_OLDPASSWORD));
        return;
    }

    szNew[0] = '\0';
    szRetyped[0] = '\0';
    GetWindowText(GetDlgItem(hDlg, IDC_NEWPASSWORD), szNew, sizeof(szNew));
    GetWindowText(GetDlgItem(hDlg, IDC_RETYPEDPASSWORD), szRetyped, sizeof(szRetyped));
    bSame = lstrcmpi(szNew, szRetyped) == 0;
    ClearSecret(szRetyped, sizeof(szRetyped));
    if (!bSame) {
        ClearSecret(szNew, sizeof(szNew));
        ShowPasswordError(hDlg, IDS_BADNEWPASSWORD);
        ClearEdit(hDlg, IDC_NEWPASSWORD);
        ClearEdit(hDlg, IDC_RETYPEDPASSWORD);
        SetFocus(GetDlgItem(hDlg, IDC_NEWPASSWORD));
        return;
    }

    EncodePassword(szNew);
    bWritten = WritePrivateProfileString(szScreenSaverSection, szPasswordKey, szNew, szIniFile);
    ClearSecret(szNew, sizeof(szNew));
    if (!bWritten)
        REPORT(IDE_WRITEPRIVATEPROFILESTRING, szSombrel);
    EndDialog(hDlg, 1);
}

static void ShowPasswordHelp(HWND hDlg, UINT fuCommand, DWORD dwData)
{
    if (!WinHelp(hDlg, szControlHelp, fuCommand, dwData))
        REPORT(IDE_WINHELP, szSombrel);
}

static void DoChangePasswordCommand(HWND hDlg, WPARAM wParam)
{
    switch (wParam) {
    case IDOK:
        ChangePassword(hDlg);
        break;
    case IDCANCEL:
        // The help system is told the dialog is done with the file, whether
        // or not Help was used.
        ShowPasswordHelp(hDlg, HELP_QUIT, 0);
        EndDialog(hDlg, 0);
        break;
    case IDC_PASSWORDHELP:
        ShowPasswordHelp(hDlg, HELP_CONTEXT, HELP_PASSWORD_TOPIC);
        break;
    }
}

static LRESULT SETPASSWORD_DLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return (LRESULT)(WORD)bInitChangePassword(hDlg);
    case WM_COMMAND:
        DoChangePasswordCommand(hDlg, wParam);
        return 0;
    }
    return DefDlgProcEx(hDlg, message, wParam, lParam);
}

BOOL CALLBACK SETPASSWORD_OLDDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunOuterDlgProc(SETPASSWORD_DLGPROC, hDlg, message, wParam, lParam);
}
