/*
 * Registers the predefined control classes and the help classes one after another, and provides
 * the helper that builds a window class from a name, a procedure and a cursor.
 */
#include "platform/user/controls/classes.h"

#include "platform/base/faults.h"
#include "platform/user/controls/controls.h"
#include "platform/user/controls/helpdialogs.h"
#include "platform/user/controls/helplist.h"
#include "platform/user/wnd.h"

namespace vt::user {

void RegisterControlClass(LPCSTR name, WNDPROC proc, LPCSTR cursor) {
    // Fields not set below stay zero, among them the background brush.
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(0, cursor);
    wc.lpszClassName = name;
    RegisterSystemClass(wc);
}

void RegisterControlClasses() {
    faults::PlatformScope platform;
    RegisterStaticClass();
    RegisterButtonClass();
    RegisterEditClass();
    RegisterScrollBarClass();
    RegisterHelpClass();
    RegisterHelpListClass();
    RegisterHelpHistoryClass();
}

}  // namespace vt::user
