// SOMBREL: the generic screen-saver shell (start-up, saver window, failure
// reports, password).  Every program module includes this header first.
#pragma once

#include "platform/win16.h"
#include "shell/resource.h"
#include "shell/timers.h"

// Time and randomness come only from the platform (crt_rand, crt_time).
#pragma GCC poison rand srand time random srandom

// Private messages of the saver window, posted with wParam 0 and lParam 0.
#define WM_CLOSEREQUEST (WM_USER + 200)
#define WM_CLOSEREFUSED (WM_USER + 201)


// Module names, as failure reports show them.
extern const char szSombrel[];   // "SOMBREL"
extern const char szVantrel[];   // "VANTREL"


// The one failure report.  Every call passes both string arguments absent,
// its own module's name and its source line.
INT nShowErrorMsg(UINT id, LPCSTR lpszArg1, LPCSTR lpszArg2, LPCSTR lpszModule, INT nLine);
#define REPORT(id, module) nShowErrorMsg((id), NULL, NULL, (module), (INT)__LINE__)

// Start-up (WinMain is the entry point).
extern HINSTANCE hInst;
extern HWND hwndSaver;
extern BOOL bLowResources;
extern HICON hIconSaver;
extern char szSaverName[256];
BOOL bEnoughResources(void);

// The saver window.
extern UINT idFrameTimer;
extern UINT idCountdownTimer;
extern BOOL bClosing;
LRESULT CALLBACK SAVER_PROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The low-resource notice.
void PaintNotice(HWND hwnd);

// Profile names and the password data of the framework.
extern char szIniFile[81];
extern char szPWProtectedKey[256];
extern char szSection[256];
extern BOOL bPWProtected;
extern char szPassword[21];
extern const char szScreenSaverSection[];  // "ScreenSaver"
extern const char szPasswordKey[];         // "Password"
void LoadProfileNames(void);
void SavePWProtected(void);

// Password protection.
void MixPasswordChar(WORD x, LPSTR lpch);
void EncodePassword(LPSTR lpsz);
BOOL bAskPassword(void);
void CountdownTick(void);
INT RunChangePassword(void);
extern BOOL bDefDlgEx;  // the dialog-procedure pattern's flag, shared by all dialogs
BOOL CALLBACK GETPASSWORD_OLDDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK SETPASSWORD_OLDDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The outer procedure of the dialog-procedure pattern, for an inner procedure.
typedef LRESULT (*INNERDLGPROC)(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL RunOuterDlgProc(INNERDLGPROC lpfnInner, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// An inner procedure's default: sets bDefDlgEx and calls DefDlgProc.
LRESULT DefDlgProcEx(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Procedure instances travel as FARPROC; the detour through void (*)(void),
// the compiler's generic function type, keeps the casts warning-free.
#define MAKEDLGPROCINSTANCE(fn, hinst) MakeProcInstance((FARPROC)(void (*)(void))(fn), (hinst))
#define DLGPROCOF(lpfn) ((DLGPROC)(void (*)(void))(lpfn))

// The "Invalid password" box of the prompt and the change-password dialog,
// with the text of string idText.
void ShowPasswordError(HWND hDlg, UINT idText);
// Clears a buffer that held a typed password or its stored form, in a way
// the compiler cannot drop as a dead store.
void ClearSecret(void FAR* lpv, UINT cb);
