/*
 * Drawing and messaging helpers shared by the controls. A label passes through ParseLabel, which
 * takes out the ampersands, then WrapLines, which splits it, and FitLine and DrawLine, which place
 * each line; DrawLabel drives these steps and returns the box it covered. A control calls CtlColor
 * before drawing, to get the parent's brush, and holds a FontScope while it measures and draws,
 * because the widths depend on the selected font. Redraw repaints at once, and messages to the
 * parent go through SendToParent.
 */
#include "platform/user/controls/ctlcommon.h"

#include "platform/user/wnd.h"

#include <algorithm>
#include <vector>

namespace vt::user::ctl {

void Fill(HDC hdc, const RECT& rc, COLORREF cr) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    HBRUSH hbr = CreateSolidBrush(cr);
    if (!hbr) return;
    FillRect(hdc, &rc, hbr);
    DeleteObject(hbr);
}

void Fill(HDC hdc, int l, int t, int r, int b, COLORREF cr) { Fill(hdc, Rect(l, t, r, b), cr); }

// Draws `width` rings, each one pixel further in, and stops early when the rectangle is used up.
// The side columns leave out the rows that the top and bottom edges have filled.
void Frame(HDC hdc, const RECT& rc, COLORREF cr, int width) {
    for (int i = 0; i < width; ++i) {
        int l = rc.left + i, t = rc.top + i, r = rc.right - i, b = rc.bottom - i;
        if (r <= l || b <= t) return;
        Fill(hdc, l, t, r, t + 1, cr);
        Fill(hdc, l, b - 1, r, b, cr);
        Fill(hdc, l, t + 1, l + 1, b - 1, cr);
        Fill(hdc, r - 1, t + 1, r, b - 1, cr);
    }
}

void DottedFrame(HDC hdc, const RECT& rc) {
    // Every other pixel along the edges, starting at the top-left corner.
    for (int x = rc.left; x < rc.right; x += 2) {
        SetPixel(hdc, x, rc.top, GetSysColor(COLOR_WINDOWFRAME));
        SetPixel(hdc, x, rc.bottom - 1, GetSysColor(COLOR_WINDOWFRAME));
    }
    // Starts two pixels down because the loop above has drawn the corner, and stops before the
    // bottom row for the same reason.
    for (int y = rc.top + 2; y < rc.bottom - 1; y += 2) {
        SetPixel(hdc, rc.left, y, GetSysColor(COLOR_WINDOWFRAME));
        SetPixel(hdc, rc.right - 1, y, GetSysColor(COLOR_WINDOWFRAME));
    }
}

RECT ClientWithBorder(HWND hwnd, HDC hdc) {
    RECT rc{}, rw{};
    GetClientRect(hwnd, &rc);
    if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_BORDER)) return rc;
    GetWindowRect(hwnd, &rw);
    // A window wider than its client area has its border outside the client, so the client
    // rectangle is returned whole. Otherwise the border is drawn inside the client and taken off
    // the result: 100 x 20 leaves (1, 1)-(99, 19).
    bool hasNonClientBorder = (rw.right - rw.left) > (rc.right - rc.left);
    if (hasNonClientBorder) {
        // The parent's painting may have covered the border the window
        // manager drew before it; it is drawn again with the inside.
        if (Wnd* w = FindWnd(hwnd)) {
            if (HDC wdc = GetDCInternal(w, true)) {
                Frame(wdc, Rect(0, 0, rw.right - rw.left, rw.bottom - rw.top), GetSysColor(COLOR_WINDOWFRAME));
                ReleaseDCInternal(wdc);
            }
        }
        return rc;
    }
    Frame(hdc, rc, GetSysColor(COLOR_WINDOWFRAME));
    InflateRect(&rc, -1, -1);
    return rc;
}

// "Sa&ve && &Quit" becomes "Save & Quit" with mnemonic 7, the Q: a doubled ampersand gives one,
// the last single one wins, and one at the very end is dropped.
Label ParseLabel(std::string_view raw, bool prefix) {
    Label out;
    out.text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (prefix && c == '&') {
            if (i + 1 < raw.size() && raw[i + 1] == '&') {
                out.text += '&';
                ++i;
            } else if (i + 1 < raw.size()) {
                // The length so far is the index the next character will get, so this counts in
                // the visible text, not in the raw one.
                out.mnemonic = int(out.text.size());
            }
            continue;
        }
        out.text += c;
    }
    return out;
}

int TextWidth(HDC hdc, std::string_view s) {
    if (s.empty()) return 0;
    return LOWORD(GetTextExtent(hdc, s.data(), INT(s.size())));
}

int LineHeight(HDC hdc) {
    TEXTMETRIC tm{};
    // The fallback keeps the height above zero when the metrics cannot be had.
    if (!GetTextMetrics(hdc, &tm) || tm.tmHeight <= 0) return 16;
    return tm.tmHeight;
}

namespace {

struct Line {
    size_t begin, end;  // [begin, end) of the label's visible text
};

int Ascent(HDC hdc) {
    TEXTMETRIC tm{};
    if (!GetTextMetrics(hdc, &tm) || tm.tmAscent <= 0) return 12;
    return tm.tmAscent;
}

// Breaks `s` into lines no wider than `width` at blanks; blanks at a break
// are dropped, line feeds always break.
std::vector<Line> WrapLines(HDC hdc, const std::string& s, int width, bool wrap) {
    std::vector<Line> lines;
    size_t pos = 0;
    // The test includes the end of the text, so an empty string gives one empty line and a final
    // line feed gives an empty line after it.
    while (pos <= s.size()) {
        size_t nl = s.find('\n', pos);
        size_t paraEnd = nl == std::string::npos ? s.size() : nl;
        size_t cut = paraEnd;
        if (cut > pos && s[cut - 1] == '\r') --cut;
        if (!wrap) {
            lines.push_back({pos, cut});
        } else {
            size_t start = pos;
            while (true) {
                // `fit` is the end of the last word that fits. At 8 pixels a character and a width
                // of 40, "aa bb cc" takes "aa bb" (40), refuses "aa bb cc" (64), and puts "cc" on
                // the next line.
                size_t end = start, fit = std::string::npos;
                // Extend word by word while the line fits.
                while (end < cut) {
                    size_t wordEnd = end;
                    while (wordEnd < cut && s[wordEnd] == ' ') ++wordEnd;
                    while (wordEnd < cut && s[wordEnd] != ' ') ++wordEnd;
                    // The first word is taken even when it is too wide; without that, `start`
                    // would not move and the loop would not end.
                    if (TextWidth(hdc, std::string_view(s).substr(start, wordEnd - start)) > width &&
                        fit != std::string::npos)
                        break;
                    fit = wordEnd;
                    end = wordEnd;
                }
                // No word was found, which happens for an empty paragraph; it still yields a line.
                if (fit == std::string::npos) fit = cut;
                size_t lineEnd = fit;
                while (lineEnd > start && s[lineEnd - 1] == ' ') --lineEnd;
                lines.push_back({start, lineEnd});
                start = fit;
                while (start < cut && s[start] == ' ') ++start;
                if (start >= cut) break;
            }
        }
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}

// A line a few pixels wider than its space (this system's bold face runs a
// little wider than the one 3.1's dialogs were laid out for) is drawn with
// the gaps between its characters closed by up to a pixel each, rather than
// cut off; a line wider still is cut off as Windows cuts it.
struct Fit {
    int deficit = 0;  // pixels to take out, at most one per gap
    size_t gaps = 0;
    // How far character i moves left.
    int ShiftOf(size_t i) const { return gaps ? int(i * size_t(deficit) / gaps) : 0; }
};

// Eleven characters measuring 84 pixels in a width of 80 have 10 gaps and a deficit of 4, so
// character 5 moves left by 2 and the last by 4, ending at the edge. At 92 pixels the deficit of
// 12 exceeds the gaps and the line is not squeezed.
Fit FitLine(std::string_view text, int w, int width) {
    Fit f;
    if (w <= width || text.size() < 2) return f;
    f.gaps = text.size() - 1;
    if (size_t(w - width) > f.gaps) return Fit{};
    f.deficit = w - width;
    return f;
}

// A squeezed line is drawn character by character, each at the normal width of the text before it
// less its shift.
void DrawLine(HDC hdc, int x, int y, std::string_view text, const Fit& fit) {
    if (text.empty()) return;
    if (!fit.deficit) {
        TextOut(hdc, x, y, text.data(), INT(text.size()));
        return;
    }
    for (size_t i = 0; i < text.size(); ++i)
        TextOut(hdc, x + TextWidth(hdc, text.substr(0, i)) - fit.ShiftOf(i), y, text.data() + i, 1);
}

}  // namespace

RECT DrawLabel(HDC hdc, const RECT& rc, std::string_view raw, unsigned flags) {
    Label label = ParseLabel(raw, !(flags & kNoPrefix));
    const std::string& s = label.text;
    int width = rc.right - rc.left;
    std::vector<Line> lines = WrapLines(hdc, s, width, (flags & kWrap) != 0);
    int lh = LineHeight(hdc), ascent = Ascent(hdc);
    int y = rc.top;
    if (flags & kVCenter) y = rc.top + (rc.bottom - rc.top - lh * int(lines.size())) / 2;
    // Starts inside out, with left at the right edge and right at the left, so the first line that
    // has text sets both sides.
    RECT bounds{rc.right, INT(y), rc.left, INT(y)};
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    for (const Line& ln : lines) {
        std::string_view text = std::string_view(s).substr(ln.begin, ln.end - ln.begin);
        int w = TextWidth(hdc, text);
        int x = rc.left;
        switch (flags & kAlignMask) {
            case kAlignCenter: x = rc.left + (width - w) / 2; break;
            case kAlignRight: x = rc.right - w; break;
            default: break;
        }
        Fit fit = FitLine(text, w, width);
        if (fit.deficit) {
            w = width;
            // A squeezed line fills the width exactly, so it starts at the left edge whatever the
            // alignment; centring by its old width would have put it too far left.
            x = rc.left;
        }
        DrawLine(hdc, x, y, text, fit);
        int m = label.mnemonic;
        // The mnemonic counts from the start of the whole label, so its line is the one whose
        // range holds it; the underline then gets the same shift as the character.
        if (m >= int(ln.begin) && m < int(ln.end)) {
            int ux = x + TextWidth(hdc, std::string_view(s).substr(ln.begin, size_t(m) - ln.begin)) -
                     fit.ShiftOf(size_t(m) - ln.begin);
            int uw = TextWidth(hdc, std::string_view(s).substr(size_t(m), 1));
            Fill(hdc, ux, y + ascent + 1, ux + uw, y + ascent + 2, GetTextColor(hdc));
        }
        if (w > 0) {
            bounds.left = INT(std::min<int>(bounds.left, x));
            bounds.right = INT(std::max<int>(bounds.right, x + w));
        }
        y += lh;
        bounds.bottom = INT(y);
    }
    SetBkMode(hdc, oldMode);
    // When no line had any width the sides are still inside out; an empty box at the left edge is
    // returned instead.
    if (bounds.right < bounds.left) bounds.left = bounds.right = rc.left;
    return bounds;
}

// Measures the text as a single line, without wrapping or squeezing.
POINT MeasureLabel(HDC hdc, std::string_view raw, bool prefix) {
    Label label = ParseLabel(raw, prefix);
    return POINT{INT(TextWidth(hdc, label.text)), INT(LineHeight(hdc))};
}

std::string WindowText(HWND hwnd) {
    int n = GetWindowTextLength(hwnd);
    if (n <= 0) return {};
    // One byte more than the text for the NUL that GetWindowText writes; the resize below cuts it
    // off again.
    std::string s(size_t(n) + 1, '\0');
    int got = GetWindowText(hwnd, s.data(), INT(n + 1));
    s.resize(size_t(std::max(0, got)));
    return s;
}

FontScope::FontScope(HDC hdc, HFONT hfont) : hdc_(hdc), old_(0) {
    // `old_` stays 0 when no font was given, and the destructor then leaves the device context
    // alone.
    if (hfont) old_ = SelectObject(hdc, hfont);
}

FontScope::~FontScope() {
    if (old_) SelectObject(hdc_, old_);
}

HBRUSH CtlColor(HWND hwnd, HDC hdc, int type) {
    // The defaults are set before the parent is asked, so that colours it sets while handling
    // WM_CTLCOLOR stay in force.
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    HWND parent = GetParent(hwnd);
    if (!parent) return 0;
    LRESULT r = SendToParent(hwnd, WM_CTLCOLOR, WPARAM(hdc), MAKELPARAM(hwnd, type));
    return HBRUSH(LOWORD(r));
}

void FillBackground(HDC hdc, const RECT& rc, HBRUSH hbr) {
    if (hbr)
        FillRect(hdc, &rc, hbr);
    else
        Fill(hdc, rc, GetSysColor(COLOR_WINDOW));
}

void Redraw(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    // Paints now instead of waiting for the message loop, so a pressed button is seen before its
    // click is handled.
    if (IsWindowVisible(hwnd)) UpdateWindow(hwnd);
}

LRESULT SendToParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParent(hwnd);
    if (!parent) return 0;
    faults::ProgramScope program;
    return SendMessage(parent, msg, wParam, lParam);
}

void NotifyParent(HWND hwnd, WORD code) {
    WORD id = GetWindowWord(hwnd, GWW_ID);
    // The Win16 layout of WM_COMMAND: the control's id in wParam, its window in the low word of
    // lParam and the code in the high word.
    SendToParent(hwnd, WM_COMMAND, id, MAKELPARAM(hwnd, code));
}

}  // namespace vt::user::ctl
