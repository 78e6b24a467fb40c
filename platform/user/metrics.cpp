// System metrics and colours of the Windows 3.1 default scheme, free system
// resources, beeps.
#include <array>
#include <iterator>

#include "platform/gdi/screen.h"
#include "platform/base/options.h"
#include "platform/base/trace.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

namespace {

// The system colours are Windows 3.1's "Windows Default" colour scheme as 3.1
// shipped it for VGA: the scheme string of CONTROL.INI's [color schemes],
// whose values are BBGGRR (a COLORREF's own layout), in the order 3.1 keeps
// every scheme in: Background, AppWorkspace, Window, WindowText, MenuBar,
// MenuText, ActiveTitle, InactiveTitle, ActiveTitleText, ActiveBorder,
// InactiveBorder, WindowFrame, Scrollbars, ButtonFace, ButtonShadow,
// ButtonText, DisabledText, Highlight, HighlightText, InactiveTitleText,
// ButtonHilight.  The desktop is the light grey of the first entry.
constexpr char kWindowsDefault[] =
    "C0C0C0,FFFFFF,FFFFFF,0,FFFFFF,0,800000,FFFFFF,FFFFFF,C0C0C0,C0C0C0,0,"
    "C0C0C0,C0C0C0,808080,0,808080,800000,FFFFFF,0,FFFFFF";
// The scheme's order, as the COLOR_ index each entry sets.
constexpr int kSchemeOrder[] = {
    COLOR_BACKGROUND,   COLOR_APPWORKSPACE,    COLOR_WINDOW,        COLOR_WINDOWTEXT,
    COLOR_MENU,         COLOR_MENUTEXT,        COLOR_ACTIVECAPTION, COLOR_INACTIVECAPTION,
    COLOR_CAPTIONTEXT,  COLOR_ACTIVEBORDER,    COLOR_INACTIVEBORDER, COLOR_WINDOWFRAME,
    COLOR_SCROLLBAR,    COLOR_BTNFACE,         COLOR_BTNSHADOW,     COLOR_BTNTEXT,
    COLOR_GRAYTEXT,     COLOR_HIGHLIGHT,       COLOR_HIGHLIGHTTEXT, COLOR_INACTIVECAPTIONTEXT,
    COLOR_BTNHIGHLIGHT,
};
constexpr int kColorCount = COLOR_BTNHIGHLIGHT + 1;

// The table by COLOR_ index, read from the scheme string when compiling.
constexpr std::array<COLORREF, kColorCount> ParseScheme(const char* s) {
    std::array<COLORREF, kColorCount> colors{};
    for (int entry : kSchemeOrder) {
        COLORREF v = 0;
        for (; *s && *s != ','; ++s) {
            int digit = *s >= 'A' ? *s - 'A' + 10 : *s - '0';
            v = v * 16 + COLORREF(digit);
        }
        if (*s == ',') ++s;
        colors[size_t(entry)] = v;
    }
    return colors;
}

constexpr std::array<COLORREF, kColorCount> kSysColors = ParseScheme(kWindowsDefault);
static_assert(std::size(kSchemeOrder) == kColorCount, "the scheme sets every system colour once");
static_assert(kSysColors[COLOR_ACTIVECAPTION] == RGB(0, 0, 128), "BBGGRR reads as a COLORREF");

}  // namespace

COLORREF SysColor(int index) {
    if (index < 0 || index >= kColorCount) return 0;
    return kSysColors[size_t(index)];
}

// The handle returned stays in the cache and goes to later callers too, so a caller must not
// delete it.
HBRUSH SysColorBrush(int index) {
    auto& brushes = State().sysBrushes;
    auto it = brushes.find(index);
    if (it != brushes.end()) return it->second;
    faults::PlatformScope platform;
    HBRUSH hbr = CreateSolidBrush(SysColor(index));
    // A failed creation is not stored, so the next call tries again.
    if (hbr) brushes[index] = hbr;
    return hbr;
}

void MessageBeepInternal(UINT type) { trace::Emit("beep", {{"type", unsigned(type)}}); }

}  // namespace vt::user

using namespace vt::user;

DWORD WINAPI GetSysColor(INT nDspElement) { return SysColor(nDspElement); }

INT WINAPI GetSystemMetrics(INT nIndex) {
    switch (nIndex) {
        case SM_CXSCREEN:
        case SM_CXFULLSCREEN: return INT(vt::gdi::ScreenWidth());
        case SM_CYSCREEN: return INT(vt::gdi::ScreenHeight());
        case SM_CYFULLSCREEN: return INT(vt::gdi::ScreenHeight() - 20);
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CXHSCROLL:
        case SM_CXHTHUMB: return 16;
        case SM_CYCAPTION: return 20;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return 4;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CYMENU:
        case SM_CXSIZE:
        case SM_CYSIZE: return 18;
        case SM_CXFRAME:
        case SM_CYFRAME: return kSizingFrame;
        default: return 0;
    }
}

UINT WINAPI GetFreeSystemResources(UINT fuSysResource) {
    VT_FAULT("GetFreeSystemResources", 0);
    auto& opt = vt::host::TheOptions();
    // A figure set in the options wins over the measured one.
    if (opt.freeGdi) return UINT(*opt.freeGdi);
    return UINT(vt::gdi::FreeGdiPercent());
}

void WINAPI MessageBeep(UINT uAlert) {
    VT_FAULT("MessageBeep", );
    MessageBeepInternal(uAlert);
}
