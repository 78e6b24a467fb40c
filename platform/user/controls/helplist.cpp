// The help window's pick list, drawn as a Windows 3.1 list box: a black
// border round a white box, the selected entry in the highlight colours with
// the dotted focus frame while the list has the focus.  Without a scroll bar
// of its own, the list scrolls to keep the selection in view.
#include "platform/user/controls/helplist.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/user/controls/ctlcommon.h"
#include "platform/user/wnd.h"

namespace vt::user {
namespace {

// The state of one list window. sel is -1 only while entries is empty, because adding the first
// entry selects it.
struct ListState {
    HFONT hfont = 0;
    std::vector<std::string> entries;
    int sel = -1;
    int top = 0;  // the first entry shown
    bool focused = false;
};
ctl::StateTable<ListState> g_lists;

// Measured anew on each call, so a newly set font counts at once. The result is at least 1 because
// callers divide by it.
int RowHeight(HWND hwnd, const ListState& st) {
    HDC hdc = GetDC(hwnd);
    if (!hdc) return 16;
    int h = 0;
    {
        // The inner braces end the font scope before ReleaseDC gives hdc back.
        ctl::FontScope font(hdc, st.hfont);
        h = ctl::LineHeight(hdc);
    }
    ReleaseDC(hwnd, hdc);
    return std::max(h, 1);
}

RECT Inside(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    InflateRect(&rc, -1, -1);
    return rc;
}

// Counts whole rows only: 54 pixels inside with rows of 13 give 4.
int VisibleRows(HWND hwnd, const ListState& st) {
    RECT in = Inside(hwnd);
    return std::max(1, (in.bottom - in.top) / RowHeight(hwnd, st));
}

void Paint(HWND hwnd, HDC hdc, const ListState& st) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    ctl::Frame(hdc, rc, GetSysColor(COLOR_WINDOWFRAME));
    RECT in = Inside(hwnd);
    ctl::Fill(hdc, in, GetSysColor(COLOR_WINDOW));
    // The loop may draw a last row that only partly fits; the clip keeps it off the border.
    IntersectClipRect(hdc, in.left, in.top, in.right, in.bottom);
    ctl::FontScope font(hdc, st.hfont);
    int lh = ctl::LineHeight(hdc);
    for (int i = st.top, y = in.top; i < int(st.entries.size()) && y < in.bottom; ++i, y += lh) {
        RECT row = ctl::Rect(in.left, y, in.right, y + lh);
        bool lit = i == st.sel;
        if (lit) ctl::Fill(hdc, row, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(hdc, lit ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
        RECT text = ctl::Rect(row.left + 2, row.top, row.right, row.bottom);
        ctl::DrawLabel(hdc, text, st.entries[size_t(i)], ctl::kAlignLeft | ctl::kVCenter | ctl::kNoPrefix);
        if (lit && st.focused) ctl::DottedFrame(hdc, row);
    }
}

// Selects an entry; the user's choices (not the parent's kLbSetCurSel) tell
// the parent when the selection changes.
void Select(HWND hwnd, ListState& st, int index, bool byUser = true) {
    int n = int(st.entries.size());
    // clamp requires its lower bound not to exceed the upper, which n - 1 would break for an empty
    // list.
    if (n == 0) return;
    index = std::clamp(index, 0, n - 1);
    bool changed = index != st.sel;
    int rows = VisibleRows(hwnd, st);
    st.sel = index;
    if (st.sel < st.top) st.top = st.sel;
    // Scrolls just far enough to make the selection the last whole row: with 4 rows, top 0 and
    // entry 6 selected, top becomes 3 and entries 3 to 6 show.
    if (st.sel >= st.top + rows) st.top = st.sel - rows + 1;
    st.top = std::clamp(st.top, 0, std::max(0, n - rows));
    ctl::Redraw(hwnd);
    // The parent is told last, once sel is set, because it may ask for the selection in response,
    // as Search's OnKeywordPicked does.
    if (changed && byUser) ctl::NotifyParent(hwnd, kLbnSelChange);
}

// A letter selects the next entry that begins with it, as list boxes do.
void SelectByLetter(HWND hwnd, ListState& st, int ch) {
    int n = int(st.entries.size());
    // Starts after the selection and comes back to it last: with 5 entries and entry 3 selected
    // the order is 4, 0, 1, 2, 3.
    for (int k = 1; k <= n; ++k) {
        int i = (std::max(st.sel, 0) + k) % n;
        const std::string& e = st.entries[size_t(i)];
        if (!e.empty() && std::toupper(static_cast<unsigned char>(e[0])) == std::toupper(ch)) return Select(hwnd, st, i);
    }
}

// Returns whether the key was used. Select clamps targets outside the list, so Up on entry 0 stays
// there.
bool OnKey(HWND hwnd, ListState& st, WPARAM vk) {
    int page = VisibleRows(hwnd, st);
    switch (vk) {
        case VK_UP: Select(hwnd, st, st.sel - 1); return true;
        case VK_DOWN: Select(hwnd, st, st.sel + 1); return true;
        case VK_HOME: Select(hwnd, st, 0); return true;
        case VK_END: Select(hwnd, st, int(st.entries.size()) - 1); return true;
        case VK_PRIOR: Select(hwnd, st, st.sel - page); return true;
        case VK_NEXT: Select(hwnd, st, st.sel + page); return true;
        // Outside a dialog (whose manager takes these keys first) the
        // parent hears of Enter and Escape.
        case VK_RETURN: ctl::NotifyParent(hwnd, kLbnEnter); return true;
        // History destroys its window on this code, and the list with it, so st must not be used
        // after the call.
        case VK_ESCAPE: ctl::NotifyParent(hwnd, kLbnEscape); return true;
        default: return false;
    }
}

int EntryAt(HWND hwnd, const ListState& st, int y) {
    RECT in = Inside(hwnd);
    // Checked before the division, which rounds toward zero and would take y = 0, on the border,
    // for the first row shown.
    if (y < in.top || y >= in.bottom) return -1;
    int i = st.top + (y - in.top) / RowHeight(hwnd, st);
    return i < int(st.entries.size()) ? i : -1;
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    VT_CONTROL_SCOPE();
    if (msg == WM_NCCREATE) g_lists.Create(hwnd);
    ListState* st = g_lists.Find(hwnd);
    // Windows can send messages before WM_NCCREATE, when the list has no state yet.
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_NCDESTROY: g_lists.Erase(hwnd); return 0;
        // The font stays the sender's to delete, as History does with its own.
        case WM_SETFONT: st->hfont = HFONT(wParam); return 0;
        case WM_GETFONT: return LRESULT(st->hfont);
        // Asks the dialog manager to leave arrows and characters to the list, for moving and for
        // selecting by letter.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_PAINT: return ctl::PaintControl(hwnd, [&](HDC hdc) { Paint(hwnd, hdc, *st); });
        // Claims the background as erased, since Paint fills the whole client area itself.
        case WM_ERASEBKGND: return 1;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            st->focused = msg == WM_SETFOCUS;
            ctl::Redraw(hwnd);
            return 0;
        case WM_KEYDOWN:
            if (OnKey(hwnd, *st, wParam)) return 0;
            break;
        case WM_CHAR:
            if (wParam > ' ' && wParam < 256) {
                SelectByLetter(hwnd, *st, int(wParam));
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SetFocus(hwnd);
            int i = EntryAt(hwnd, *st, INT(int16_t(HIWORD(lParam))));
            if (i >= 0) Select(hwnd, *st, i);
            if (i >= 0 && msg == WM_LBUTTONDBLCLK) ctl::NotifyParent(hwnd, kLbnDblClk);
            return 0;
        }
        case kLbAddString: {
            auto* text = static_cast<const char*>(LParamToPointer(lParam));
            st->entries.emplace_back(text ? text : "");
            // Selects the first entry added without telling the parent.
            if (st->sel < 0) st->sel = 0;
            ctl::Redraw(hwnd);
            return LRESULT(st->entries.size() - 1);
        }
        case kLbResetContent:
            st->entries.clear();
            st->sel = -1;
            st->top = 0;
            ctl::Redraw(hwnd);
            return 0;
        case kLbSetCurSel:
            // An index out of range, -1 included, leaves the selection as it was.
            if (int16_t(wParam) < 0 || size_t(wParam) >= st->entries.size()) return LRESULT(-1);
            // Not reported to the parent: in Search, typing "pr" may select "Printing" here, and a
            // notification would make OnKeywordPicked overwrite the typed text with the whole
            // keyword.
            Select(hwnd, *st, int(wParam), false);
            return LRESULT(st->sel);
        case kLbGetCurSel: return LRESULT(st->sel);
        case kLbGetCount: return LRESULT(st->entries.size());
        default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterHelpListClass() {
    WNDCLASS wc{};
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and so never send kLbnDblClk.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = ListProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = kHelpListClass;
    RegisterSystemClass(wc);
}

}  // namespace vt::user
