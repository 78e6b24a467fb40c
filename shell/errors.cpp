// SOMBREL failure reports: the one routine every failed platform call goes
// through.  The message id picks the class (caption, icon, beep, whether the
// program ends) and is, as a rule, the id of the text's string resource.
#include "shell/sombrel.h"

// A class of messages: ids idFirst..idLast, the caption string, whether the
// caption is a format for the module and line, the box style and the beep.
struct ERRORCLASS {
    UINT idFirst;
    UINT idLast;
    UINT idCaption;
    BOOL bFormatCaption;
    UINT fuStyle;
    UINT uBeep;
};

// Every id outside these ranges is in the error class.
static const ERRORCLASS aErrorClasses[] = {
    {145, 319, 144, FALSE, MB_ICONINFORMATION | MB_OK, MB_OK},
    {321, 351, 320, FALSE, MB_ICONQUESTION | MB_YESNO, MB_ICONQUESTION},
    {353, 511, 352, TRUE, MB_ICONEXCLAMATION | MB_OK, MB_ICONEXCLAMATION},
    {513, 57343, IDS_CRITICALCAPTION, TRUE, MB_ICONHAND | MB_OK, MB_ICONHAND},
};
static const ERRORCLASS ecError = {0, 0, IDS_ERRORCAPTION, TRUE, MB_ICONHAND | MB_OK, MB_ICONHAND};

// In the error class a text id below this is replaced by the unknown-error text.
#define IDS_FIRSTKNOWN IDS_CRITICALCAPTION
// Error-class texts above this id end the program.
#define IDS_LASTNONFATAL IDS_ERRORCAPTION

// A loaded string holds at most 255 characters.  A formatted one can be
// longer (a long module name or argument), so it gets the room wsprintf may
// use, which is never more than 1024 bytes.
#define CB_LOADED 256
#define CB_FORMATTED 1024

static const ERRORCLASS* FindErrorClass(UINT id)
{
    UINT i;

    for (i = 0; i < sizeof(aErrorClasses) / sizeof(aErrorClasses[0]); i++) {
        if (id >= aErrorClasses[i].idFirst && id <= aErrorClasses[i].idLast)
            return &aErrorClasses[i];
    }
    return &ecError;
}

// A string that the report itself needs is missing: say so plainly and end.
[[noreturn]] static void FailReport(void)
{
    MessageBox(GetActiveWindow(), "LoadString() failed in nShowErrorMsg()!", "Error!", MB_OKCANCEL);
    crt_exit(-1);
}

static void LoadReportString(UINT id, LPSTR lpszBuffer)
{
    if (!LoadString(hInst, id, lpszBuffer, CB_LOADED))
        FailReport();
}

// Timer 1 stops before the box, so no frame runs while it is up.  The id is
// cleared first, so a nested report of a failed KillTimer does not try again.
static void StopFrameTimer(void)
{
    UINT idTimer = idFrameTimer;

    if (!idTimer)
        return;
    idFrameTimer = 0;
    if (!KillTimer(hwndSaver, idTimer))
        REPORT(IDE_KILLTIMER, szSombrel);
}

static BOOL bPresent(LPCSTR lpsz)
{
    return lpsz != NULL && lpsz[0] != '\0';
}

INT nShowErrorMsg(UINT id, LPCSTR lpszArg1, LPCSTR lpszArg2, LPCSTR lpszModule, INT nLine)
{
    char szCaption[CB_FORMATTED];
    char szCaptionFormat[CB_LOADED];
    char szTextFormat[CB_LOADED];
    char szText[CB_FORMATTED];
    const ERRORCLASS* pClass;
    UINT idText = id;
    INT nResult;

    StopFrameTimer();

    pClass = FindErrorClass(id);
    if (pClass->bFormatCaption) {
        LoadReportString(pClass->idCaption, szCaptionFormat);
        wsprintf(szCaption, szCaptionFormat, lpszModule ? lpszModule : "", (int)nLine);
    } else {
        LoadReportString(pClass->idCaption, szCaption);
    }
    if (pClass == &ecError && idText < IDS_FIRSTKNOWN)
        idText = IDS_UNKNOWNERROR;

    if (bPresent(lpszArg1)) {
        LoadReportString(idText, szTextFormat);
        if (bPresent(lpszArg2))
            wsprintf(szText, szTextFormat, lpszArg1, lpszArg2);
        else
            wsprintf(szText, szTextFormat, lpszArg1);
    } else {
        LoadReportString(idText, szText);
    }

    MessageBeep(pClass->uBeep);
    nResult = MessageBox(GetActiveWindow(), szText, szCaption, pClass->fuStyle);
    if (!nResult)
        crt_exit(-1);
    if (idText > IDS_LASTNONFATAL)
        crt_exit(-1);
    return nResult;
}
