// The modal loops of DialogBox and MessageBox: they take every message of
// the task (so timers and paints of other windows go on), give the dialog
// manager the keys of their window, and tell the owner when they go idle.
#include "platform/user/dialog_internal.h"
#include "platform/user/state.h"
#include "platform/user/sysmenu.h"
#include "platform/user/wnd.h"

namespace vt::user {

namespace {

bool Ended(HWND hwnd) {
    Wnd* w = FindWnd(hwnd);
    return !w || !w->dlg || w->dlg->ended;
}

}  // namespace

void RunModalLoop(HWND hwnd, HWND owner, WPARAM msgf, bool noIdle, const bool*) {
    auto& st = State();
    CancelMenu();
    CancelMove();
    while (!Ended(hwnd)) {
        MSG msg;
        if (!NextMessage(msg, 0, 0, 0, true, false)) {
            // Idle: the owner hears of it each time, then the loop waits.
            if (!noIdle && owner && FindWnd(owner)) SendMessageInternal(owner, WM_ENTERIDLE, msgf, MAKELONG(hwnd, 0));
            if (Ended(hwnd)) break;
            if (!WorkReady()) WaitForWork();
            continue;
        }
        if (msg.message == WM_QUIT) {
            // The quit stays for the task's own loop.
            st.quit = true;
            st.quitCode = int16_t(msg.wParam);
            if (Wnd* w = FindWnd(hwnd); w && w->dlg) w->dlg->ended = true;
            break;
        }
        if (!DialogMessage(hwnd, msg)) {
            TranslateInternal(msg);
            DispatchInternal(msg);
        }
    }
}

}  // namespace vt::user
