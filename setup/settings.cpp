// VANTREL settings store: the seven scene settings in the saver's own section
// of Control.Ini, their defaults, the processor-scaled values of the setup
// dialog's reset, and the scene's view of values outside the dialog's ranges.
#include "shell/sombrel.h"
#include "scene/vantrel.h"

// The settings table, loaded once at start-up; only the setup dialog changes
// it, and only its OK writes it back.
SETTING aSettings[NUM_SETTINGS];

// In profile order: the bears' number, speed and animation, the same for the
// snowflakes, then the mountains' scrolling (a check box, 0 or 1).
const SETTINGINFO aSettingInfo[NUM_SETTINGS] = {
    {IDS_BEARS, 1, 1, 25},
    {IDS_BEARSTEP, 20, 1, 99},
    {IDS_BEARRATE, 8, 0, 10},
    {IDS_SNOWS, 10, 1, 25},
    {IDS_SNOWSTEP, 15, 1, 99},
    {IDS_SNOWRATE, 8, 0, 10},
    {IDS_SCROLLING, 1, 0, 1},
};

// The scene's bounds for values outside the dialog's ranges.
#define SCENE_MAX_COUNT 100
#define SCENE_MIN_STEP 1
#define SCENE_MAX_FRAMERATE 10

void LoadSaverName(LPSTR lpszName)
{
    if (!LoadString(hInst, IDS_SAVERNAME, lpszName, 256))
        REPORT(IDE_LOADSTRING, szVantrel);
}

// Nothing checks or clamps a value here: it stays as the profile gave it.
void LoadSettings(void)
{
    INT i;

    for (i = 0; i < NUM_SETTINGS; i++) {
        if (!LoadString(hInst, aSettingInfo[i].idKey, aSettings[i].szKey, sizeof(aSettings[i].szKey)))
            REPORT(IDE_LOADSTRING, szVantrel);
    }
    for (i = 0; i < NUM_SETTINGS; i++)
        aSettings[i].nValue = (WORD)GetPrivateProfileInt(szSection, aSettings[i].szKey,
                                                         (INT)aSettingInfo[i].nDefault, szIniFile);
}

// All seven keys are written every time, as signed numbers.  A failed write
// does not stop the others, and what was written stays; the flush then puts
// out what the platform held of the burst.  Any failure is reported once, and
// the report ends the program, so the dialog never closes as if saved.
void SaveSettings(void)
{
    char szValue[16];
    BOOL bFailed = FALSE;
    INT i;

    for (i = 0; i < NUM_SETTINGS; i++) {
        wsprintf(szValue, "%d", (int)(INT)aSettings[i].nValue);
        if (!WritePrivateProfileString(szSection, aSettings[i].szKey, szValue, szIniFile))
            bFailed = TRUE;
    }
    if (!WritePrivateProfileString(NULL, NULL, NULL, szIniFile))
        bFailed = TRUE;
    if (bFailed)
        REPORT(IDE_WRITEPRIVATEPROFILESTRING, szVantrel);
}

// The 286 test comes first, so a flag set that claims both is a 286.
WORD ScaleForFlags(DWORD dwFlags, WORD nDefault)
{
    WORD nScaled;

    if (dwFlags & WF_CPU286)
        nScaled = (WORD)(nDefault >> 2);
    else if (dwFlags & WF_CPU386)
        nScaled = (WORD)(nDefault >> 1);
    else
        nScaled = nDefault;
    if ((INT)nScaled <= 1)
        nScaled = 1;
    return nScaled;
}

WORD ScaledDefault(WORD nDefault)
{
    return ScaleForFlags(GetWinFlags(), nDefault);
}

// The scene reads the settings through these.  Counts and frame rates are
// compared unsigned, so a value that reads as negative counts as the bound
// too; a step size is compared signed, so zero and negative steps count as 1.
WORD nSceneCount(WORD nValue)
{
    return nValue > SCENE_MAX_COUNT ? (WORD)SCENE_MAX_COUNT : nValue;
}

WORD nSceneStep(WORD nValue)
{
    return (INT)nValue < SCENE_MIN_STEP ? (WORD)SCENE_MIN_STEP : nValue;
}

WORD nSceneFrameRate(WORD nValue)
{
    return nValue > SCENE_MAX_FRAMERATE ? (WORD)SCENE_MAX_FRAMERATE : nValue;
}
