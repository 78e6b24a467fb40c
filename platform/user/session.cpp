// The end of the session, as the system's shutdown ends a Windows 3.1
// session: every top-level window, from the top of the z-order, is asked
// WM_QUERYENDSESSION, then each is told WM_ENDSESSION with wParam TRUE, and
// the task ends without its windows being destroyed.  Here the end comes
// from a stop signal and cannot be refused, so the answers are not used.
#include <string>
#include <vector>

#include "platform/base/exit_status.h"
#include "platform/base/host.h"
#include "platform/base/trace.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

void EndSession(int signal) {
    // A procedure that runs a message loop while it answers must not start
    // the end again.
    static bool ending = false;
    if (ending) return;
    ending = true;
    std::vector<HWND> tops;
    if (Wnd* d = Desktop())
        for (Wnd* w : d->children) tops.push_back(w->hwnd);
    for (HWND hwnd : tops) {
        Wnd* w = FindWnd(hwnd);
        if (!w) continue;
        std::string title = w->title;
        LRESULT answer = SendMessageInternal(hwnd, WM_QUERYENDSESSION, 0, 0);
        trace::Emit("endsession", {{"title", title}, {"query", answer != 0}});
    }
    for (HWND hwnd : tops)
        if (FindWnd(hwnd)) SendMessageInternal(hwnd, WM_ENDSESSION, TRUE, 0);
    trace::Emit("host-stop", {{"signal", signal}});
    host::ExitProcess(kExitOk);
}

}  // namespace vt::user
