// What the hosts see of USER: set-up and tear-down, and the state that their
// scripts wait for.
#include "platform/user/inspect.h"

#include "platform/gdi/screen.h"
#include "platform/gdi/wm.h"
#include "platform/user/controls/controls.h"
#include "platform/user/state.h"
#include "platform/user/sysmenu.h"
#include "platform/user/wnd.h"

namespace vt::user {

void DestroyAllIcons();
LRESULT DefWindowProcInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

LRESULT CALLBACK DesktopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcInternal(hwnd, msg, wParam, lParam);
}

}  // namespace

// Handles are released while the tables still list them, because assigning a fresh UserState at
// the end drops the only record kept here. The assignment replaces the object's contents, so
// references to State() that callers already hold stay usable.
void ResetState() {
    auto& st = State();
    faults::PlatformScope platform;
    for (auto& [hdc, rec] : st.dcs) gdi::DestroyScreenDC(hdc);
    st.dcs.clear();
    DestroyAllIcons();
    for (auto& [i, hbr] : st.sysBrushes) DeleteObject(hbr);
    st = UserState{};
}

// The reset comes first, or it would wipe the cursor position and classes set up below. The
// desktop's class must be registered before its window is created. On a 640 by 480 screen the
// cursor starts at 320, 240.
void Init() {
    faults::PlatformScope platform;
    ResetState();
    auto& st = State();
    st.cursor = POINT{INT(gdi::ScreenWidth() / 2), INT(gdi::ScreenHeight() / 2)};
    WNDCLASS wc{};
    wc.lpfnWndProc = DesktopProc;
    // A class background given as a system colour is its index plus one, so that index 0 differs
    // from no brush.
    wc.hbrBackground = HBRUSH(COLOR_BACKGROUND + 1);
    wc.lpszClassName = kDesktopClass;
    wc.hCursor = HCURSOR(32512);
    RegisterSystemClass(wc);
    RegisterDialogClass();
    RegisterMenuClass();
    CreateWindowInternal(0, kDesktopClass, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, gdi::ScreenWidth(),
                         gdi::ScreenHeight(), 0, 0, 0, nullptr);
    RegisterControlClasses();
    st.initialised = true;
}

void Shutdown() {
    auto& st = State();
    if (!st.initialised) return;
    faults::PlatformScope platform;
    // This runs while the window records still exist, before they are marked and dropped.
    CloseHelpWindow();
    // Windows go without their procedures being told: the task has ended.
    for (auto& [h, w] : st.windows) w->destroying = true;
    ResetState();
}

bool HasTopLevelWindow(std::string_view caption) {
    Wnd* d = Desktop();
    if (!d) return false;
    for (Wnd* w : d->children)
        if (w->Visible() && w->title == caption) return true;
    return false;
}

// A box already answered is skipped even while its window remains, so a second answer goes to the
// next box instead of the same one.
HWND TopMessageBox() {
    Wnd* d = Desktop();
    if (!d) return 0;
    for (Wnd* w : d->children)
        if (w->Visible() && w->dlg && w->dlg->msgBox && !w->dlg->ended) return w->hwnd;
    return 0;
}

bool IsMessageBoxUp() { return TopMessageBox() != 0; }

bool MessageBoxHasButton(HWND hbox, int id) {
    Wnd* w = FindWnd(hbox);
    if (!w || !w->dlg) return false;
    for (int b : w->dlg->mbButtons)
        if (b == id) return true;
    return false;
}

int MessageBoxDefaultButton(HWND hbox) {
    Wnd* w = FindWnd(hbox);
    return w && w->dlg ? w->dlg->mbDefault : 0;
}

// Records the answer in the dialog's state and leaves the window in place. MessageBoxHasButton has
// already found the window and its dialog data, so both exist here.
bool AnswerMessageBox(int id) {
    HWND hbox = TopMessageBox();
    if (!hbox || !MessageBoxHasButton(hbox, id)) return false;
    Wnd* w = FindWnd(hbox);
    w->dlg->result = id;
    w->dlg->ended = true;
    return true;
}

bool CloseMessageBoxWithDefault() {
    HWND hbox = TopMessageBox();
    if (!hbox) return false;
    return AnswerMessageBox(MessageBoxDefaultButton(hbox));
}

HWND HostCloseTarget() { return State().active; }

// Init centres the cursor, so this must come after it. SetCursorPos clamps to 0 and above, so it
// cannot produce this value.
void ForgetCursorPos() { State().cursor = POINT{-1, -1}; }

}  // namespace vt::user
