// SOMBREL password encoding: the stored form of the screen-saver password,
// shared byte for byte with every other screen saver and the Desktop
// settings.  A fixed transformation, no key: each step is an XOR that is
// skipped when its result would not be safe in a profile file.
#include "shell/sombrel.h"

#define MAX_PASSWORD 20
#define PASSWORD_SEED '*'

// Byte values that a step never produces: control characters and the blank,
// the profile's "=", "[" and "]", and 127..144 and 147..159.
static BOOL bExcludedChar(BYTE ch)
{
    return ch <= 32 || ch == '=' || ch == '[' || ch == ']' || (ch >= 127 && ch <= 144) ||
           (ch >= 147 && ch <= 159);
}

// One step: only the low byte of x counts.
void MixPasswordChar(WORD x, LPSTR lpch)
{
    BYTE r = (BYTE)((BYTE)*lpch ^ LOBYTE(x));

    if (!bExcludedChar(r))
        *lpch = (char)r;
}

void ClearSecret(void FAR* lpv, UINT cb)
{
    volatile char* lpch = (volatile char*)lpv;

    while (cb--)
        *lpch++ = 0;
}

// Forward: each character is mixed with the length, then with "*" (first) or
// with its index and the character before it as this pass left it.
static void MixForward(LPSTR lpszWork, INT n)
{
    INT i;
    char ch;

    for (i = 0; i < n; i++) {
        ch = lpszWork[i];
        MixPasswordChar((WORD)n, &ch);
        if (i == 0) {
            MixPasswordChar(PASSWORD_SEED, &ch);
        } else {
            MixPasswordChar((WORD)i, &ch);
            MixPasswordChar((WORD)(BYTE)lpszWork[i - 1], &ch);
        }
        lpszWork[i] = ch;
    }
}

// Backward: the same from the end, with the character after as this pass
// left it.  At index 0 the step with the index changes nothing.
static void MixBackward(LPSTR lpszWork, INT n)
{
    INT i;
    char ch;

    for (i = n - 1; i >= 0; i--) {
        ch = lpszWork[i];
        MixPasswordChar((WORD)n, &ch);
        if (i == n - 1) {
            MixPasswordChar(PASSWORD_SEED, &ch);
        } else {
            MixPasswordChar((WORD)i, &ch);
            MixPasswordChar((WORD)(BYTE)lpszWork[i + 1], &ch);
        }
        lpszWork[i] = ch;
    }
}

// In place; at most 20 characters are encoded.  A one-character text is left
// exactly as given, letter case included, which the stored format demands.
void EncodePassword(LPSTR lpsz)
{
    char szWork[MAX_PASSWORD + 1];
    INT n;

    if (!lstrcpyn(szWork, lpsz, sizeof(szWork)))
        REPORT(IDE_LSTRCPYN, szSombrel);
    n = lstrlen(szWork);
    if (n == 0)
        return;
    AnsiUpper(szWork);
    MixForward(szWork, n);
    if (n > 1) {
        MixBackward(szWork, n);
        if (!lstrcpy(lpsz, szWork)) {
            ClearSecret(szWork, sizeof(szWork));
            REPORT(IDE_LSTRCPY, szSombrel);
        }
    }
    ClearSecret(szWork, sizeof(szWork));
}
