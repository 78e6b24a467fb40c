// The modal runs of DialogBox and MessageBox: their owner disabled and their
// window shown, a loop that takes every message of the task (so timers and
// paints of other windows go on), gives the dialog manager the keys of their
// window and tells the owner when it goes idle; then the window gone and the
// owner active again.
#include <functional>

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

int RunModal(HWND hwnd, HWND owner, bool sysModal, WPARAM msgf, bool noIdle, const std::function<void()>& shown) {
    Wnd* ow = FindWnd(owner);
    bool disabledOwner = ow && !(ow->style & WS_DISABLED);
    if (disabledOwner) EnableWindowInternal(ow, false);
    HWND prevSysModal = SysModalWindow();
    if (Wnd* w = FindWnd(hwnd)) {
        if (sysModal) {
            w->exStyle |= WS_EX_TOPMOST;
            SetSysModalInternal(hwnd);
        }
        ShowWindowInternal(w, true, true);
    }
    if (shown) shown();

    RunModalLoop(hwnd, owner, msgf, noIdle, nullptr);

    int result = 0;
    if (Wnd* w = FindWnd(hwnd)) result = w->dlg ? w->dlg->result : 0;
    if (disabledOwner)
        if (Wnd* o = FindWnd(owner)) EnableWindowInternal(o, true);
    if (sysModal && SysModalWindow() == hwnd) SetSysModalInternal(FindWnd(prevSysModal) ? prevSysModal : 0);
    if (Wnd* w = FindWnd(hwnd)) {
        ShowWindowInternal(w, false, false);
        DestroyWindowInternal(hwnd);
    }
    // The owner is active again, unless something else was made active.
    if (Wnd* o = FindWnd(owner); o && o->Visible() && !(o->style & WS_DISABLED) && ActiveWindow() != owner)
        ActivateWindowInternal(o, WA_ACTIVE);
    return result;
}

}  // namespace vt::user
