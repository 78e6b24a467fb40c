// The dialog manager's inner interface: templates, units, tab order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/user/wnd.h"

namespace vt::user {

struct DialogItem {
    int x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    DWORD style = 0;
    std::string className, text;
};

struct DialogTemplate {
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, className, caption, face;
    int pointSize = 0;
    std::vector<DialogItem> items;
};

// False for a template that ends early or names an unknown predefined class.
bool ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& t);
void DialogBaseUnits(HFONT font, int& baseX, int& baseY);
RECT DialogUnitsToPixels(const DialogInfo& d, int x, int y, int cx, int cy);
HWND CreateDialogFromTemplate(HINSTANCE hinst, const DialogTemplate& t, HWND owner, DLGPROC proc);
// Runs a dialog modally as DialogBox does, its owner disabled meanwhile;
// `shown` is told once it is on the screen.  Returns its EndDialog result,
// or -1 when it could not be made.
int RunDialogInternal(HINSTANCE hinst, const DialogTemplate& t, HWND owner, DLGPROC proc,
                      const std::function<void(HWND)>& shown);

// Tab order and groups among a dialog's controls.
HWND NextTabItem(Wnd* dlg, HWND from, bool previous);
HWND NextGroupItem(Wnd* dlg, HWND from, bool previous);
// Gives a control the focus as the dialog manager does (an edit's text is
// selected).
void SetDialogFocus(HWND hDlg, HWND hCtl);
LRESULT DefDlgProcInternal(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool TranslateInternal(const MSG& m);
void MessageBeepInternal(UINT type);

}  // namespace vt::user
