// The "EDIT" class, single-line: typing, deleting, caret movement and
// selection by keyboard and mouse, horizontal scrolling to keep the caret in
// view, a text limit, and password edits that show one '*' per character.
// The text lives only in a SecureText, which zeroes every block it gives up;
// a password edit's text is never handed to GDI, the window manager or the
// trace.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/user/controls/classes.h"
#include "platform/user/controls/ctlcommon.h"
#include "platform/user/controls/securetext.h"
#include "platform/user/wnd.h"

namespace vt::user {
namespace {

// Runs single-line edit windows. EditProc finds the window's EditState in g_edits and hands each
// message to a handler, which changes the text, the selection or the focus. Changes of text end in
// AfterChange and moves of the caret in AfterMove; both scroll first, then repaint, then place the
// caret, because painting and caret position both count from the first visible character.
// Painting, measuring and hit-testing share Shown and TextRect, so they agree on where a character
// lies. The state lives from WM_NCCREATE to WM_NCDESTROY, and a notification to the parent can end
// it in the middle of a handler.
constexpr int kDefaultLimit = 30000;
constexpr int kMargin = 2;  // between the border and the text, left and right
// A window style bit. With it, typing, deleting and EM_REPLACESEL beep and leave the text alone,
// while WM_SETTEXT still replaces it.
constexpr DWORD kReadOnly = 0x0800;

// Positions are boundaries between characters, from 0 to Len(). The anchor stays put while the
// caret extends a selection, so it may be the larger: anchor 7 and caret 3 select characters 3 to
// 6. After an erase `first` can lie beyond the end until ScrollToCaret clamps it.
struct EditState {
    ctl::SecureText text;
    // Checked in ReplaceSelection; the initial text and WM_SETTEXT are not held to it, so the text
    // can already be longer than this.
    int limit = kDefaultLimit;
    int anchor = 0, caret = 0;  // the selection runs between them
    int first = 0;              // the first character in view
    HFONT hfont = 0;
    bool focus = false;
    bool tracking = false;

    int SelMin() const { return std::min(anchor, caret); }
    int SelMax() const { return std::max(anchor, caret); }
    int Len() const { return int(text.size()); }
};
// Each state is a separate heap object, so a reference to one survives the creation of other
// edits, but not the WM_NCDESTROY of its own window.
ctl::StateTable<EditState> g_edits;

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLong(hwnd, GWL_STYLE)); }
bool IsPassword(HWND hwnd) { return (StyleOf(hwnd) & ES_PASSWORD) != 0; }

// What the user sees: the text itself, or as many asterisks.
class Shown {
public:
    // For an ordinary edit the view points straight into the state's text, so a Shown must not be
    // used after that text has changed.
    Shown(HWND hwnd, const EditState& st) {
        if (IsPassword(hwnd)) {
            stars_.assign(st.text.size(), '*');
            view_ = stars_;
        } else {
            view_ = st.text.view();
        }
    }
    std::string_view Range(int from, int to) const {
        // `from` is clamped first because it is the lower bound for `to`. A reversed or outlying
        // range comes out empty: with 10 characters, Range(5, 3) becomes 5 to 5.
        from = std::clamp(from, 0, int(view_.size()));
        to = std::clamp(to, from, int(view_.size()));
        return view_.substr(size_t(from), size_t(to - from));
    }

private:
    std::string stars_;
    std::string_view view_;
};

// A DC on the edit with its font selected, for measuring outside painting.
class MeasureDC {
public:
    MeasureDC(HWND hwnd, HFONT hfont) : hwnd_(hwnd), hdc_(GetDC(hwnd)) {
        if (hdc_ && hfont) old_ = SelectObject(hdc_, hfont);
    }
    ~MeasureDC() {
        if (!hdc_) return;
        // The old font goes back before the DC is released, so that the edit's font is not left
        // selected in it.
        if (old_) SelectObject(hdc_, old_);
        ReleaseDC(hwnd_, hdc_);
    }
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    HDC hdc() const { return hdc_; }

private:
    HWND hwnd_;
    HDC hdc_;
    HGDIOBJ old_ = 0;
};

// The rectangle the text is drawn in (inside the border and the margins).
RECT TextRect(HWND hwnd, HDC hdc) {
    RECT rc{}, rw{};
    GetClientRect(hwnd, &rc);
    if (StyleOf(hwnd) & WS_BORDER) {
        GetWindowRect(hwnd, &rw);
        // A window no wider than its client area has no non-client border, so the frame is drawn
        // inside the client area and the text must keep clear of it.
        if ((rw.right - rw.left) <= (rc.right - rc.left)) InflateRect(&rc, -1, -1);
    }
    int lh = ctl::LineHeight(hdc);
    int top = rc.top + std::max(0, (rc.bottom - rc.top - lh) / 2);
    return ctl::Rect(rc.left + kMargin, top, std::max<int>(rc.left + kMargin, rc.right - kMargin),
                     std::min<int>(rc.bottom, top + lh));
}

// The x offset of boundary `i` from the left edge of the text, negative when `i` is scrolled out
// on the left.
int XOf(HDC hdc, const Shown& shown, const EditState& st, int i) {
    if (i >= st.first) return ctl::TextWidth(hdc, shown.Range(st.first, i));
    return -ctl::TextWidth(hdc, shown.Range(i, st.first));
}

// Scrolls so that the caret is in view, and back to the left when text after
// the first visible character no longer fills the line.
void ScrollToCaret(HWND hwnd, EditState& st) {
    MeasureDC dc(hwnd, st.hfont);
    if (!dc.hdc()) return;
    Shown shown(hwnd, st);
    RECT tr = TextRect(hwnd, dc.hdc());
    int width = tr.right - tr.left;
    st.first = std::clamp(st.first, 0, st.Len());
    if (st.caret < st.first) st.first = st.caret;
    // Stops when the caret is strictly inside the width, which leaves a pixel column for the caret
    // itself. With 8-pixel characters, a width of 100 and the caret at 20, `first` stops at 8,
    // since 12 characters take 96.
    while (st.first < st.caret && ctl::TextWidth(dc.hdc(), shown.Range(st.first, st.caret)) >= width)
        ++st.first;
    // After a deletion this fills the line again from the left. It cannot push the caret out of
    // view, because it steps back only while the whole rest of the text fits.
    while (st.first > 0 && ctl::TextWidth(dc.hdc(), shown.Range(st.first - 1, st.Len())) < width)
        --st.first;
}

void UpdateCaret(HWND hwnd, const EditState& st) {
    if (!st.focus) return;
    MeasureDC dc(hwnd, st.hfont);
    if (!dc.hdc()) return;
    Shown shown(hwnd, st);
    RECT tr = TextRect(hwnd, dc.hdc());
    SetCaretPos(INT(tr.left + XOf(dc.hdc(), shown, st, st.caret)), tr.top);
}

void Redraw(HWND hwnd) { ctl::Redraw(hwnd); }

void Paint(HWND hwnd, HDC hdc, const EditState& st) {
    // The caret is hidden while the pixels beneath it change, and the ShowCaret at the end
    // balances this call.
    if (st.focus) HideCaret(hwnd);
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH hbr = ctl::CtlColor(hwnd, hdc, CTLCOLOR_EDIT);
    ctl::FillBackground(hdc, rc, hbr);
    ctl::ClientWithBorder(hwnd, hdc);
    // Read after CtlColor, because the parent may have chosen another text colour in its
    // WM_CTLCOLOR reply.
    COLORREF ink = IsWindowEnabled(hwnd) ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
    ctl::FontScope font(hdc, st.hfont);
    RECT tr = TextRect(hwnd, hdc);
    IntersectClipRect(hdc, tr.left, rc.top + 1, tr.right, rc.bottom - 1);
    Shown shown(hwnd, st);
    // Without focus both ends become Len(), so the first segment draws everything and no highlight
    // appears. With focus they are cut to the visible part: a selection of 2 to 8 with `first` at
    // 5 highlights 5 to 8.
    int selMin = st.focus ? std::max(st.SelMin(), st.first) : st.Len();
    int selMax = st.focus ? std::max(st.SelMax(), st.first) : st.Len();
    int x = tr.left;
    SetBkMode(hdc, TRANSPARENT);
    // Each call draws where the last one ended, as `x` is carried along, so the three segments
    // must run from left to right.
    auto segment = [&](int from, int to, bool selected) {
        std::string_view s = shown.Range(from, to);
        if (s.empty()) return;
        int w = ctl::TextWidth(hdc, s);
        if (selected) ctl::Fill(hdc, x, tr.top, x + w, tr.bottom, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(hdc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
        TextOut(hdc, x, tr.top, s.data(), INT(s.size()));
        x += w;
    };
    segment(st.first, selMin, false);
    segment(selMin, selMax, true);
    segment(selMax, st.Len(), false);
    if (st.focus) ShowCaret(hwnd);
}

// Tells the parent about a change: EN_UPDATE before it is shown, EN_CHANGE
// after.  The parent may destroy the edit meanwhile; the state is looked up
// afresh after each notification.
void AfterChange(HWND hwnd) {
    if (EditState* st = g_edits.Find(hwnd)) ScrollToCaret(hwnd, *st);
    ctl::NotifyParent(hwnd, EN_UPDATE);
    EditState* st = g_edits.Find(hwnd);
    if (!st) return;
    Redraw(hwnd);
    UpdateCaret(hwnd, *st);
    ctl::NotifyParent(hwnd, EN_CHANGE);
}

// For changes of caret or selection that leave the text alone, hence no EN_UPDATE or EN_CHANGE.
void AfterMove(HWND hwnd, EditState& st) {
    ScrollToCaret(hwnd, st);
    Redraw(hwnd);
    UpdateCaret(hwnd, st);
}

void Refuse(HWND hwnd) {
    MessageBeep(0);
    ctl::NotifyParent(hwnd, EN_MAXTEXT);
}

// Without ES_AUTOHSCROLL the text must fit the control.
bool WouldFit(HWND hwnd, const EditState& st, int newLen, std::string_view inserted) {
    if (StyleOf(hwnd) & ES_AUTOHSCROLL) return true;
    MeasureDC dc(hwnd, st.hfont);
    if (!dc.hdc()) return true;
    RECT tr = TextRect(hwnd, dc.hdc());
    int width = 0;
    if (IsPassword(hwnd)) {
        // The width depends on the count alone, so the password itself need not be copied for the
        // trial.
        width = ctl::TextWidth(dc.hdc(), std::string(size_t(newLen), '*'));
    } else {
        // The trial text is a SecureText too, so that this copy is zeroed like the original.
        ctl::SecureText probe;
        probe.Assign(st.text.view());
        probe.Erase(size_t(st.SelMin()), size_t(st.SelMax() - st.SelMin()));
        probe.Insert(size_t(st.SelMin()), inserted);
        width = ctl::TextWidth(dc.hdc(), probe.view());
    }
    return width <= tr.right - tr.left;
}

// Replaces the selection with `s`.  Typed text beyond the limit is refused
// with a beep; EM_REPLACESEL text is cut at the limit.
void ReplaceSelection(HWND hwnd, EditState& st, std::string_view s, bool typed) {
    if (StyleOf(hwnd) & kReadOnly) {
        MessageBeep(0);
        return;
    }
    // The length left once the selection is gone. With a limit of 10, 9 characters of which 2 are
    // selected, and 5 to insert, 7 are kept and the insertion is cut to 3.
    int kept = st.Len() - (st.SelMax() - st.SelMin());
    bool cut = false;
    if (kept + int(s.size()) > st.limit) {
        if (typed) return Refuse(hwnd);
        s = s.substr(0, size_t(std::max(0, st.limit - kept)));
        cut = true;
    }
    if (!WouldFit(hwnd, st, kept + int(s.size()), s)) return Refuse(hwnd);
    if (s.empty() && st.SelMin() == st.SelMax()) {
        if (cut) Refuse(hwnd);
        return;
    }
    std::string converted;
    DWORD style = StyleOf(hwnd);
    if (style & (ES_UPPERCASE | ES_LOWERCASE)) {
        converted.assign(s);
        if (style & ES_UPPERCASE)
            AnsiUpper(converted.data());
        else
            AnsiLower(converted.data());
        s = converted;
    }
    int at = st.SelMin();
    st.text.Erase(size_t(at), size_t(st.SelMax() - at));
    st.text.Insert(size_t(at), s);
    st.caret = st.anchor = at + int(s.size());
    // Wiped after Insert, because `s` may point into this buffer, and before AfterChange, which
    // runs the parent's code.
    ctl::SecureZero(converted.data(), converted.size());
    // The parent may have destroyed the edit when this returns, so `st` must not be touched
    // afterwards; the Refuse below needs just the window handle.
    AfterChange(hwnd);
    if (cut) Refuse(hwnd);
}

// Expects 0 <= from <= to <= Len(); the callers pass the selection or the one character beside the
// caret.
void DeleteRange(HWND hwnd, EditState& st, int from, int to) {
    if (StyleOf(hwnd) & kReadOnly) {
        MessageBeep(0);
        return;
    }
    st.text.Erase(size_t(from), size_t(to - from));
    st.caret = st.anchor = from;
    AfterChange(hwnd);
}

// Returns 0 for a key it has dealt with and -1 for one that EditProc should pass on to
// DefWindowProc.
LRESULT OnKeyDown(HWND hwnd, EditState& st, WPARAM vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    int len = st.Len();
    auto moveTo = [&](int pos) {
        st.caret = std::clamp(pos, 0, len);
        if (!shift) st.anchor = st.caret;
        AfterMove(hwnd, st);
    };
    switch (vk) {
        case VK_LEFT:
            // Without Shift an arrow key collapses a selection to its edge instead of stepping:
            // with 3 to 7 selected, Left goes to 3 wherever the caret was.
            if (!shift && st.SelMin() != st.SelMax())
                moveTo(st.SelMin());
            else
                moveTo(st.caret - 1);
            return 0;
        case VK_RIGHT:
            if (!shift && st.SelMin() != st.SelMax())
                moveTo(st.SelMax());
            else
                moveTo(st.caret + 1);
            return 0;
        case VK_HOME: moveTo(0); return 0;
        case VK_END: moveTo(len); return 0;
        case VK_DELETE:
            if (st.SelMin() != st.SelMax())
                DeleteRange(hwnd, st, st.SelMin(), st.SelMax());
            else if (st.caret < len)
                DeleteRange(hwnd, st, st.caret, st.caret + 1);
            return 0;
        default: return -1;
    }
}

void OnChar(HWND hwnd, EditState& st, WPARAM ch) {
    if (ch == VK_BACK) {
        if (st.SelMin() != st.SelMax())
            DeleteRange(hwnd, st, st.SelMin(), st.SelMax());
        else if (st.caret > 0)
            DeleteRange(hwnd, st, st.caret - 1, st.caret);
        return;
    }
    if (ch < 0x20 || ch == 0x7F || ch > 0xFF) return;  // control characters are not text
    char c = char(ch);
    ReplaceSelection(hwnd, st, std::string_view(&c, 1), true);
}

// The character boundary nearest to client x; outside the text rectangle one
// step beyond the visible range, so that dragging scrolls.
int CharFromX(HWND hwnd, const EditState& st, int x) {
    MeasureDC dc(hwnd, st.hfont);
    if (!dc.hdc()) return st.caret;
    Shown shown(hwnd, st);
    RECT tr = TextRect(hwnd, dc.hdc());
    // Yields the character just hidden on the left, and ScrollToCaret then brings it into view, so
    // each mouse move out there scrolls further.
    if (x < tr.left) return std::max(0, st.first - 1);
    int prev = 0;
    for (int i = st.first; i < st.Len(); ++i) {
        int next = ctl::TextWidth(dc.hdc(), shown.Range(st.first, i + 1));
        // The middle of a character divides its two boundaries. With the text at x = 3 and 8-pixel
        // characters the first middle is 7, so x = 6 gives `first` and x = 7 the boundary after
        // it.
        if (tr.left + (prev + next) / 2 > x) return i;
        prev = next;
    }
    return st.Len();
}

LRESULT OnMouse(HWND hwnd, EditState& st, UINT msg, LPARAM lParam) {
    // The cast keeps the sign: under capture, a pointer left of the window reports a negative x.
    int x = INT(LOWORD(lParam));
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // SetFocus makes the edit notify its parent, which may destroy it, so `st` is not used
            // past that point.
            EditState* now = g_edits.Find(hwnd);
            if (!now) return 0;
            now->caret = CharFromX(hwnd, *now, x);
            // With Shift held the anchor stays, and the click extends the selection.
            if (GetKeyState(VK_SHIFT) >= 0) now->anchor = now->caret;
            SetCapture(hwnd);
            now->tracking = true;
            AfterMove(hwnd, *now);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (st.tracking) {
                int pos = CharFromX(hwnd, st, x);
                if (pos != st.caret) {
                    st.caret = pos;
                    AfterMove(hwnd, st);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (st.tracking) {
                st.tracking = false;
                ReleaseCapture();
            }
            return 0;
        default: return 0;
    }
}

void OnSetSel(HWND hwnd, EditState& st, LPARAM lParam) {
    int start = INT(LOWORD(lParam)), end = INT(HIWORD(lParam));
    int len = st.Len();
    if (start == -1) {
        st.anchor = st.caret;  // no selection
    } else {
        // A negative end means the end of the text, so 0 and -1 select all of it.
        if (end < 0 || end > len) end = len;
        start = std::clamp(start, 0, len);
        st.anchor = std::min(start, end);
        st.caret = std::max(start, end);
    }
    AfterMove(hwnd, st);
}

void OnFocus(HWND hwnd, EditState& st, bool gained) {
    // Set before UpdateCaret, which does nothing for an edit without focus.
    st.focus = gained;
    if (gained) {
        int lh = 16;
        {
            MeasureDC dc(hwnd, st.hfont);
            if (dc.hdc()) lh = ctl::LineHeight(dc.hdc());
        }
        CreateCaret(hwnd, 0, 1, INT(lh));
        UpdateCaret(hwnd, st);
        Redraw(hwnd);
        ShowCaret(hwnd);
        ctl::NotifyParent(hwnd, EN_SETFOCUS);
    } else {
        DestroyCaret();
        if (st.tracking) {
            st.tracking = false;
            ReleaseCapture();
        }
        // Repainting takes the highlight away, as Paint shows a selection just while the edit has
        // the focus; anchor and caret keep their values.
        Redraw(hwnd);
        ctl::NotifyParent(hwnd, EN_KILLFOCUS);
    }
}

LRESULT OnText(HWND hwnd, EditState& st, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SETTEXT: {
            const char* s = static_cast<const char*>(LParamToPointer(lParam));
            st.text.Assign(s ? std::string_view(s) : std::string_view());
            st.anchor = st.caret = st.first = 0;
            AfterChange(hwnd);
            return TRUE;
        }
        case WM_GETTEXT: {
            char* buf = static_cast<char*>(LParamToPointer(lParam));
            if (!buf || wParam == 0) return 0;
            // `wParam` counts the terminator: a buffer of 5 takes 4 characters and the zero, and
            // the result is 4. The test for 0 above keeps the subtraction from wrapping.
            size_t n = std::min<size_t>(st.text.size(), size_t(wParam) - 1);
            std::memcpy(buf, st.text.data(), n);
            buf[n] = '\0';
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(st.text.size());
        default: return 0;
    }
}

LRESULT OnEditMessage(HWND hwnd, EditState& st, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case EM_GETSEL: return MAKELRESULT(st.SelMin(), st.SelMax());
        case EM_SETSEL: OnSetSel(hwnd, st, lParam); return TRUE;
        case EM_REPLACESEL: {
            const char* s = static_cast<const char*>(LParamToPointer(lParam));
            ReplaceSelection(hwnd, st, s ? std::string_view(s) : std::string_view(), false);
            return 0;
        }
        case EM_LIMITTEXT: st.limit = wParam ? int(wParam) : kDefaultLimit; return 0;
        default: return 0;
    }
}

// WM_NCCREATE: the initial text goes into the edit's own buffer, and the
// window manager's copy of the title is wiped, so that only the edit holds it.
LRESULT OnCreate(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    EditState& st = g_edits.Create(hwnd);
    auto* cs = static_cast<CREATESTRUCT*>(LParamToPointer(lParam));
    // A name that is really a resource number is no pointer and must not be read as text.
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) st.text.Assign(cs->lpszName);
    LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
    if (Wnd* w = FindWnd(hwnd)) {
        // Zeroed before clear(), which by itself would leave the characters in the string's
        // storage.
        ctl::SecureZero(w->title.data(), w->title.size());
        w->title.clear();
    }
    return r;
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    VT_CONTROL_SCOPE();
    if (msg == WM_NCCREATE) return OnCreate(hwnd, msg, wParam, lParam);
    EditState* st = g_edits.Find(hwnd);
    if (msg == WM_NCDESTROY) {
        // Capture and caret are given up while the state can still tell whether this edit holds
        // them; Erase frees it.
        if (st && st->tracking) ReleaseCapture();
        if (st && st->focus) DestroyCaret();
        g_edits.Erase(hwnd);  // zeroes the text
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT: return ctl::PaintControl(hwnd, [&](HDC hdc) { Paint(hwnd, hdc, *st); });
        // Claims the background as erased, because Paint fills the whole client area itself.
        case WM_ERASEBKGND: return 1;
        // Asks the dialog manager to leave characters and arrow keys to the edit, and tells it
        // that EM_SETSEL is understood.
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: return OnText(hwnd, *st, msg, wParam, lParam);
        case WM_SETFOCUS: OnFocus(hwnd, *st, true); return 0;
        case WM_KILLFOCUS: OnFocus(hwnd, *st, false); return 0;
        case WM_ENABLE: Redraw(hwnd); return 0;
        case WM_SETFONT:
            st->hfont = HFONT(wParam);
            if (LOWORD(lParam)) Redraw(hwnd);
            return 0;
        case WM_GETFONT: return st->hfont;
        case WM_KEYDOWN:
            if (OnKeyDown(hwnd, *st, wParam) == 0) return 0;
            break;
        case WM_CHAR: OnChar(hwnd, *st, wParam); return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: return OnMouse(hwnd, *st, msg, lParam);
        case EM_GETSEL:
        case EM_SETSEL:
        case EM_REPLACESEL:
        case EM_LIMITTEXT: return OnEditMessage(hwnd, *st, msg, wParam, lParam);
        default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

// The one name here visible to other code. Windows of class "EDIT" get EditProc and the I-beam
// pointer.
void RegisterEditClass() { RegisterControlClass("EDIT", EditProc, IDC_IBEAM); }

}  // namespace vt::user
