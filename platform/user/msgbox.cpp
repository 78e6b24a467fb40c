// MessageBox: a dialog of the window manager's own, laid out as Windows 3.1
// laid them out (the icon at the left, the text wrapped beside it, the
// buttons centred below), run modally over its owner.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/gdi/wm.h"
#include "platform/base/trace.h"
#include "platform/user/controls/controls.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

namespace {

// One push button of a box. The id serves as the button's control id, as its entry in mbButtons
// and, once pressed, as the box's answer; an & in the label underlines the letter after it.
struct BoxButton {
    int id;
    const char* label;
};

// The buttons stand in the order they are laid out, left to right, and the default-button bits of
// the style index this same order. An unlisted type gets a single OK, so the result is never empty
// and size() - 1 is valid for the caller.
std::vector<BoxButton> ButtonsFor(UINT style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default: return {{IDOK, "OK"}};
    }
}

// The IDI_ values are resource ids in pointer form, not text, so the result may be compared with
// null but not read as a string. Null means no icon, and the layout then reserves no room for one.
LPCSTR IconFor(UINT style) {
    switch (style & MB_ICONMASK) {
        case MB_ICONHAND: return IDI_HAND;
        case MB_ICONQUESTION: return IDI_QUESTION;
        case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
        case MB_ICONASTERISK: return IDI_ASTERISK;
        default: return nullptr;
    }
}

int Width(HDC hdc, std::string_view s) {
    if (s.empty()) return 0;
    return LOWORD(GetTextExtent(hdc, s.data(), INT(s.size())));
}

// Lines of `text` no wider than `maxWidth`, broken at blanks (a longer word
// is broken where it must); line feeds always break.
std::vector<std::string> Wrap(HDC hdc, const std::string& text, int maxWidth) {
    // The text is taken paragraph by paragraph, and each paragraph is filled word by word. An
    // empty paragraph still gives a line: "a\r\n\r\nb" yields "a", "" and "b", and an empty text
    // yields one blank line.
    std::vector<std::string> lines;
    size_t pos = 0;
    while (true) {
        size_t nl = text.find('\n', pos);
        std::string para = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string line;
        size_t i = 0;
        if (para.empty()) lines.push_back("");
        while (i < para.size()) {
            // From i to j run the blanks before the next word, from j to k the word itself. The
            // candidate takes both, so blanks at the start of a paragraph and between words on one
            // line are kept.
            size_t j = i;
            while (j < para.size() && para[j] == ' ') ++j;
            size_t k = j;
            while (k < para.size() && para[k] != ' ') ++k;
            std::string candidate = line + para.substr(i, k - i);
            // An empty line accepts the word whatever its width. Without that, a word wider than
            // maxWidth would be refused again and again and the loop would not advance.
            if (line.empty() || Width(hdc, candidate) <= maxWidth) {
                line = candidate;
                // A single word wider than the line is cut to fit.
                while (Width(hdc, line) > maxWidth && line.size() > 1) {
                    // The cut goes back one character at a time but not below 1, so each pass
                    // removes something even when a single character is too wide. The rest stays
                    // in `line`, where following words may still join it.
                    size_t cut = line.size() - 1;
                    while (cut > 1 && Width(hdc, line.substr(0, cut)) > maxWidth) --cut;
                    lines.push_back(line.substr(0, cut));
                    line = line.substr(cut);
                }
                i = k;
            } else {
                lines.push_back(line);
                line.clear();
                // Going on from j drops the blanks at the break, so the next line starts with its
                // word.
                i = j;
            }
        }
        if (!line.empty()) lines.push_back(line);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}

BOOL CALLBACK MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = FindWnd(hwnd);
    if (!w || !w->dlg) return FALSE;
    DialogInfo& d = *w->dlg;
    switch (msg) {
        case WM_INITDIALOG: return FALSE;
        case WM_COMMAND: {
            int id = wParam;
            // Only an id the box has a button for can end it. Escape arrives as IDCANCEL, so a
            // Yes/No or an Abort/Retry/Ignore box stays open on it.
            bool has = std::find(d.mbButtons.begin(), d.mbButtons.end(), id) != d.mbButtons.end();
            // Escape or the system menu closes a box of one OK button too.
            if (!has && id == IDCANCEL && d.mbButtons.size() == 1 && d.mbButtons[0] == IDOK) id = IDOK, has = true;
            // The first answer stands; a later command does not replace it. Setting `ended` is
            // what makes RunModalLoop stop, after which RunModal reads `result` and destroys the
            // window.
            if (has && !d.ended) {
                d.result = id;
                d.ended = true;
            }
            return TRUE;
        }
        case WM_PAINT: {
            faults::PlatformScope platform;
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            if (!hdc) return TRUE;
            // BeginPaint can send messages whose handlers may destroy the window, so it is looked
            // up again, and from here on the dialog data is read through the new pointer instead
            // of `d`.
            if ((w = FindWnd(hwnd)) == nullptr) return TRUE;
            if (w->dlg->icon) DrawSystemIcon(hdc, w->dlg->ptIcon.x, w->dlg->ptIcon.y, w->dlg->icon);
            HGDIOBJ oldFont = SelectObject(hdc, gdi::SystemFont());
            SetTextColor(hdc, SysColor(COLOR_WINDOWTEXT));
            SetBkMode(hdc, TRANSPARENT);
            TEXTMETRIC tm{};
            GetTextMetrics(hdc, &tm);
            int lh = tm.tmHeight > 0 ? tm.tmHeight : 16;
            RECT rt = w->dlg->rcText;
            // The text is wrapped anew for each paint, in the system font that the layout also
            // measured with. A different font here would break the lines elsewhere than the box
            // was sized for.
            std::vector<std::string> lines = Wrap(hdc, w->dlg->mbText, rt.right - rt.left);
            int y = rt.top;
            for (const std::string& ln : lines) {
                if (!ln.empty()) TextOut(hdc, rt.left, y, ln.c_str(), INT(ln.size()));
                y += lh;
            }
            if (oldFont) SelectObject(hdc, oldFont);
            EndPaint(hwnd, &ps);
            return TRUE;
        }
        default: return FALSE;
    }
}

// Scales a dialog unit to pixels, rounding to nearest for the non-negative values used here: 6
// units at a base height of 13 give (78 + 4) / 8 = 10.
int MulDivRound(int a, int b, int c) { return (a * b + c / 2) / c; }

}  // namespace

int MessageBoxInternal(HWND hwndOwner, const std::string& text, const std::string& caption, UINT style) {
    HWND owner = 0;
    // A child passed as owner stands for its top-level window, since that is what RunModal must
    // disable. The desktop or an unknown handle leaves the box without an owner.
    if (Wnd* o = FindWnd(hwndOwner)) owner = TopLevel(o) == Desktop() ? 0 : TopLevel(o)->hwnd;
    auto info = std::make_unique<DialogInfo>();
    info->proc = MessageBoxProc;
    info->platformProc = true;
    info->msgBox = true;
    info->mbStyle = style;
    info->mbText = text;
    info->font = gdi::SystemFont();
    DialogBaseUnits(info->font, info->baseX, info->baseY);
    std::vector<BoxButton> buttons = ButtonsFor(style);
    for (auto& b : buttons) info->mbButtons.push_back(b.id);
    // The default is clamped to the last button: asking for the third button of a Yes/No box gives
    // index min(2, 1) = 1, which is No.
    size_t defIndex = std::min<size_t>((style & MB_DEFMASK) >> 8, buttons.size() - 1);
    info->mbDefault = buttons[defIndex].id;
    info->icon = IconFor(style);

    // Layout, in pixels from the system font's dialog units.
    int bx = info->baseX, by = info->baseY;
    int mx = MulDivRound(8, bx, 4), my = MulDivRound(6, by, 8);
    int bw = MulDivRound(40, bx, 4), bh = MulDivRound(14, by, 8), gap = MulDivRound(6, bx, 4);
    DWORD boxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD exStyle = WS_EX_DLGMODALFRAME | ((style & MB_SYSTEMMODAL) ? WS_EX_TOPMOST : 0);
    Insets in = NonClientInsets(boxStyle, exStyle, true);
    int textLeft = mx + (info->icon ? 32 + mx : 0);
    // Limits the whole window, frame included, to five eighths of the screen as far as the text
    // decides it. On a 640 pixel screen with base width 8, an icon and a 5 pixel frame, that is
    // 400 - 64 - 16 - 10 = 310.
    int maxText = gdi::ScreenWidth() * 5 / 8 - textLeft - mx - in.left - in.right;
    // Keeps the wrap width positive on a very narrow screen.
    maxText = std::max(maxText, bx * 8);
    int textW = 0, textH = 0;
    {
        faults::PlatformScope platform;
        HDC hdc = gdi::CreateScreenDC();
        if (hdc) {
            HGDIOBJ old = SelectObject(hdc, info->font);
            TEXTMETRIC tm{};
            GetTextMetrics(hdc, &tm);
            int lh = tm.tmHeight > 0 ? tm.tmHeight : 16;
            std::vector<std::string> lines = Wrap(hdc, text, maxText);
            for (auto& ln : lines) textW = std::max(textW, Width(hdc, ln));
            textH = lh * int(lines.size());
            int capW = Width(hdc, caption) + 2 * 20;
            // A long caption widens the text area, so the title is not cut off merely because the
            // message is short.
            textW = std::max(textW, capW - textLeft - mx);
            if (old) SelectObject(hdc, old);
            gdi::DestroyScreenDC(hdc);
        }
    }
    int n = int(buttons.size());
    int buttonsW = n * bw + (n - 1) * gap;
    int contentH = std::max(textH, info->icon ? 32 : 0);
    int cw = std::max(textLeft + textW + mx, buttonsW + 2 * mx);
    // Text lower than the 32 pixel icon is centred beside it: one line of 16 pixels starts 8 below
    // the top margin.
    int textTop = my + (info->icon && textH < 32 ? (32 - textH) / 2 : 0);
    // The extra pixel makes the rectangle wider than the widest measured line, so those lines
    // still fit when WM_PAINT wraps to this width.
    info->rcText = RECT{INT(textLeft), INT(textTop), INT(textLeft + std::max(textW, 1) + 1), INT(textTop + textH)};
    info->ptIcon = POINT{INT(mx), INT(my)};
    int buttonsTop = my + contentH + my;
    int ch = buttonsTop + bh + my;
    int wcx = cw + in.left + in.right, wcy = ch + in.top + in.bottom;
    // A box larger than the screen starts at 0, which keeps its caption and system menu in reach.
    int wx = std::max(0, (gdi::ScreenWidth() - wcx) / 2), wy = std::max(0, (gdi::ScreenHeight() - wcy) / 2);

    // The window takes over `info` here, so the pointer must not be used afterwards; the button
    // loop works from the local `buttons` and `defIndex`.
    HWND hbox = CreateWindowInternal(exStyle, kMessageBoxClass, caption.c_str(), boxStyle, wx, wy, wcx, wcy, owner,
                                     0, 0, nullptr, std::move(info));
    if (!hbox) return 0;
    HWND defButton = 0;
    int x = (cw - buttonsW) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        DWORD bs = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // Only the first button opens a group, so the arrow keys treat all of them as one.
        if (i == 0) bs |= WS_GROUP;
        HWND hb = CreateWindowInternal(0, "BUTTON", buttons[i].label, bs, x, buttonsTop, bw, bh, hbox,
                                       WORD(buttons[i].id), 0, nullptr);
        if (!hb) {
            DestroyWindowInternal(hbox);
            return 0;
        }
        SendMessageInternal(hb, WM_SETFONT, gdi::SystemFont(), 0);
        if (i == defIndex) defButton = hb;
        x += bw + gap;
    }
    // Creating the buttons and setting their fonts sends messages, and the box may be gone by now.
    if (!FindWnd(hbox)) return 0;
    // The focus is set from the callback, which RunModal calls once the box is shown and before
    // its loop starts. The captured locals stay valid because RunModal returns only after the box
    // is done.
    return RunModal(hbox, owner, (style & MB_SYSTEMMODAL) != 0, MSGF_MESSAGEBOX, false, [&] {
        if (defButton) SetDialogFocus(hbox, defButton);
    });
}

}  // namespace vt::user

using namespace vt::user;

INT WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle) {
    VT_USER_ENTRY("MessageBox", 0);
    if (hwndParent && !FindWnd(hwndParent)) return 0;
    // Both strings are copied before the box runs, because other windows keep getting messages
    // meanwhile and the caller's buffers could change. The copies also serve the trace, written
    // once the answer is known.
    std::string text = lpszText ? lpszText : "";
    std::string caption = lpszTitle && *lpszTitle ? lpszTitle : "Error";
    int answer = MessageBoxInternal(hwndParent, text, caption, fuStyle);
    vt::trace::Emit("box", {{"text", text}, {"caption", caption}, {"style", unsigned(fuStyle)}, {"answer", answer}});
    return INT(answer);
}
