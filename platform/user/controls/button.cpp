// The "BUTTON" class: push buttons (default or not), check boxes (plain,
// automatic, three-state), radio buttons and group boxes, in the Windows 3.1
// look.  A press shows the button pushed; the release inside it (or Space
// let go) clicks it and tells the parent BN_CLICKED.
#include <algorithm>

#include "platform/user/controls/classes.h"
#include "platform/user/controls/controls.h"
#include "platform/user/controls/ctlcommon.h"

namespace vt::user {
namespace {

// What one button remembers between messages. Its type, text and enabled flag are not kept here:
// they are read from the window each time, so a changed style or caption takes effect at the next
// paint.
struct ButtonState {
    // 0 leaves the device context's own font in use, since FontScope selects only a nonzero
    // handle.
    HFONT hfont = 0;
    WORD check = 0;        // BST_UNCHECKED, BST_CHECKED, or 2 (indeterminate)
    bool pushed = false;   // drawn pressed
    bool tracking = false; // the mouse button went down on it and is held
    // Set when Space goes down and cleared by its release, by losing the focus or by disabling.
    // Only a release that finds it set makes a click.
    bool spaceDown = false;
    bool focus = false;
};
// An entry is made at WM_NCCREATE and erased at WM_NCDESTROY; ButtonProc passes messages outside
// that span to DefWindowProc.
ctl::StateTable<ButtonState> g_buttons;

// The button type is a number in the low four bits of the style, not a set of flags, so it must be
// masked out and compared whole. BS_LEFTTEXT lies above these bits and is tested separately.
constexpr DWORD kTypeMask = 0x0F;
constexpr int kCheckSize = 13;
constexpr int kRadioSize = 12;
constexpr int kTextGap = 4;      // between a check box's square and its text
constexpr int kGroupIndent = 8;  // a group box title's distance from the left
// BM_GETSTATE adds these bits to the check value, which is at most 2 and so stays below them.
constexpr WORD kStatePushed = 0x0004, kStateFocus = 0x0008;

DWORD TypeOf(HWND hwnd) { return DWORD(GetWindowLong(hwnd, GWL_STYLE)) & kTypeMask; }

bool IsCheckType(DWORD t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool IsRadioType(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// Call it after CtlColor, which sets the text colour itself and lets the parent change it; the
// colour chosen here is the one the label is drawn in.
void TextColourFor(HWND hwnd, HDC hdc) {
    SetTextColor(hdc, IsWindowEnabled(hwnd) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
}

// The dotted focus rectangle around a label's text, kept inside `limit`.
void FocusAround(HDC hdc, const RECT& text, const RECT& limit) {
    // Two pixels are added at each side and one below: text at (20, 4)-(50, 20) gets the rectangle
    // (18, 4)-(52, 21) before clipping.
    RECT rc{INT(text.left - 2), INT(text.top), INT(text.right + 2), INT(text.bottom + 1)};
    RECT clipped{};
    if (IntersectRect(&clipped, &rc, &limit)) ctl::DottedFrame(hdc, clipped);
}

// The 3.1 push button: a black outline with its corner pixels left out (two
// pixels thick for the default button), a grey face, a white highlight top and
// left, a two-pixel dark grey shadow bottom and right; pressed, a one-pixel
// shadow top and left and the text moved down and right.
void PaintPush(HWND hwnd, HDC hdc, const ButtonState& st, bool isDefault) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH hbr = ctl::CtlColor(hwnd, hdc, CTLCOLOR_BTN);
    ctl::FillBackground(hdc, rc, hbr);
    int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    // A button under four pixels either way has no room for outline and bevel, so just its
    // background is painted.
    if (r - l < 4 || b - t < 4) return;
    // Outline, corners rounded off.
    ctl::Fill(hdc, l + 1, t, r - 1, t + 1, GetSysColor(COLOR_WINDOWFRAME));
    ctl::Fill(hdc, l + 1, b - 1, r - 1, b, GetSysColor(COLOR_WINDOWFRAME));
    ctl::Fill(hdc, l, t + 1, l + 1, b - 1, GetSysColor(COLOR_WINDOWFRAME));
    ctl::Fill(hdc, r - 1, t + 1, r, b - 1, GetSysColor(COLOR_WINDOWFRAME));
    int w = 1;
    if (isDefault) {
        ctl::Frame(hdc, ctl::Rect(l + 1, t + 1, r - 1, b - 1), GetSysColor(COLOR_WINDOWFRAME));
        w = 2;
    }
    // The face inside the outline. A 60 x 20 button gives (1, 1)-(59, 19), or (2, 2)-(58, 18) as
    // the default button with its thicker outline.
    RECT in = ctl::Rect(l + w, t + w, r - w, b - w);
    ctl::Fill(hdc, in, GetSysColor(COLOR_BTNFACE));
    int shift = 0;
    if (st.pushed) {
        ctl::Fill(hdc, in.left, in.top, in.right, in.top + 1, GetSysColor(COLOR_BTNSHADOW));
        ctl::Fill(hdc, in.left, in.top, in.left + 1, in.bottom, GetSysColor(COLOR_BTNSHADOW));
        shift = 1;
    } else {
        // The highlight stops one pixel short at the right and at the bottom, leaving those corner
        // pixels to the shadow.
        ctl::Fill(hdc, in.left, in.top, in.right - 1, in.top + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        ctl::Fill(hdc, in.left, in.top, in.left + 1, in.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        ctl::Fill(hdc, in.right - 1, in.top, in.right, in.bottom, GetSysColor(COLOR_BTNSHADOW));
        // The inner shadow column starts one pixel lower than the outer one, and the inner row
        // below starts one pixel further right, so the ends of the shadow look bevelled.
        ctl::Fill(hdc, in.right - 2, in.top + 1, in.right - 1, in.bottom, GetSysColor(COLOR_BTNSHADOW));
        ctl::Fill(hdc, in.left, in.bottom - 1, in.right, in.bottom, GetSysColor(COLOR_BTNSHADOW));
        ctl::Fill(hdc, in.left + 1, in.bottom - 2, in.right, in.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
    }
    // For a plain 60 x 20 button the text area is (2, 2)-(57, 17), and (3, 3)-(58, 18) while
    // pushed. Both edges move together, so the text shifts without being laid out anew.
    RECT textArea = ctl::Rect(in.left + 1 + shift, in.top + 1 + shift, in.right - 2 + shift,
                              in.bottom - 2 + shift);
    ctl::FontScope font(hdc, st.hfont);
    TextColourFor(hwnd, hdc);
    std::string text = ctl::WindowText(hwnd);
    RECT drawn = ctl::DrawLabel(hdc, textArea, text, ctl::kAlignCenter | ctl::kVCenter);
    // The limit is not shifted with the text, which keeps the dots off the bevel when the button
    // is pushed or its label fills the face.
    if (st.focus && !text.empty()) FocusAround(hdc, drawn, ctl::Rect(in.left + 1, in.top + 1,
                                                                     in.right - 2, in.bottom - 2));
}

void PaintCheckSquare(HDC hdc, int x, int y, const ButtonState& st, bool enabled) {
    RECT box = ctl::Rect(x, y, x + kCheckSize, y + kCheckSize);
    ctl::Fill(hdc, box, GetSysColor(COLOR_WINDOW));
    // A pressed box shows a frame two pixels thick, the second ring lying inside the square, so
    // the mark does not change size.
    ctl::Frame(hdc, box, enabled ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(COLOR_BTNSHADOW), st.pushed ? 2 : 1);
    if (st.check == 0) return;
    // The indeterminate state draws the same X in the shadow colour, as a disabled box does for a
    // checked one.
    COLORREF cr = st.check == 2 ? GetSysColor(COLOR_BTNSHADOW) : (enabled ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(COLOR_BTNSHADOW));
    // The X: both diagonals inside the frame.
    int n = kCheckSize - 2;
    // With a 13-pixel square n is 11: the diagonals run from x + 1 and x + 11 in row y + 1 to the
    // opposite ends in row y + 11, crossing at x + 6 when i is 5.
    for (int i = 0; i < n; ++i) {
        SetPixel(hdc, x + 1 + i, y + 1 + i, cr);
        SetPixel(hdc, x + kCheckSize - 2 - i, y + 1 + i, cr);
    }
}

void PaintRadioCircle(HDC hdc, int x, int y, const ButtonState& st, bool enabled) {
    // One string per pixel row, with X for ink. Each row needs at least one X, because the first
    // and last X give the span to fill and are used unchecked.
    static const char* const kCircle[kRadioSize] = {
        "....XXXX....", "..XX....XX..", ".X........X.", ".X........X.",
        "X..........X", "X..........X", "X..........X", "X..........X",
        ".X........X.", ".X........X.", "..XX....XX..", "....XXXX....",
    };
    // Rows may be shorter than the circle's or empty; the drawing loop goes by each string's own
    // length.
    static const char* const kDot[kRadioSize] = {
        "", "", "", "", ".....XX", "....XXXX", "....XXXX", ".....XX", "", "", "", "",
    };
    COLORREF ink = enabled ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(COLOR_BTNSHADOW);
    for (int row = 0; row < kRadioSize; ++row) {
        std::string_view line = kCircle[row];
        size_t first = line.find('X'), last = line.rfind('X');
        // White goes only between the outermost ink pixels of the row, so the parent's background
        // still shows around the circle's corners.
        ctl::Fill(hdc, x + int(first), y + row, x + int(last) + 1, y + row + 1, GetSysColor(COLOR_WINDOW));
        for (int col = 0; col < kRadioSize; ++col)
            if (line[size_t(col)] == 'X') SetPixel(hdc, x + col, y + row, ink);
        if (st.check) {
            std::string_view dot = kDot[row];
            for (size_t col = 0; col < dot.size(); ++col)
                if (dot[col] == 'X') SetPixel(hdc, x + int(col), y + row, ink);
        }
    }
    if (st.pushed) {
        // Thickens the ring inward by one pixel at each side. Row 4 has ink at columns 0 and 11
        // and gains 1 and 10; the top and bottom rows are left out.
        for (int row = 1; row < kRadioSize - 1; ++row) {
            std::string_view line = kCircle[row];
            size_t first = line.find('X'), last = line.rfind('X');
            SetPixel(hdc, x + int(first) + 1, y + row, ink);
            SetPixel(hdc, x + int(last) - 1, y + row, ink);
        }
    }
}

// Check boxes and radio buttons: the mark at the left (at the right with
// BS_LEFTTEXT), the text beside it, the focus rectangle around the text.
void PaintCheck(HWND hwnd, HDC hdc, const ButtonState& st, bool radio) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH hbr = ctl::CtlColor(hwnd, hdc, CTLCOLOR_BTN);
    ctl::FillBackground(hdc, rc, hbr);
    bool leftText = (GetWindowLong(hwnd, GWL_STYLE) & BS_LEFTTEXT) != 0;
    int size = radio ? kRadioSize : kCheckSize;
    int markX = leftText ? rc.right - size : rc.left;
    // Centres the mark vertically: in a control 20 pixels high a check box starts at row 3 and a
    // radio button at row 4.
    int markY = rc.top + (rc.bottom - rc.top - size) / 2;
    bool enabled = IsWindowEnabled(hwnd) != 0;
    if (radio)
        PaintRadioCircle(hdc, markX, markY, st, enabled);
    else
        PaintCheckSquare(hdc, markX, markY, st, enabled);
    // The text gets what the mark and the gap leave: beside a check box on the left it starts 17
    // pixels in.
    RECT textArea = leftText ? ctl::Rect(rc.left, rc.top, rc.right - size - kTextGap, rc.bottom)
                             : ctl::Rect(rc.left + size + kTextGap, rc.top, rc.right, rc.bottom);
    ctl::FontScope font(hdc, st.hfont);
    TextColourFor(hwnd, hdc);
    std::string text = ctl::WindowText(hwnd);
    RECT drawn = ctl::DrawLabel(hdc, textArea, text, ctl::kAlignLeft | ctl::kVCenter);
    if (st.focus && !text.empty()) FocusAround(hdc, drawn, rc);
}

// The 3.1 group box: a thin black frame whose top edge runs through the
// middle of the title, the title drawn over it on the parent's background.
// The inside is left alone: the controls in the group paint it.
void PaintGroup(HWND hwnd, HDC hdc, const ButtonState& st) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH hbr = ctl::CtlColor(hwnd, hdc, CTLCOLOR_BTN);
    // The font must be selected before LineHeight, as the title's height decides where the top
    // edge of the frame runs: at a line height of 16 it lies 8 pixels down.
    ctl::FontScope font(hdc, st.hfont);
    int lh = ctl::LineHeight(hdc);
    RECT frame = ctl::Rect(rc.left, rc.top + lh / 2, rc.right, rc.bottom);
    ctl::Frame(hdc, frame, GetSysColor(COLOR_WINDOWFRAME));
    std::string text = ctl::WindowText(hwnd);
    if (text.empty()) return;
    POINT size = ctl::MeasureLabel(hdc, text, true);
    // The title box starts 8 pixels in and ends before the frame's right edge, however long the
    // text is, so the right side of the frame is never erased.
    RECT title = ctl::Rect(rc.left + kGroupIndent, rc.top,
                           std::min<int>(rc.left + kGroupIndent + size.x, rc.right - 1), rc.top + lh);
    // DrawLabel draws transparently, so the piece of the frame under the title has to be wiped
    // first.
    ctl::FillBackground(hdc, title, hbr);
    TextColourFor(hwnd, hdc);
    ctl::DrawLabel(hdc, title, text, ctl::kAlignLeft);
}

void Paint(HWND hwnd, HDC hdc, const ButtonState& st) {
    switch (DWORD t = TypeOf(hwnd)) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: PaintPush(hwnd, hdc, st, t == BS_DEFPUSHBUTTON); break;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: PaintCheck(hwnd, hdc, st, false); break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: PaintCheck(hwnd, hdc, st, true); break;
        case BS_GROUPBOX: PaintGroup(hwnd, hdc, st); break;
        default: break;  // owner-drawn and user buttons are not part of this system
    }
}

void Redraw(HWND hwnd) { ctl::Redraw(hwnd); }

void SetPushed(HWND hwnd, ButtonState& st, bool pushed) {
    // Mouse moves call this over and over; returning early when nothing changes spares a repaint
    // for each one.
    if (st.pushed == pushed) return;
    st.pushed = pushed;
    Redraw(hwnd);
}

// The click: an automatic button changes its check, then the parent hears
// BN_CLICKED (which may destroy the button; nothing touches it after).
void Click(HWND hwnd, ButtonState& st) {
    // The new check is stored and painted before the parent is told, so a parent that asks with
    // BM_GETCHECK while handling BN_CLICKED gets the new value.
    DWORD t = TypeOf(hwnd);
    if (t == BS_AUTOCHECKBOX) {
        st.check = st.check ? 0 : 1;
        Redraw(hwnd);
    } else if (t == BS_AUTO3STATE) {
        // Steps through unchecked, checked and indeterminate: 0, 1, 2, then 0 again.
        st.check = WORD((st.check + 1) % 3);
        Redraw(hwnd);
    } else if (t == BS_AUTORADIOBUTTON && !st.check) {
        st.check = 1;
        Redraw(hwnd);
    }
    // Sent for each button type, also when an automatic radio button was already checked and
    // nothing was repainted.
    ctl::NotifyParent(hwnd, BN_CLICKED);
}

// Tells the dialog manager how to treat the button: which one can become or stop being the
// default, which are radio buttons, and that a group box counts as static text. Check boxes take
// the plain DLGC_BUTTON.
LRESULT DlgCode(HWND hwnd) {
    switch (TypeOf(hwnd)) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
    }
}

LRESULT OnMouse(HWND hwnd, ButtonState& st, UINT msg, LPARAM lParam) {
    if (TypeOf(hwnd) == BS_GROUPBOX || !IsWindowEnabled(hwnd)) return 0;
    POINT pt{INT(LOWORD(lParam)), INT(HIWORD(lParam))};
    RECT rc{};
    GetClientRect(hwnd, &rc);
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // With the mouse captured, moves and the release arrive even when the pointer has left
            // the button, so the press can be followed to its end.
            SetCapture(hwnd);
            st.tracking = true;
            SetPushed(hwnd, st, true);
            break;
        case WM_MOUSEMOVE:
            // While the button is held the pushed look follows the pointer: dragging off lifts it
            // and coming back presses it again.
            if (st.tracking) SetPushed(hwnd, st, PtInRect(&rc, pt) != 0);
            break;
        case WM_LBUTTONUP:
            if (st.tracking) {
                // The press is ended in full, with tracking cleared, capture released and the
                // button drawn up, before Click, since the parent's answer may open a dialog or
                // destroy the window.
                st.tracking = false;
                ReleaseCapture();
                bool inside = PtInRect(&rc, pt) != 0;
                SetPushed(hwnd, st, false);
                if (inside) Click(hwnd, st);
            }
            break;
        default: break;
    }
    return 0;
}

// Returns 0 when the key was handled and -1 when ButtonProc should pass it on to DefWindowProc.
// Space on an enabled button counts as handled even if nothing changes.
LRESULT OnKey(HWND hwnd, ButtonState& st, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (wParam != VK_SPACE || TypeOf(hwnd) == BS_GROUPBOX || !IsWindowEnabled(hwnd)) return -1;
    // Bit 30 of lParam is set when the key was already down. Ignoring such repeats means that
    // holding Space, or arriving with it held, starts no new press.
    bool repeat = (lParam & 0x40000000L) != 0;
    if (msg == WM_KEYDOWN) {
        if (!repeat && !st.tracking) {
            st.spaceDown = true;
            SetPushed(hwnd, st, true);
        }
    } else if (st.spaceDown) {
        // Cleared before Click, so a nested message loop in the parent's handler does not find a
        // press still open.
        st.spaceDown = false;
        SetPushed(hwnd, st, false);
        Click(hwnd, st);
    }
    return 0;
}

LRESULT OnButtonMessage(HWND hwnd, ButtonState& st, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case BM_GETCHECK: return st.check;
        case BM_SETCHECK: {
            DWORD t = TypeOf(hwnd);
            if (!IsCheckType(t) && !IsRadioType(t)) return 0;
            // Clamps to what the type can show: 2 stays 2 on a three-state box but becomes 1 on a
            // plain check box or radio button. The parent is not notified.
            WORD check = WORD(std::min<WORD>(wParam, (t == BS_3STATE || t == BS_AUTO3STATE) ? 2 : 1));
            if (check != st.check) {
                st.check = check;
                Redraw(hwnd);
            }
            return 0;
        }
        case BM_GETSTATE:
            // A checked button that has the focus and is held down gives 1 + 4 + 8 = 13.
            return st.check | (st.pushed ? kStatePushed : 0) | (st.focus ? kStateFocus : 0);
        // Changes the look only; neither a click nor a notification follows.
        case BM_SETSTATE: SetPushed(hwnd, st, wParam != 0); return 0;
        case BM_SETSTYLE: {
            DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
            // Replaces the low word, which holds the BS_ bits, and keeps the WS_ bits in the high
            // word. This is how a push button gains or loses its default outline.
            style = (style & 0xFFFF0000UL) | wParam;
            SetWindowLong(hwnd, GWL_STYLE, LONG(style));
            if (LOWORD(lParam)) Redraw(hwnd);
            return 0;
        }
        case BM_CLICK_PRIVATE:
            if (!IsWindowEnabled(hwnd) || TypeOf(hwnd) == BS_GROUPBOX) return 0;
            // SetPushed repaints a visible button at once, so the press shows briefly before the
            // click.
            SetPushed(hwnd, st, true);
            SetPushed(hwnd, st, false);
            Click(hwnd, st);
            return 0;
        default: return 0;
    }
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    VT_CONTROL_SCOPE();
    if (msg == WM_NCCREATE) {
        // The state has to exist before the messages that follow, as they are handled only when
        // Find returns an entry.
        g_buttons.Create(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    ButtonState* st = g_buttons.Find(hwnd);
    if (msg == WM_NCDESTROY) {
        // A button destroyed while held gives the capture back here; after Erase nothing would
        // remember that it had it.
        if (st && st->tracking) ReleaseCapture();
        g_buttons.Erase(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT: return ctl::PaintControl(hwnd, [&](HDC hdc) { Paint(hwnd, hdc, *st); });
        // Claims the erasing as done: the paint routines fill their own background, and a group
        // box must not wipe the controls inside it.
        case WM_ERASEBKGND: return 1;
        case WM_NCHITTEST:
            // Lets the mouse through to the windows underneath, since a group box covers the area
            // of the controls it surrounds.
            if (TypeOf(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
            break;
        case WM_GETDLGCODE: return DlgCode(hwnd);
        case WM_SETTEXT: {
            // DefWindowProc stores the new text first; painting earlier would show the old one.
            LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
            Redraw(hwnd);
            return r;
        }
        case WM_ENABLE:
            if (!wParam) {
                st->tracking = st->spaceDown = false;
                st->pushed = false;
            }
            Redraw(hwnd);
            return 0;
        case WM_SETFONT:
            st->hfont = HFONT(wParam);
            if (LOWORD(lParam)) Redraw(hwnd);
            return 0;
        case WM_GETFONT: return st->hfont;
        case WM_SETFOCUS:
            st->focus = true;
            Redraw(hwnd);
            return 0;
        case WM_KILLFOCUS:
            st->focus = false;
            if (st->spaceDown) st->spaceDown = false;
            // Losing the focus cancels a press made with Space, but one made with the mouse goes
            // on, as the capture still follows it.
            if (!st->tracking) st->pushed = false;
            Redraw(hwnd);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: return OnMouse(hwnd, *st, msg, lParam);
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (OnKey(hwnd, *st, msg, wParam, lParam) == 0) return 0;
            break;
        case BM_GETCHECK:
        case BM_SETCHECK:
        case BM_GETSTATE:
        case BM_SETSTATE:
        case BM_SETSTYLE:
        case BM_CLICK_PRIVATE: return OnButtonMessage(hwnd, *st, msg, wParam, lParam);
        default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterButtonClass() { RegisterControlClass("BUTTON", ButtonProc, IDC_ARROW); }

}  // namespace vt::user
