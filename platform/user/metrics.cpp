// System metrics and colours of the Windows 3.1 default scheme, free system
// resources, beeps.
#include "platform/gdi/screen.h"
#include "platform/base/options.h"
#include "platform/base/trace.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

// Answers a program's questions about colours, screen measurements and free resources, mostly from
// fixed values. One colour table feeds both GetSysColor and SysColorBrush, so a change there
// reaches plain colours and new brushes alike. Brushes are kept in State() by colour index and
// shared from then on. A beep becomes a trace event carrying its type.
COLORREF SysColor(int index) {
    // The position in the table is the COLOR_ index, 0 to 20, so a row inserted or removed shifts
    // the meaning of the rows after it.
    static const COLORREF kColors[] = {
        RGB(192, 192, 192),  // COLOR_SCROLLBAR
        RGB(0, 128, 128),    // COLOR_BACKGROUND: the desktop
        RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
        RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
        RGB(255, 255, 255),  // COLOR_MENU
        RGB(255, 255, 255),  // COLOR_WINDOW
        RGB(0, 0, 0),        // COLOR_WINDOWFRAME
        RGB(0, 0, 0),        // COLOR_MENUTEXT
        RGB(0, 0, 0),        // COLOR_WINDOWTEXT
        RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
        RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
        RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
        RGB(255, 255, 232),  // COLOR_APPWORKSPACE
        RGB(0, 0, 128),      // COLOR_HIGHLIGHT
        RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
        RGB(192, 192, 192),  // COLOR_BTNFACE
        RGB(128, 128, 128),  // COLOR_BTNSHADOW
        RGB(128, 128, 128),  // COLOR_GRAYTEXT
        RGB(0, 0, 0),        // COLOR_BTNTEXT
        RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    };
    // An index outside the table gives 0, which a caller cannot tell from black.
    if (index < 0 || index >= int(sizeof kColors / sizeof kColors[0])) return 0;
    return kColors[index];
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
        // The height less the 20 pixels of SM_CYCAPTION: a 480-line screen gives 460.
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
        case SM_CYFRAME: return 4;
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
