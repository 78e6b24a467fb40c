// SOMBREL profile names and password data: the names under which the saver
// keeps its values in Control.Ini, the protection flag and the stored password.
#include "shell/sombrel.h"
#include "scene/vantrel.h"

// Profile names, loaded once at start-up, and the framework's password data.
// szPassword holds the stored (encoded) form, read afresh just before each use.
char szIniFile[81];            // string 80, "Control.Ini": a bare name in the Windows directory
char szPWProtectedKey[256];    // string 92, "PWProtected"
char szSection[256];           // "Screen Saver.Vantrel": prefix, full stop, saver name
BOOL bPWProtected;             // nonzero: the saver asks for the password before it closes
char szPassword[21];           // at most 20 characters
const char szScreenSaverSection[] = "ScreenSaver";  // shared by every screen saver
const char szPasswordKey[] = "Password";

static void LoadProfileString(UINT id, LPSTR lpszBuffer, INT cbBuffer)
{
    if (!LoadString(hInst, id, lpszBuffer, cbBuffer))
        REPORT(IDE_LOADSTRING, szSombrel);
}

void LoadProfileNames(void)
{
    char szPrefix[256];

    LoadProfileString(IDS_INIFILE, szIniFile, sizeof(szIniFile));
    LoadProfileString(IDS_PWPROTECTEDKEY, szPWProtectedKey, sizeof(szPWProtectedKey));
    LoadProfileString(IDS_SECTIONPREFIX, szPrefix, sizeof(szPrefix));
    LoadSaverName(szSaverName);
    wsprintf(szSection, "%s.%s", (LPCSTR)szPrefix, (LPCSTR)szSaverName);
    bPWProtected = (BOOL)GetPrivateProfileInt(szSection, szPWProtectedKey, 0, szIniFile);
}

void SavePWProtected(void)
{
    char szValue[16];

    wsprintf(szValue, "%d", (int)bPWProtected);
    if (!WritePrivateProfileString(szSection, szPWProtectedKey, szValue, szIniFile))
        REPORT(IDE_WRITEPRIVATEPROFILESTRING, szSombrel);
}
