// Search and History: one dialog layout, a label over the pick list with the
// choosing button and Cancel below, made from a template held here and run
// by the dialog manager, so Tab, Enter, Escape and the mnemonics work as in
// every other dialog.
#include "platform/user/controls/helpdialogs.h"

#include "platform/user/controls/ctlcommon.h"
#include "platform/user/controls/helplist.h"
#include "platform/user/dialog_internal.h"

namespace vt::user {
namespace {

constexpr WORD kIdList = 100;

// The dialog being run (they do not nest: the help window is disabled).
struct PickState {
    const std::vector<std::string>* entries = nullptr;
    int initial = 0;
    int chosen = -1;
};
PickState g_pick;

void Choose(HWND hDlg) {
    HWND list = GetDlgItem(hDlg, kIdList);
    LRESULT sel = list ? SendMessage(list, kLbGetCurSel, 0, 0) : -1;
    if (int16_t(sel) < 0) return;
    g_pick.chosen = int(int16_t(sel));
    EndDialog(hDlg, IDOK);
}

BOOL CALLBACK PickProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    VT_CONTROL_SCOPE();
    switch (msg) {
        case WM_INITDIALOG: {
            HWND list = GetDlgItem(hDlg, kIdList);
            if (list && g_pick.entries) {
                for (const std::string& e : *g_pick.entries) {
                    PointerParam text(e.c_str());
                    SendMessage(list, kLbAddString, 0, text.lParam());
                }
                SendMessage(list, kLbSetCurSel, WPARAM(g_pick.initial), 0);
            }
            return TRUE;
        }
        case WM_COMMAND:
            if (wParam == IDOK || (wParam == kIdList && HIWORD(lParam) == kLbnDblClk)) {
                Choose(hDlg);
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                EndDialog(hDlg, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

DialogItem Item(const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, WORD id) {
    DialogItem it;
    it.className = cls;
    it.text = text;
    it.style = style | WS_CHILD | WS_VISIBLE;
    it.x = x, it.y = y, it.cx = cx, it.cy = cy;
    it.id = id;
    return it;
}

}  // namespace

int PickHelpTopic(HWND owner, const char* caption, const char* label, const char* choose,
                  const std::vector<std::string>& entries, int initial) {
    faults::PlatformScope platform;
    if (entries.empty()) return -1;
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.x = 16, t.y = 40, t.cx = 164, t.cy = 126;
    t.caption = caption;
    t.face = "MS Sans Serif";
    t.pointSize = 8;
    t.items = {
        Item("STATIC", label, SS_LEFT, 8, 6, 148, 9, 0xFFFF),
        Item(kHelpListClass, "", WS_TABSTOP | WS_GROUP, 8, 17, 148, 82, kIdList),
        Item("BUTTON", choose, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 8, 106, 56, 14, IDOK),
        Item("BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 70, 106, 56, 14, IDCANCEL),
    };
    g_pick = PickState{&entries, initial, -1};
    int result = RunDialogInternal(0, t, owner, PickProc, nullptr);
    int chosen = result == IDOK ? g_pick.chosen : -1;
    g_pick = PickState{};
    return chosen;
}

}  // namespace vt::user
