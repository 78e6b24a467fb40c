// The Win16 face of the platform: the types, constants and calls of USER, GDI
// and KERNEL that Vantrel uses, written from their documented meaning.
//
// Widths follow Windows 3.1: INT, UINT, BOOL, WORD, WPARAM and every handle
// are 16 bits; LONG, DWORD, LPARAM, LRESULT and COLORREF are 32 bits.  C++
// promotes to a 32-bit int, so arithmetic that must wrap at 16 bits converts
// back after each step.  Pointers are native; a "far" pointer is a pointer.
//
// Every entry point checks its handles and arguments first and fails the way
// Windows reports it (0, NULL, FALSE, ERROR); none crashes on a bad handle.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#define FAR
#define NEAR
#define PASCAL
#define WINAPI
#define CALLBACK
#define EXPORT
#define VOID void

// ---------------------------------------------------------------- types ----

typedef int16_t INT;
// A UINT takes part in arithmetic as a signed 32-bit int. With a UINT n of 0, n - 1 is -1 in the
// expression and becomes 65535 only once it is stored back, so a comparison made before the store
// sees a different number from one made after it.
typedef uint16_t UINT;
// Sixteen bits wide, so a flag from a 32-bit style must be compared with 0 before it is stored
// here: WS_VISIBLE is 0x10000000, and a BOOL assigned style & WS_VISIBLE keeps the low word alone,
// which is 0 even for a visible window.
typedef int16_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint16_t ATOM;
typedef int32_t LONG;
typedef uint32_t DWORD;
// Holds a handle, a key or a command but neither a LONG nor a pointer; a wider value loses its
// high bits here without an error. Whatever needs 32 bits travels in the LPARAM.
typedef uint16_t WPARAM;
// Signed and 32 bits wide even where native pointers are 64, so a pointer cannot be cast into it
// and back. Messages that carry one go through PointerParam and LParamToPointer of the window
// manager.
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef uint32_t COLORREF;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef WORD* LPWORD;
typedef DWORD* LPDWORD;
typedef INT* LPINT;

// The handle types below are the same integer type under different names. The compiler therefore
// accepts an HPEN where an HBRUSH is meant, and two overloads cannot differ by handle type alone.
// 0 is the null handle.
typedef uint16_t HANDLE;
typedef HANDLE HWND;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBITMAP;
typedef HANDLE HBRUSH;
typedef HANDLE HPEN;
typedef HANDLE HFONT;
typedef HANDLE HPALETTE;
typedef HANDLE HRGN;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HMENU;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HTASK;
typedef HANDLE HGLOBAL;
typedef HANDLE HRSRC;
typedef HANDLE HLOCAL;

#define TRUE 1
#define FALSE 0
#ifndef NULL
#define NULL 0
#endif

// A native function pointer, which may be wider than the LONG that GetWindowLong returns for
// GWL_WNDPROC. The window manager's ProcToLong and LongToProc convert between the two forms.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// The result says whether the message was handled and has only 16 bits. A dialog procedure that
// must hand a full LRESULT to the sender leaves it in the DWL_MSGRESULT window long.
typedef BOOL(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT, DWORD);
// A placeholder type without parameters. Cast the pointer back to the procedure's real type before
// calling through it, since a call through a mismatched function type is undefined in C++.
typedef LRESULT(CALLBACK* FARPROC)();

// ------------------------------------------------------------- helpers ----

#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))
// The low half passes through WORD so that a negative number does not spread its sign over the
// high half: MAKELONG(-5, 10) is 0x000AFFFB. The high half is widened to DWORD before the shift,
// which keeps the shift unsigned.
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)MAKELONG(lo, hi))
// LOWORD and HIWORD give unsigned words. Coordinates packed in an lParam can be negative, left of
// or above the origin, so convert them back to INT: the low word of 0x000AFFFB is 65531, and as an
// INT it is -5.
#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w) & 0xFF))
// Bits above the sixteenth are dropped first, so a 32-bit argument is read by its low word:
// HIBYTE(0x12345678) is 0x56 and LOBYTE of the same value is 0x78.
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))

// Red is the lowest byte, so RGB(255, 128, 0) is 0x000080FF. Each component is cut to 8 bits and
// not clamped: 256 turns into 0, so a computed brightness must be limited before it gets here.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
// A 1 in the top byte marks the value as an index into the DC's palette instead of a colour:
// PALETTEINDEX(5) is 0x01000005. The WORD cast keeps a negative or large index from overwriting
// that marker.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000UL | (DWORD)(WORD)(i)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

// The result is a number in the shape of a pointer and points at nothing. Code that takes a
// resource name must test it with IS_INTRESOURCE before reading it as a string.
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)((WORD)(i)))
// A null pointer passes this test too, as 0 is within the range. A caller for which null has a
// meaning of its own must check for it first.
#define IS_INTRESOURCE(p) (((uintptr_t)(p)) <= 0xFFFF)

// ------------------------------------------------------------ structures ----

struct POINT {
    // Coordinates span -32768 to 32767. Sums are worked out in 32 bits and narrowed when stored,
    // so a range check belongs on the sum and not on the stored field.
    INT x;
    INT y;
};
typedef POINT* LPPOINT;

struct RECT {
    // The right and bottom edges lie just outside the rectangle: left 10 and right 30 cover the
    // columns 10 to 29, and the width is right - left = 20. Edges of -20000 and 20000 give a width
    // of 40000, which does not fit an INT.
    INT left;
    INT top;
    INT right;
    INT bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Milliseconds on a 32-bit clock that wraps around. Compare two stamps by their unsigned
    // difference, not by which one is larger.
    DWORD time;
    // In screen coordinates, whereas the lParam of a client-area mouse message holds client
    // coordinates. The two differ by the origin of the window's client area.
    POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    INT cbClsExtra;
    INT cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // A brush handle or a COLOR_ index plus 1. The 1 is needed because COLOR_SCROLLBAR is 0 and
    // would look like no brush at all; COLOR_WINDOW, for instance, is passed as 6.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height comes before width and y before x, the reverse of CreateWindowEx's arguments. An
    // initializer written in argument order would compile and swap them, since these fields share
    // one type.
    INT cy;
    INT cx;
    INT y;
    INT x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// BeginPaint fills this in and EndPaint needs the same contents back, so keep it unchanged between
// the two calls.
struct PAINTSTRUCT {
    HDC hdc;
    // Nonzero when the background has not been erased and the painting code must do it, as happens
    // for a class without a background brush.
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

struct BITMAP {
    INT bmType;
    INT bmWidth;
    INT bmHeight;
    // Rows of a device bitmap are padded to whole 16-bit words: 5 pixels at 8 bits each take 6
    // bytes. A DIB pads its rows to 4 bytes, so the same row takes 8 there, and the two layouts
    // cannot share one stride.
    INT bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    void* bmBits;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // A positive height means the rows are stored bottom-up, so the first row in memory is the
    // lowest one on the screen. Row y from the top of a DIB of height h is row h - 1 - y in
    // memory.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // 0 stands for the full table of the bit depth, so 8 bits per pixel means 256 entries. Work
    // out the real count before stepping over the colour table to the pixels.
    DWORD biClrUsed;
    DWORD biClrImportant;
};
// DIB headers are laid over raw bytes, so padding would shift the fields behind it. Nine 4-byte
// fields and two 2-byte ones make 36 + 4 = 40.
static_assert(sizeof(BITMAPINFOHEADER) == 40, "packed DIB header is 40 bytes");

// Blue comes first here, while PALETTEENTRY and COLORREF begin with red. Copying bytes from one to
// the other swaps red and blue, so convert field by field.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Declared with one element but standing for as many as the bitmap has colours, so sizeof is
    // too small for a real table. A DIB of 256 colours needs 40 + 256 * 4 = 1064 bytes before its
    // pixels.
    RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    // The first of palNumEntries entries that follow each other in memory. Allocate for the real
    // count: 256 entries take 4 + 256 * 4 = 1028 bytes, while sizeof(LOGPALETTE) covers just one
    // entry.
    PALETTEENTRY palPalEntry[1];
};

struct TEXTMETRIC {
    // The cell height, ascent plus descent, with the internal leading already inside it. The
    // external leading is not, so lines of text are spaced tmHeight + tmExternalLeading apart.
    INT tmHeight;
    INT tmAscent;
    INT tmDescent;
    INT tmInternalLeading;
    INT tmExternalLeading;
    INT tmAveCharWidth;
    INT tmMaxCharWidth;
    INT tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    // The lowest bit is set for a variable-pitch font, the opposite of what FIXED_PITCH with its
    // value 1 suggests. Do not compare this field with the pitch constants used to create a font.
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    INT tmOverhang;
    INT tmDigitizedAspectX;
    INT tmDigitizedAspectY;
};

#define LF_FACESIZE 32
struct LOGFONT {
    // The sign chooses the measure: a positive height asks for the cell with its internal leading,
    // a negative one for the characters without it. So -12 gives larger glyphs than 12 in a font
    // that has internal leading.
    INT lfHeight;
    INT lfWidth;
    INT lfEscapement;
    INT lfOrientation;
    INT lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The terminating NUL counts, so a face name has at most 31 characters. Copy it with a bound
    // such as lstrcpyn with LF_FACESIZE.
    char lfFaceName[LF_FACESIZE];
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // For a BS_PATTERN brush this carries the bitmap's handle. INT and HBITMAP are both 16 bits,
    // so the value survives, but a handle above 32767 looks negative until it is cast back.
    INT lbHatch;
};

// ================================================================ KERNEL ====

// Global memory.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
HGLOBAL WINAPI GlobalAlloc(UINT fuAlloc, DWORD cbAlloc);
// A moveable block is known by its handle, and its address holds only between this call and the
// matching GlobalUnlock. Keep the handle, not the pointer, across the unlock.
void FAR* WINAPI GlobalLock(HGLOBAL hglb);
// A 0 result means the lock count has reached zero, which is the normal end of a lock and not a
// failure.
BOOL WINAPI GlobalUnlock(HGLOBAL hglb);
HGLOBAL WINAPI GlobalFree(HGLOBAL hglb);  // 0 on success, the handle on failure
DWORD WINAPI GlobalSize(HGLOBAL hglb);
DWORD WINAPI GetFreeSpace(UINT fuFlags);

// Resources.
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
HRSRC WINAPI FindResource(HINSTANCE hInst, LPCSTR lpszName, LPCSTR lpszType);
HGLOBAL WINAPI LoadResource(HINSTANCE hInst, HRSRC hrsrc);
void FAR* WINAPI LockResource(HGLOBAL hglb);
BOOL WINAPI UnlockResource(HGLOBAL hglb);
BOOL WINAPI FreeResource(HGLOBAL hglb);  // 0 on success
DWORD WINAPI SizeofResource(HINSTANCE hInst, HRSRC hrsrc);
INT WINAPI LoadString(HINSTANCE hInst, UINT idResource, LPSTR lpszBuffer, INT cbBuffer);

// Profiles.  A bare file name lives in the Windows directory.
UINT WINAPI GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, INT nDefault, LPCSTR lpszFile);
INT WINAPI GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault,
                                   LPSTR lpszReturnBuffer, INT cbReturnBuffer, LPCSTR lpszFile);
BOOL WINAPI WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString,
                                      LPCSTR lpszFile);

// System facts.
#define WF_PMODE 0x0001
#define WF_CPU286 0x0002
#define WF_CPU386 0x0004
#define WF_CPU486 0x0008
#define WF_STANDARD 0x0010
#define WF_ENHANCED 0x0020
#define WF_80x87 0x0400
DWORD WINAPI GetWinFlags(void);
// For version 3.10 the low word is 0x0A03. The minor number sits in the more significant byte, so
// swap the bytes before comparing versions; compared as it stands, 3.10 would rank above 4.0,
// which is 0x0004.
DWORD WINAPI GetVersion(void);  // low byte major, second byte minor
// The count wraps after about 49.7 days. Unsigned subtraction still gives the right interval: from
// 0xFFFFFFF0 to 0x00000010 is 0x20, or 32 ms, while a plain greater-than test would say that no
// time had passed.
DWORD WINAPI GetTickCount(void);
UINT WINAPI GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath);

// Procedure instances.
FARPROC WINAPI MakeProcInstance(FARPROC lpProc, HINSTANCE hInst);
void WINAPI FreeProcInstance(FARPROC lpProc);

// Strings, by code page 1252.
LPSTR WINAPI lstrcpy(LPSTR lpszString1, LPCSTR lpszString2);
// With cChars 5, "window" is copied as "wind" and a NUL, so passing the buffer's size is correct
// as it is, without subtracting 1.
LPSTR WINAPI lstrcpyn(LPSTR lpszString1, LPCSTR lpszString2, INT cChars);  // cChars counts the NUL
LPSTR WINAPI lstrcat(LPSTR lpszString1, LPCSTR lpszString2);
INT WINAPI lstrlen(LPCSTR lpszString);
INT WINAPI lstrcmp(LPCSTR lpszString1, LPCSTR lpszString2);
INT WINAPI lstrcmpi(LPCSTR lpszString1, LPCSTR lpszString2);
LPSTR WINAPI AnsiUpper(LPSTR lpszString);
LPSTR WINAPI AnsiLower(LPSTR lpszString);
// %d %u %s %x %X %c %ld %lu %lx with flags, widths and precision; never writes
// more than 1024 bytes (the NUL included).  Returns the characters written.
INT WINAPI wsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, ...);
INT WINAPI wvsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, va_list args);

// The C run time's stand-ins.  The generator is the classic one of the
// Microsoft C run time (state = state * 214013 + 2531011; result bits 16..30).
#define CRT_RAND_MAX 0x7FFF
// With a state of 1 the next state is 214013 + 2531011 = 2745024, and shifting it right by 16
// gives 41. Results lie in 0 to CRT_RAND_MAX; each call advances the state, so an added or dropped
// call changes the numbers that follow.
INT crt_rand(void);
// The seed has 16 bits, so there are 65536 starting points at most. A time passed as the seed
// contributes its low word alone.
void crt_srand(UINT seed);
LONG crt_time(LONG* pt);  // seconds since 1970, from the host's clock
// The run time's exit: ends the task at once with this status (-1 reaches
// Linux as 255).  No further message of the program is handled.
[[noreturn]] void crt_exit(INT nStatus);

// ================================================================== USER ====

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// The top bit of the style. Read through GetWindowLong, which returns a signed LONG, a popup's
// style is negative, so test the bit with & and do not compare styles by size.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER and WS_DLGFRAME together. A window has a caption only if (style &
// WS_CAPTION) == WS_CAPTION; a plain nonzero test also matches one with a border alone.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// These two bits are for controls in a dialog. On a top-level window the same values stand for the
// minimize and maximize boxes, so look at WS_CHILD before reading them.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
// The low word of a style belongs to the window's class, and values repeat between classes: 0x80
// is DS_MODALFRAME for a dialog, SS_NOPREFIX for a static and ES_AUTOHSCROLL for an edit. Know the
// class before testing such a bit.
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without this style the second press of a double click arrives as another WM_LBUTTONDOWN, so a
// class that handles WM_LBUTTONDBLCLK must be registered with it.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

// Control styles.
#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_NOPREFIX 0x80L
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define BS_PUSHBUTTON 0x00L
// The button kinds from 0 to 9 are numbers, not flags: BS_AUTOCHECKBOX is 3, which contains the
// bits of both 1 and 2. Mask out the low four bits and compare for equality; BS_LEFTTEXT is a real
// flag added on top.
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_LEFTTEXT 0x20L
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// The non-client mouse messages run in the same order as the client ones, 0x160 lower:
// WM_NCLBUTTONDOWN 0x00A1 + 0x160 is WM_LBUTTONDOWN 0x0201. Their wParam is a hit-test code
// instead of the MK_ state, and their lParam is in screen coordinates.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_KEYFIRST 0x0100
// Shares its value with WM_KEYFIRST, the lower bound of a message filter. A switch cannot have a
// case for both names; WM_MOUSEMOVE and WM_MOUSEFIRST form the same kind of pair.
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLOR 0x0019
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSELAST 0x0209
// From here on the numbers belong to the window class, so one value means different things to an
// edit, a button and a dialog. Send such a message only to a window whose class is known.
#define WM_USER 0x0400

// WM_ACTIVATE.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_ENTERIDLE.
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2

// WM_SYSCOMMAND.
#define SC_SIZE 0xF000
// Windows keeps the low four bits of WM_SYSCOMMAND's wParam for itself, so mask with 0xFFF0 before
// comparing. A move begun on the caption can arrive as 0xF012, which masks to SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130

// Mouse key state in wParam.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// WM_NCHITTEST results.
#define HTERROR (-2)
// Negative, so compare it as a signed LRESULT. Once squeezed into a 16-bit WPARAM it reads 65535
// and no longer equals -1.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5
// The eight sizing codes are consecutive, so a range test finds them. With 9 subtracted, left adds
// 1, right 2, top 3 and bottom 6: HTBOTTOMRIGHT is 17 - 9 = 8 = 6 + 2, which lets one code be
// split into its two edges.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18

// WM_GETDLGCODE results.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// WM_CTLCOLOR types.
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// Button, edit and dialog messages and notifications.
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define EM_GETSEL (WM_USER + 0)
// The range is packed into lParam, start in the low word and end in the high word. MAKELONG(0,
// -1), which is 0xFFFF0000, selects the whole text.
#define EM_SETSEL (WM_USER + 1)
#define EM_REPLACESEL (WM_USER + 18)
#define EM_LIMITTEXT (WM_USER + 21)
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Stands in the high word of the DM_GETDEFID answer, with the id in the low word. It separates a
// dialog that has a default button from one whose answer is plain 0.
#define DC_HASDEFID 0x534B

// Window words.
#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
// Offsets of 0 and above address the window's extra bytes, while the negative ones above name
// built-in fields. The three dialog longs sit 4 bytes apart, and a dialog class with data of its
// own puts it from DLGWINDOWEXTRA on.
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
#define DLGWINDOWEXTRA 30

// Dialog command ids.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Scroll bars.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINELEFT 0
#define SB_LINEUP 0
#define SB_LINERIGHT 1
#define SB_LINEDOWN 1
#define SB_PAGELEFT 2
#define SB_PAGEUP 2
#define SB_PAGERIGHT 3
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_LEFT 6
#define SB_TOP 6
#define SB_RIGHT 7
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

// Message boxes.
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
// The button sets are numbers under this mask and the icons numbers under MB_ICONMASK.
// MB_ICONEXCLAMATION 0x30 contains the bits of both the hand and the question mark, so mask and
// compare instead of testing single bits.
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
// Masked and shifted right by 8, the style gives the default button's index from 0: MB_DEFBUTTON3
// is 0x0200 and yields 2. The index can exceed the buttons of a smaller set and needs a check
// before use.
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000

// PeekMessage.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// ShowWindow.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8

// SetWindowPos.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
// As an INT this is -32768. The cast matters: without it the constant is 32768 and never equals a
// 16-bit INT argument.
#define CW_USEDEFAULT ((INT)0x8000)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// The cast makes this 65535 and HWND_NOTOPMOST 65534. Like HWND_TOP and HWND_BOTTOM, they are
// places in the z-order and not windows, so test for them before looking the handle up.
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

// System metrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CXHSCROLL 21
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33

// GetFreeSystemResources.
#define GFSR_SYSTEMRESOURCES 0
#define GFSR_GDIRESOURCES 1
#define GFSR_USERRESOURCES 2

// Virtual keys.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key. While it is held, keys arrive as WM_SYSKEYDOWN and WM_SYSCHAR instead of the plain
// messages.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
// The keypad digits are consecutive, so vk - VK_NUMPAD0 is the digit. The function keys are too:
// VK_F1 + 9 is 0x79, which is VK_F10.
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_F12 0x7B
// The punctuation keys (their US characters, plain and shifted).
#define VK_OEM_1 0xBA       // ; :
#define VK_OEM_PLUS 0xBB    // = +
#define VK_OEM_COMMA 0xBC   // , <
#define VK_OEM_MINUS 0xBD   // - _
#define VK_OEM_PERIOD 0xBE  // . >
#define VK_OEM_2 0xBF       // / ?
#define VK_OEM_3 0xC0       // ` ~
#define VK_OEM_4 0xDB       // [ {
#define VK_OEM_5 0xDC       // \ |
#define VK_OEM_6 0xDD       // ] }
#define VK_OEM_7 0xDE       // ' "

// Help.
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003

// Cursors and icons.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
// Cursor and icon ids overlap: 32514 is both IDC_WAIT and IDI_QUESTION. Only the choice of
// LoadCursor or LoadIcon tells them apart.
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

// System colours.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20

// DrawText.
#define DT_TOP 0x0000
// Left and top are the absence of the other alignment bits, so a test with & cannot find them;
// check that DT_CENTER and DT_RIGHT are both clear.
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
// Measures instead of drawing and writes the size back into the rectangle, so pass a copy if the
// original bounds are still needed.
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800

// Menus: AppendMenu's and EnableMenuItem's flags.
#define MF_STRING 0x0000
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_BYCOMMAND 0x0000
// With this flag AppendMenu's idNewItem is the submenu's handle rather than a command; both are 16
// bits wide, so nothing is lost.
#define MF_POPUP 0x0010
#define MF_SEPARATOR 0x0800
#define MF_BYPOSITION 0x0400

// Classes and windows.
ATOM WINAPI RegisterClass(const WNDCLASS FAR* lpwc);
BOOL WINAPI UnregisterClass(LPCSTR lpszClassName, HINSTANCE hInst);
// For a WS_CHILD window hmenu carries the control's id instead of a menu, and the same 16 bits
// serve both uses.
HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                           INT x, INT y, INT nWidth, INT nHeight, HWND hwndParent, HMENU hmenu,
                           HINSTANCE hinst, void FAR* lpvCreateParams);
HWND WINAPI CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, INT x, INT y,
                         INT nWidth, INT nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                         void FAR* lpvCreateParams);
BOOL WINAPI DestroyWindow(HWND hwnd);
// Menus.
HMENU WINAPI CreateMenu(void);
HMENU WINAPI CreatePopupMenu(void);
BOOL WINAPI DestroyMenu(HMENU hmenu);
BOOL WINAPI AppendMenu(HMENU hmenu, UINT fuFlags, UINT idNewItem, LPCSTR lpszNewItem);
BOOL WINAPI EnableMenuItem(HMENU hmenu, UINT idItem, UINT fuFlags);
BOOL WINAPI SetMenu(HWND hwnd, HMENU hmenu);
HMENU WINAPI GetMenu(HWND hwnd);
HMENU WINAPI GetSubMenu(HMENU hmenu, INT nPos);
INT WINAPI GetMenuItemCount(HMENU hmenu);
void WINAPI DrawMenuBar(HWND hwnd);
BOOL WINAPI ShowWindow(HWND hwnd, INT nCmdShow);
void WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI IsWindowVisible(HWND hwnd);
BOOL WINAPI IsWindowEnabled(HWND hwnd);
BOOL WINAPI IsChild(HWND hwndParent, HWND hwnd);
BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable);
HWND WINAPI GetParent(HWND hwnd);
HWND WINAPI GetDesktopWindow(void);
HWND WINAPI WindowFromPoint(POINT pt);
BOOL WINAPI SetWindowPos(HWND hwnd, HWND hwndInsertAfter, INT x, INT y, INT cx, INT cy, UINT fuFlags);
void WINAPI MoveWindow(HWND hwnd, INT x, INT y, INT cx, INT cy, BOOL fRepaint);
void WINAPI GetClientRect(HWND hwnd, RECT FAR* lprc);
void WINAPI GetWindowRect(HWND hwnd, RECT FAR* lprc);
void WINAPI ClientToScreen(HWND hwnd, POINT FAR* lppt);
void WINAPI ScreenToClient(HWND hwnd, POINT FAR* lppt);
LONG WINAPI GetWindowLong(HWND hwnd, INT nOffset);
LONG WINAPI SetWindowLong(HWND hwnd, INT nOffset, LONG nVal);
WORD WINAPI GetWindowWord(HWND hwnd, INT nOffset);
WORD WINAPI SetWindowWord(HWND hwnd, INT nOffset, WORD nVal);
INT WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, INT cbMax);
INT WINAPI GetWindowTextLength(HWND hwnd);
void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz);
INT WINAPI GetClassName(HWND hwnd, LPSTR lpszClassName, INT cchClassName);
LRESULT WINAPI DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Use this to call a procedure obtained from GetWindowLong, as that value need not be a callable
// native pointer.
LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Messages.
BOOL WINAPI GetMessage(MSG FAR* lpmsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax);
BOOL WINAPI PeekMessage(MSG FAR* lpmsg, HWND hwnd, UINT uFilterFirst, UINT uFilterLast, UINT fuRemove);
BOOL WINAPI TranslateMessage(const MSG FAR* lpmsg);
LONG WINAPI DispatchMessage(const MSG FAR* lpmsg);
// The message is handled after this returns, so its lParam must not stand for something that dies
// with the caller. A PointerParam slot is valid only while its object lives, which suits
// SendMessage.
BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(INT nExitCode);
DWORD WINAPI GetMessagePos(void);
LONG WINAPI GetMessageTime(void);

// Timers.
UINT WINAPI SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc);  // 0 on failure
BOOL WINAPI KillTimer(HWND hwnd, UINT idTimer);

// Painting.
void WINAPI InvalidateRect(HWND hwnd, const RECT FAR* lprc, BOOL fErase);
void WINAPI ValidateRect(HWND hwnd, const RECT FAR* lprc);
// Takes the window's update region. A WM_PAINT handler that never gets here leaves the region
// pending, and the message comes again without end.
HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT FAR* lpps);
void WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT FAR* lpps);
HDC WINAPI GetDC(HWND hwnd);
INT WINAPI ReleaseDC(HWND hwnd, HDC hdc);
INT WINAPI FillRect(HDC hdc, const RECT FAR* lprc, HBRUSH hbr);
INT WINAPI FrameRect(HDC hdc, const RECT FAR* lprc, HBRUSH hbr);
void WINAPI InvertRect(HDC hdc, const RECT FAR* lprc);
// Drawn by inverting, so a second call with the same rectangle removes it. Each drawing needs
// exactly one matching erasure, or the states get out of step.
void WINAPI DrawFocusRect(HDC hdc, const RECT FAR* lprc);
INT WINAPI DrawText(HDC hdc, LPCSTR lpsz, INT cb, RECT FAR* lprc, UINT fuFormat);
BOOL WINAPI DrawIcon(HDC hdc, INT x, INT y, HICON hicon);
DWORD WINAPI GetSysColor(INT nDspElement);

// Activation, focus, capture, input state.
HWND WINAPI GetActiveWindow(void);
HWND WINAPI SetActiveWindow(HWND hwnd);
HWND WINAPI GetFocus(void);
HWND WINAPI SetFocus(HWND hwnd);
HWND WINAPI GetCapture(void);
HWND WINAPI SetCapture(HWND hwnd);
void WINAPI ReleaseCapture(void);
void WINAPI GetCursorPos(POINT FAR* lppt);
void WINAPI SetCursorPos(INT x, INT y);
HCURSOR WINAPI SetCursor(HCURSOR hcur);
HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR pszCursor);
INT WINAPI GetAsyncKeyState(INT vkey);  // high bit set while the key is down
// Reflects the keyboard as of the last input message taken, so it agrees with the message being
// handled, while GetAsyncKeyState asks about this moment. The high bit makes the INT negative, so
// test for less than 0.
INT WINAPI GetKeyState(INT vkey);
INT WINAPI GetSystemMetrics(INT nIndex);
UINT WINAPI GetFreeSystemResources(UINT fuSysResource);
void WINAPI CreateCaret(HWND hwnd, HBITMAP hbm, INT cx, INT cy);
void WINAPI DestroyCaret(void);
void WINAPI ShowCaret(HWND hwnd);
void WINAPI HideCaret(HWND hwnd);
void WINAPI SetCaretPos(INT x, INT y);

// Icons, bitmaps, beeps.
HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR pszIcon);
BOOL WINAPI DestroyIcon(HICON hicon);
HBITMAP WINAPI LoadBitmap(HINSTANCE hinst, LPCSTR lpszBitmap);
void WINAPI MessageBeep(UINT uAlert);

// Dialogs.
INT WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc);  // -1 on failure
// The dialog is marked as ended and its modal loop destroys it afterwards, so the procedure still
// runs to its end. A result of -1 cannot be told from DialogBox's failure value.
void WINAPI EndDialog(HWND hwndDlg, INT nResult);
LRESULT WINAPI DefDlgProc(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
HWND WINAPI GetDlgItem(HWND hwndDlg, INT idControl);
INT WINAPI GetDlgCtrlID(HWND hwnd);
LRESULT WINAPI SendDlgItemMessage(HWND hwndDlg, INT idDlgItem, UINT uMsg, WPARAM wParam, LPARAM lParam);
void WINAPI SetDlgItemText(HWND hwndDlg, INT idControl, LPCSTR lpsz);
INT WINAPI GetDlgItemText(HWND hwndDlg, INT idControl, LPSTR lpsz, INT cbMax);
void WINAPI CheckDlgButton(HWND hwndDlg, INT idButton, UINT uCheck);
UINT WINAPI IsDlgButtonChecked(HWND hwndDlg, INT idButton);
HWND WINAPI GetNextDlgTabItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious);
HWND WINAPI GetNextDlgGroupItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious);
BOOL WINAPI IsDialogMessage(HWND hwndDlg, MSG FAR* lpmsg);
// Scales by the dialog's base units, horizontally in quarters and vertically in eighths. With a
// base of 8 by 16, a rectangle of 10 by 10 units becomes 10 * 8 / 4 = 20 by 10 * 16 / 8 = 20
// pixels.
void WINAPI MapDialogRect(HWND hwndDlg, RECT FAR* lprc);
HWND WINAPI GetSysModalWindow(void);
HWND WINAPI SetSysModalWindow(HWND hwnd);
INT WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle);  // 0 on failure

// Scroll bars.
INT WINAPI SetScrollPos(HWND hwnd, INT fnBar, INT nPos, BOOL fRepaint);
INT WINAPI GetScrollPos(HWND hwnd, INT fnBar);
void WINAPI SetScrollRange(HWND hwnd, INT fnBar, INT nMin, INT nMax, BOOL fRedraw);
void WINAPI GetScrollRange(HWND hwnd, INT fnBar, LPINT lpnMinPos, LPINT lpnMaxPos);

// Help.
BOOL WINAPI WinHelp(HWND hwnd, LPCSTR lpszHelpFile, UINT fuCommand, DWORD dwData);  // 0 on failure

// Rectangles.
void WINAPI SetRect(RECT FAR* lprc, INT nLeft, INT nTop, INT nRight, INT nBottom);
void WINAPI SetRectEmpty(RECT FAR* lprc);
void WINAPI CopyRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc);
BOOL WINAPI IsRectEmpty(const RECT FAR* lprc);
BOOL WINAPI EqualRect(const RECT FAR* lprc1, const RECT FAR* lprc2);
// Rectangles that merely touch do not intersect: columns 0 to 10 and 10 to 20 share none, because
// the right edge is outside. The result is then 0 and the destination is empty.
BOOL WINAPI IntersectRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc1, const RECT FAR* lprcSrc2);
BOOL WINAPI UnionRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc1, const RECT FAR* lprcSrc2);
// Subtracts only where the rest is still one rectangle. Taking the right half off 0,0,100,100
// leaves 0,0,50,100; taking out the middle leaves the first rectangle as it was.
BOOL WINAPI SubtractRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc1, const RECT FAR* lprcSrc2);
void WINAPI OffsetRect(RECT FAR* lprc, INT x, INT y);
void WINAPI InflateRect(RECT FAR* lprc, INT xAmt, INT yAmt);
BOOL WINAPI PtInRect(const RECT FAR* lprc, POINT pt);  // right and bottom edges are outside

// =================================================================== GDI ====

// Raster operations.
#define SRCCOPY 0x00CC0020L
// Bits 16 to 23 are the truth table of the operation, with the pattern as 0xF0, the source as 0xCC
// and the destination as 0xAA. SRCPAINT is 0xCC | 0xAA = 0xEE, and PATINVERT is 0xF0 ^ 0xAA =
// 0x5A.
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define SRCERASE 0x00440328L
#define NOTSRCCOPY 0x00330008L
#define NOTSRCERASE 0x001100A6L
#define MERGECOPY 0x00C000CAL
#define MERGEPAINT 0x00BB0226L
#define PATCOPY 0x00F00021L
#define PATPAINT 0x00FB0A09L
#define PATINVERT 0x005A0049L
#define DSTINVERT 0x00550009L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

// Brush styles.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
// The brush styles share the BS_ prefix and their values with the button styles: 3 is
// BS_AUTOCHECKBOX in a window style and a pattern brush in a LOGBRUSH.
#define BS_PATTERN 3

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3

// CreateDIBitmap.
#define CBM_INIT 0x04L
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit indices into the DC's palette in place of RGBQUADs, so it
// takes 2 bytes an entry and the offset to the pixels changes with it.
#define DIB_PAL_COLORS 1
#define BI_RGB 0L

// Device capabilities.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
#define DT_RASDISPLAY 1

// Palettes.
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define SYSPAL_ERROR 0
#define SYSPAL_STATIC 1
#define SYSPAL_NOSTATIC 2

// Regions.
#define ERROR 0
// An empty region is a success, which is why its code is not 0. Code that skips drawing when
// nothing is left must compare with NULLREGION; a test for 0 finds only the failure.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Fonts.
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

// Device contexts.
HDC WINAPI CreateCompatibleDC(HDC hdc);
// For DCs made by CreateCompatibleDC; one from GetDC goes back through ReleaseDC. Select the
// original objects back in first, so that the program's bitmap is free to be deleted.
BOOL WINAPI DeleteDC(HDC hdc);
INT WINAPI SaveDC(HDC hdc);
BOOL WINAPI RestoreDC(HDC hdc, INT nSavedDC);
INT WINAPI GetDeviceCaps(HDC hdc, INT iCapability);

// Objects.
HGDIOBJ WINAPI GetStockObject(INT fnObject);
// Keep the returned object and select it again before deleting the new one, as an object must not
// be deleted while a DC still uses it.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj);  // previous object, 0 on failure
BOOL WINAPI DeleteObject(HGDIOBJ hgdiobj);
INT WINAPI GetObject(HGDIOBJ hgdiobj, INT cbBuffer, void FAR* lpvObject);
BOOL WINAPI UnrealizeObject(HGDIOBJ hgdiobj);

// Bitmaps.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, INT nWidth, INT nHeight);
HBITMAP WINAPI CreateBitmap(INT nWidth, INT nHeight, UINT cbPlanes, UINT cbBits, const void FAR* lpvBits);
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER FAR* lpbmih, DWORD dwInit,
                              const void FAR* lpvBits, const BITMAPINFO FAR* lpbmi, UINT fnColorUse);

// Brushes and pens.
HBRUSH WINAPI CreateSolidBrush(COLORREF clrref);
HBRUSH WINAPI CreatePatternBrush(HBITMAP hbmp);
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH FAR* lplb);
HPEN WINAPI CreatePen(INT fnPenStyle, INT nWidth, COLORREF clrref);

// Blits and pixels.
BOOL WINAPI BitBlt(HDC hdcDest, INT nXDest, INT nYDest, INT nWidth, INT nHeight, HDC hdcSrc, INT nXSrc,
                   INT nYSrc, DWORD dwRop);
BOOL WINAPI PatBlt(HDC hdc, INT nLeftRect, INT nTopRect, INT nwidth, INT nheight, DWORD fdwRop);
BOOL WINAPI StretchBlt(HDC hdcDest, INT nXOriginDest, INT nYOriginDest, INT nWidthDest, INT nHeightDest,
                       HDC hdcSrc, INT nXOriginSrc, INT nYOriginSrc, INT nWidthSrc, INT nHeightSrc,
                       DWORD dwRop);
INT WINAPI SetStretchBltMode(HDC hdc, INT fnStretchMode);
INT WINAPI GetStretchBltMode(HDC hdc);
COLORREF WINAPI SetPixel(HDC hdc, INT nXPos, INT nYPos, COLORREF clrref);  // -1 outside
COLORREF WINAPI GetPixel(HDC hdc, INT nXPos, INT nYPos);
COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF clrref);

// Lines and shapes, drawn with the selected pen and brush.
DWORD WINAPI MoveTo(HDC hdc, INT nXPos, INT nYPos);
// The end point itself is not drawn: from 0,0 to 10,0 the line covers the columns 0 to 9. Joined
// segments therefore do not draw their corners twice, and a lone line needs one step more to
// include its end.
BOOL WINAPI LineTo(HDC hdc, INT nXEnd, INT nYEnd);
BOOL WINAPI Rectangle(HDC hdc, INT nLeftRect, INT nTopRect, INT nRightRect, INT nBottomRect);

// Palettes.
HPALETTE WINAPI CreatePalette(const LOGPALETTE FAR* lplgpl);
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL fPalBack);
// Maps the palette selected in the DC onto the system palette, so SelectPalette comes first;
// selecting alone does not change the hardware colours.
UINT WINAPI RealizePalette(HDC hdc);
UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY FAR* lppe);
UINT WINAPI SetSystemPaletteUse(HDC hdc, UINT fuStatic);  // previous use, SYSPAL_ERROR on failure
UINT WINAPI GetSystemPaletteUse(HDC hdc);
UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, PALETTEENTRY FAR* lppe);

// Regions and clipping.
HRGN WINAPI CreateRectRgn(INT nLeftRect, INT nTopRect, INT nRightRect, INT nBottomRect);
HRGN WINAPI CreateRectRgnIndirect(const RECT FAR* lprc);
void WINAPI SetRectRgn(HRGN hrgn, INT nLeftRect, INT nTopRect, INT nRightRect, INT nBottomRect);
// The destination must already be a valid region, since this replaces its contents and creates no
// handle. It may be one of the sources; RGN_COPY ignores the second.
INT WINAPI CombineRgn(HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, INT fnCombineMode);
INT WINAPI OffsetRgn(HRGN hrgn, INT nXOffset, INT nYOffset);
INT WINAPI GetRgnBox(HRGN hrgn, RECT FAR* lprc);
BOOL WINAPI PtInRegion(HRGN hrgn, INT nXPos, INT nYPos);
BOOL WINAPI EqualRgn(HRGN hrgnSrc1, HRGN hrgnSrc2);
// GDI clips by a copy, so the caller still owns hrgn and may change or delete it right after. A
// region of 0 removes the clipping.
INT WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
INT WINAPI IntersectClipRect(HDC hdc, INT nLeftRect, INT nTopRect, INT nRightRect, INT nBottomRect);
INT WINAPI GetClipBox(HDC hdc, RECT FAR* lprc);

// Text.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF clrref);
COLORREF WINAPI GetTextColor(HDC hdc);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF clrref);
COLORREF WINAPI GetBkColor(HDC hdc);
INT WINAPI SetBkMode(HDC hdc, INT fnBkMode);
INT WINAPI GetBkMode(HDC hdc);
BOOL WINAPI TextOut(HDC hdc, INT nXStart, INT nYStart, LPCSTR lpszString, INT cbString);
DWORD WINAPI GetTextExtent(HDC hdc, LPCSTR lpszString, INT cbString);  // width low, height high
BOOL WINAPI GetTextMetrics(HDC hdc, TEXTMETRIC FAR* lptm);
HFONT WINAPI CreateFontIndirect(const LOGFONT FAR* lplf);
HFONT WINAPI CreateFont(INT nHeight, INT nWidth, INT nEscapement, INT nOrientation, INT fnWeight,
                        BYTE fbItalic, BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet,
                        BYTE fbOutputPrecision, BYTE fbClipPrecision, BYTE fbQuality,
                        BYTE fbPitchAndFamily, LPCSTR lpszFace);

// The program's entry point, which the run time's start-up calls.
INT PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, INT nCmdShow);
