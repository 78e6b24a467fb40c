// SOMBREL dialog-procedure pattern, shared by the password prompt, the
// change-password dialog and the setup dialog.  The exported outer procedure
// calls an inner one; the inner one sends what it does not handle to
// DefDlgProc, which first calls the outer procedure again: bDefDlgEx catches
// that call, so the dialog manager's default runs and its result comes back
// through DWL_MSGRESULT.
#include "shell/sombrel.h"

// Set immediately before DefDlgProc and consumed by its first action, so one
// flag serves every dialog, nested ones included.
BOOL bDefDlgEx;

BOOL RunOuterDlgProc(INNERDLGPROC lpfnInner, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult;

    if (bDefDlgEx) {
        bDefDlgEx = FALSE;
        return FALSE;
    }
    switch (message) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        // These answer in the procedure's own result, not in DWL_MSGRESULT.
        return (BOOL)LOWORD(lpfnInner(hDlg, message, wParam, lParam));
    }
    lResult = lpfnInner(hDlg, message, wParam, lParam);
    SetWindowLong(hDlg, DWL_MSGRESULT, lResult);
    return TRUE;
}

LRESULT DefDlgProcEx(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    bDefDlgEx = TRUE;
    return DefDlgProc(hDlg, message, wParam, lParam);
}
