// VANTREL: what is particular to this saver: the settings, the setup dialog,
// the scene's frame, compositing and palette.  Shared by shell/, scene/ and
// setup/.
#pragma once

#include "shell/sombrel.h"

// The settings table, in profile order.
struct SETTING {
    WORD nValue;      // as read: the profile delivers it unsigned, the dialog compares it signed
    char szKey[256];  // the profile key, from a string resource
};
#define NUM_SETTINGS 7
extern SETTING aSettings[NUM_SETTINGS];
// The one table of the settings' facts: each one's key (a string resource),
// its value when the key is absent (on a 486; the setup dialog's reset
// scales it to the processor) and the setup dialog's range.
struct SETTINGINFO {
    UINT idKey;
    WORD nDefault;
    INT nMin;
    INT nMax;
};
extern const SETTINGINFO aSettingInfo[NUM_SETTINGS];
#define nBears (aSettings[0].nValue)
#define nBearStep (aSettings[1].nValue)
#define nBearFrameRate (aSettings[2].nValue)
#define nSnows (aSettings[3].nValue)
#define nSnowStep (aSettings[4].nValue)
#define nSnowFrameRate (aSettings[5].nValue)
#define ISET_SCROLLING 6
#define bScrolling (aSettings[ISET_SCROLLING].nValue)

void LoadSaverName(LPSTR lpszName);
// What the saver window's class takes from the product module: icon 100 and,
// in scene mode, the black stock brush; each reports its own failure.
HICON LoadSaverIcon(void);
HBRUSH GetSaverBrush(void);
void LoadSettings(void);
void SaveSettings(void);
WORD ScaledDefault(WORD nDefault);
// ScaledDefault's rule for a given set of processor flags.
WORD ScaleForFlags(DWORD dwFlags, WORD nDefault);

// The scene's view of settings outside the dialog's ranges: counts above 100
// count as 100, step sizes below 1 as 1, frame rates above 10 as 10.  The
// settings themselves stay as read.
WORD nSceneCount(WORD nValue);
WORD nSceneStep(WORD nValue);
WORD nSceneFrameRate(WORD nValue);

// The setup dialog (setup mode).
void RunSetupDialog(void);
void ShowSettingValue(HWND hwndScroll, HWND hwndValue, INT nValue);
void ScrollSetting(HWND hwndScroll, WPARAM nCode, INT nThumb, WORD FAR* lpnValue, INT nMin, INT nMax,
                   HWND hwndValue);
BOOL CALLBACK CONFIG_OLDDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The scene, owned by the saver window in scene mode.
BOOL CreateScene(HWND hwnd);
void DestroyScene(HWND hwnd);
void AnimateScene(void);
void PaintScene(HWND hwnd);
