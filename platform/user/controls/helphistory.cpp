// The help window's History as Windows 3.1 help had it: a separate, modeless
// window, "Help History", owned by the help window, listing the
// topics seen with the one shown at the top.  It stays up while topics are
// shown (its list follows them) and goes with the help window; Enter or a
// double click goes to the topic selected, Escape closes it.
#include "platform/user/controls/helpdialogs.h"

#include <utility>

#include "platform/user/controls/ctlcommon.h"
#include "platform/user/controls/helplist.h"
#include "platform/user/wnd.h"

namespace vt::user {
namespace {

constexpr char kClassName[] = "VtHelpHistory";
constexpr char kCaption[] = "Help History";
constexpr WORD kIdList = 100;

struct HistoryState {
    HWND hwnd = 0, list = 0;
    HFONT font = 0;
    std::vector<std::string> titles;
    std::function<void(int)> go;
};
HistoryState g_history;

void Fill(int select) {
    if (!g_history.list) return;
    SendMessage(g_history.list, kLbResetContent, 0, 0);
    for (const std::string& t : g_history.titles) {
        PointerParam text(t.c_str());
        SendMessage(g_history.list, kLbAddString, 0, text.lParam());
    }
    if (!g_history.titles.empty())
        SendMessage(g_history.list, kLbSetCurSel, WPARAM(std::min<int>(select, int(g_history.titles.size()) - 1)), 0);
}

void Choose() {
    LRESULT sel = SendMessage(g_history.list, kLbGetCurSel, 0, 0);
    if (int16_t(sel) < 0 || !g_history.go) return;
    auto go = g_history.go;  // the call may change the list
    go(int(int16_t(sel)));
}

LRESULT CALLBACK HistoryProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    VT_CONTROL_SCOPE();
    if (hwnd != g_history.hwnd && msg != WM_NCCREATE && msg != WM_CREATE)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_NCCREATE: g_history.hwnd = hwnd; break;
        case WM_CREATE: {
            RECT rc{};
            GetClientRect(hwnd, &rc);
            // The list's own black edge lies just outside the client area,
            // under the frame's line.
            g_history.list = CreateWindow(kHelpListClass, "", WS_CHILD | WS_VISIBLE, -1, -1, rc.right + 2,
                                          rc.bottom + 2, hwnd, HMENU(kIdList), 0, nullptr);
            if (g_history.list) SendMessage(g_history.list, WM_SETFONT, g_history.font, 0);
            return 0;
        }
        case WM_SIZE:
            if (g_history.list)
                MoveWindow(g_history.list, -1, -1, INT(LOWORD(lParam) + 2), INT(HIWORD(lParam) + 2), TRUE);
            return 0;
        case WM_SETFOCUS:
            if (g_history.list) SetFocus(g_history.list);
            return 0;
        case WM_COMMAND:
            if (wParam == kIdList && (HIWORD(lParam) == kLbnDblClk || HIWORD(lParam) == kLbnEnter)) Choose();
            else if (wParam == kIdList && HIWORD(lParam) == kLbnEscape) DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            if (g_history.font) DeleteObject(g_history.font);
            g_history = HistoryState{};
            return 0;
        default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterHelpHistoryClass() {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = HistoryProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClass(&wc);
}

void ShowHistoryWindow(HWND help, std::vector<std::string> titles, std::function<void(int)> go) {
    faults::PlatformScope platform;
    if (g_history.hwnd && IsWindow(g_history.hwnd)) {
        g_history.titles = std::move(titles);
        g_history.go = std::move(go);
        Fill(1);
        SetActiveWindow(g_history.hwnd);
        return;
    }
    g_history = HistoryState{};
    g_history.titles = std::move(titles);
    g_history.go = std::move(go);
    g_history.font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    // Beside the help window's left edge, as 3.1 put it by default.
    RECT rc{};
    GetWindowRect(help, &rc);
    int cx = 240, cy = 200;
    int x = std::max(0, rc.left - cx / 2), y = std::max(0, int(rc.top) + 60);
    HWND hwnd = CreateWindowEx(0, kClassName, kCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, INT(x),
                               INT(y), INT(cx), INT(cy), help, 0, 0, nullptr);
    if (!hwnd) {
        if (g_history.font) DeleteObject(g_history.font);
        g_history = HistoryState{};
        return;
    }
    Fill(1);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetActiveWindow(hwnd);
    SetFocus(g_history.list);
}

void UpdateHistoryWindow(std::vector<std::string> titles) {
    if (!g_history.hwnd) return;
    faults::PlatformScope platform;
    g_history.titles = std::move(titles);
    Fill(0);
}

HWND HistoryWindow() { return g_history.hwnd; }

}  // namespace vt::user
