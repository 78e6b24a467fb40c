// Dialog boxes from templates: parsing RT_DIALOG, dialog units from the
// dialog font, creating the dialog and its controls, DialogBox's modal run.
#include <algorithm>
#include <optional>

#include "platform/gdi/screen.h"
#include "platform/gdi/wm.h"
#include "platform/base/trace.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

namespace {

// A forward cursor over the template bytes. Reads check the remaining length first, and a read
// past the end returns false and sets fail_, which is never reset.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool Byte(uint8_t& v) {
        if (pos_ + 1 > n_) return fail_ = true, false;
        v = p_[pos_++];
        return true;
    }
    bool Word(uint16_t& v) {
        if (pos_ + 2 > n_) return fail_ = true, false;
        // Low byte first, put together bytewise because template fields need not be aligned: 34 12
        // reads as 0x1234.
        v = uint16_t(p_[pos_] | p_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool Dword(uint32_t& v) {
        uint16_t lo, hi;
        if (!Word(lo) || !Word(hi)) return false;
        v = uint32_t(lo) | uint32_t(hi) << 16;
        return true;
    }
    // The terminating zero must lie inside the buffer; reaching the end without one is a failure,
    // even though s then holds the bytes read. An empty string still consumes one byte.
    bool String(std::string& s) {
        s.clear();
        while (pos_ < n_ && p_[pos_]) s += char(p_[pos_++]);
        if (pos_ >= n_) return fail_ = true, false;
        ++pos_;
        return true;
    }
    bool Skip(size_t k) {
        if (pos_ + k > n_) return fail_ = true, false;
        pos_ += k;
        return true;
    }
    // Gives 0 at the end without setting fail_, so the caller falls through to a real read, which
    // then reports the failure.
    uint8_t Peek() const { return pos_ < n_ ? p_[pos_] : 0; }
    bool Failed() const { return fail_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool fail_ = false;
};

// One-byte class codes used in place of a name. Null for an unknown code makes the parser reject
// the whole template.
const char* PredefinedClass(uint8_t b) {
    switch (b) {
        case 0x80: return "BUTTON";
        case 0x81: return "EDIT";
        case 0x82: return "STATIC";
        case 0x83: return "LISTBOX";
        case 0x84: return "SCROLLBAR";
        case 0x85: return "COMBOBOX";
        default: return nullptr;
    }
}

// Rounds to nearest, halves away from zero for a positive c: 2 * 7 / 4 is (14 + 2) / 4 = 4, and -2
// * 7 / 4 gives -4. A zero divisor yields 0.
int MulDivRound(int a, int b, int c) { return c ? (a * b + (a * b >= 0 ? c / 2 : -c / 2)) / c : 0; }

}  // namespace

// Fields are read strictly in the order they are stored, so one wrong size would shift everything
// after it. On false, t may be partly filled and must not be used.
bool ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& t) {
    Reader r(data, size);
    uint8_t count = 0;
    uint16_t x, y, cx, cy;
    if (!r.Dword(t.style) || !r.Byte(count) || !r.Word(x) || !r.Word(y) || !r.Word(cx) || !r.Word(cy)) return false;
    // Coordinates are signed words: 0xFFFF means -1, not 65535.
    t.x = int16_t(x), t.y = int16_t(y), t.cx = int16_t(cx), t.cy = int16_t(cy);
    if (!r.String(t.menu) || !r.String(t.className) || !r.String(t.caption)) return false;
    // The point size and face are present only with this style bit; reading them without it would
    // eat the first item's bytes.
    if (t.style & DS_SETFONT) {
        uint16_t pt;
        if (!r.Word(pt) || !r.String(t.face)) return false;
        t.pointSize = pt;
    }
    t.items.clear();
    for (int i = 0; i < count; ++i) {
        DialogItem it;
        uint16_t ix, iy, icx, icy, id;
        if (!r.Word(ix) || !r.Word(iy) || !r.Word(icx) || !r.Word(icy) || !r.Word(id) || !r.Dword(it.style))
            return false;
        it.x = int16_t(ix), it.y = int16_t(iy), it.cx = int16_t(icx), it.cy = int16_t(icy), it.id = id;
        // A first byte with the high bit set is a class code; anything else begins a class name.
        if (r.Peek() & 0x80) {
            uint8_t b = 0;
            r.Byte(b);
            const char* name = PredefinedClass(b);
            if (!name) return false;
            it.className = name;
        } else if (!r.String(it.className)) {
            return false;
        }
        // 0xFF announces a resource number instead of text: FF 05 00 becomes "#5".
        if (r.Peek() == 0xFF) {
            uint8_t b = 0;
            uint16_t ord = 0;
            if (!r.Byte(b) || !r.Word(ord)) return false;
            it.text = "#" + std::to_string(ord);
        } else if (!r.String(it.text)) {
            return false;
        }
        // The item's creation data is stepped over, not kept; controls are later created with a
        // null parameter.
        uint8_t extra = 0;
        if (!r.Byte(extra) || !r.Skip(extra)) return false;
        t.items.push_back(std::move(it));
    }
    return !r.Failed();
}

// Dialog base units of a font: the average width of the letters a..z and
// A..Z, rounded, and the character height.
void DialogBaseUnits(HFONT font, int& baseX, int& baseY) {
    faults::PlatformScope platform;
    // These values stand if no DC can be had; otherwise each is replaced only by a usable
    // measurement.
    baseX = 8;
    baseY = 16;
    HDC hdc = gdi::CreateScreenDC();
    if (!hdc) return;
    HGDIOBJ old = SelectObject(hdc, font);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    DWORD ext = GetTextExtent(hdc, kLetters, 52);
    TEXTMETRIC tm{};
    if (GetTextMetrics(hdc, &tm) && tm.tmHeight > 0) baseY = tm.tmHeight;
    // Divides by 52 with rounding, in two steps: an extent of 390 gives 15, then 16 / 2 = 8, for
    // an average of 7.5.
    if (LOWORD(ext)) baseX = (LOWORD(ext) / 26 + 1) / 2;
    if (baseX <= 0) baseX = 1;
    // The DC must not go away with the caller's font still selected into it.
    if (old) SelectObject(hdc, old);
    gdi::DestroyScreenDC(hdc);
}

// A horizontal unit is a quarter of baseX, a vertical one an eighth of baseY. Position and size
// are rounded apart: with baseX 7, x 2 and cx 2 give 4 + 4, a right edge of 8, while 4 units alone
// make 7.
RECT DialogUnitsToPixels(const DialogInfo& d, int x, int y, int cx, int cy) {
    int l = MulDivRound(x, d.baseX, 4), t = MulDivRound(y, d.baseY, 8);
    return RECT{INT(l), INT(t), INT(l + MulDivRound(cx, d.baseX, 4)), INT(t + MulDivRound(cy, d.baseY, 8))};
}

// Sets own only for a font created here, which someone must then delete; the system and dialog
// fonts are shared and must not be.
HFONT DialogFontFor(const DialogTemplate& t, bool& own) {
    own = false;
    if (!(t.style & DS_SETFONT)) return gdi::SystemFont();
    if (SameClassName(t.face, "MS Sans Serif") && t.pointSize == 8) return gdi::DialogFont();
    faults::PlatformScope platform;
    // Bold, as 3.1's dialog manager made the font a template names.
    HFONT f = CreateFont(INT(-(t.pointSize * 96 + 36) / 72), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                         VARIABLE_PITCH | FF_SWISS, t.face.c_str());
    if (!f) return gdi::DialogFont();
    own = true;
    return f;
}

// The font comes first because its units size the window and the controls. Messages sent on the
// way run program code that may destroy the dialog, hence the repeated FindWnd checks before hDlg
// is used again. Any failure returns 0.
HWND CreateDialogFromTemplate(HINSTANCE hinst, const DialogTemplate& t, HWND owner, DLGPROC proc) {
    auto info = std::make_unique<DialogInfo>();
    info->proc = proc;
    info->font = DialogFontFor(t, info->ownFont);
    DialogBaseUnits(info->font, info->baseX, info->baseY);
    HFONT font = info->font;
    bool setFont = (t.style & DS_SETFONT) != 0;
    // info is moved into the new window below, so the units and the font handle are copied while
    // it is still here.
    DialogInfo units = *info;
    units.mbText.clear();

    // Created hidden, so that creation itself does not show a dialog without its controls.
    DWORD style = t.style & ~WS_VISIBLE;
    DWORD exStyle = (style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    RECT client = DialogUnitsToPixels(units, t.x, t.y, t.cx, t.cy);
    Insets in = NonClientInsets(style, exStyle, true);
    int ox = 0, oy = 0;
    Wnd* o = FindWnd(owner);
    // Template positions count from the owner's client area, unless DS_ABSALIGN makes them screen
    // positions.
    if (o && !(style & DS_ABSALIGN)) ox = o->rcClient.left, oy = o->rcClient.top;
    // The template measures the client area, so the frame is added around it: a client left of 40
    // with an inset of 4 puts the window at 36.
    int wx = ox + client.left - in.left, wy = oy + client.top - in.top;
    int wcx = client.right - client.left + in.left + in.right;
    int wcy = client.bottom - client.top + in.top + in.bottom;
    // Keep the dialog on the screen.
    int sw = gdi::ScreenWidth(), sh = gdi::ScreenHeight();
    // The outer max wins when the dialog is larger than the screen: 700 wide on 640 gives min(wx,
    // -60), then 0, keeping the top left corner visible.
    wx = std::max(0, std::min(wx, sw - wcx));
    wy = std::max(0, std::min(wy, sh - wcy));

    std::string cls = t.className.empty() ? std::string(kDialogClass) : t.className;
    if (style & WS_CHILD) style &= ~WS_CHILD;
    HWND hDlg = CreateWindowInternal(exStyle, cls.c_str(), t.caption.c_str(), style, wx, wy, wcx, wcy, owner, 0,
                                     hinst, nullptr, std::move(info));
    if (!hDlg) return 0;
    // Without DS_SETFONT the font only supplies the units, and neither the dialog nor its controls
    // are sent it.
    if (setFont) SendMessageInternal(hDlg, WM_SETFONT, font, 0);
    for (const DialogItem& it : t.items) {
        if (!FindWnd(hDlg)) return 0;
        RECT r = DialogUnitsToPixels(units, it.x, it.y, it.cx, it.cy);
        HWND hc = CreateWindowInternal(0, it.className.c_str(), it.text.c_str(), it.style | WS_CHILD, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, hDlg, it.id, hinst, nullptr);
        // One control that cannot be created fails the whole dialog.
        if (!hc) {
            DestroyWindowInternal(hDlg);
            return 0;
        }
        if (setFont) SendMessageInternal(hc, WM_SETFONT, font, 0);
    }
    if (!FindWnd(hDlg)) return 0;
    HWND first = NextTabItem(FindWnd(hDlg), 0, false);
    // A nonzero answer asks for the default focus; zero means the procedure has placed the focus
    // itself, so it is left alone.
    LRESULT init = SendMessageInternal(hDlg, WM_INITDIALOG, first, 0);
    if (!FindWnd(hDlg)) return 0;
    // The focus goes to the first enabled tab stop as it is after the
    // initialisation, which may have enabled or disabled controls.
    if (init) first = NextTabItem(FindWnd(hDlg), 0, false);
    if (init && first && FindWnd(first)) SetDialogFocus(hDlg, first);
    return hDlg;
}

// Gives -1 if the dialog could not be created, otherwise what RunModal returns. An empty shown is
// allowed.
int RunDialogInternal(HINSTANCE hinst, const DialogTemplate& t, HWND owner, DLGPROC proc,
                      const std::function<void(HWND)>& shown) {
    HWND hDlg = CreateDialogFromTemplate(hinst, t, owner, proc);
    if (!hDlg) return -1;
    return RunModal(hDlg, owner, (t.style & DS_SYSMODAL) != 0, MSGF_DIALOGBOX, (t.style & DS_NOIDLEMSG) != 0,
                    [&] {
                        if (shown) shown(hDlg);
                    });
}

}  // namespace vt::user

using namespace vt::user;

// Each early exit returns -1, the same value a program could pass to EndDialog.
INT WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc) {
    VT_USER_ENTRY("DialogBox", -1);
    if (!lpszDlgTemp) return -1;
    if (hwndOwner && !FindWnd(hwndOwner)) return -1;
    const vt::kernel::ResourceEntry* res = vt::kernel::LookupResource(RT_DIALOG, lpszDlgTemp);
    if (!res) return -1;
    DialogTemplate t;
    if (!ParseDialogTemplate(res->data, res->size, t)) return -1;
    HWND owner = 0;
    // The owner is raised to its top-level window, so a control given as owner stands for the
    // window it sits in; the desktop counts as no owner.
    if (Wnd* o = FindWnd(hwndOwner)) owner = TopLevel(o) == Desktop() ? 0 : TopLevel(o)->hwnd;
    // The name may be a number packed into the pointer, so it is tested before being read as a
    // string: a packed 100 gives id 100 and an empty idText.
    std::string idText = IS_INTRESOURCE(lpszDlgTemp) ? "" : lpszDlgTemp;
    int id = IS_INTRESOURCE(lpszDlgTemp) ? int(uintptr_t(lpszDlgTemp)) : 0;
    bool shown = false;
    int result = RunDialogInternal(hinst, t, owner, dlgprc, [&](HWND) {
        shown = true;
        if (IS_INTRESOURCE(lpszDlgTemp))
            vt::trace::Emit("dialog", {{"id", id}, {"caption", t.caption}});
        else
            vt::trace::Emit("dialog", {{"id", idText}, {"caption", t.caption}});
    });
    // If the callback never ran, no "dialog" event was written, so there is no "enddialog" either
    // and the result becomes -1.
    if (!shown) return -1;
    if (IS_INTRESOURCE(lpszDlgTemp))
        vt::trace::Emit("enddialog", {{"id", id}, {"result", result}});
    else
        vt::trace::Emit("enddialog", {{"id", idText}, {"result", result}});
    return INT(result);
}

// Only records the result and raises a flag; the window is not destroyed here, so the calling
// procedure can still use it. A second call replaces the result.
void WINAPI EndDialog(HWND hwndDlg, INT nResult) {
    VT_USER_ENTRY("EndDialog", );
    Wnd* w = FindWnd(hwndDlg);
    if (!w || !w->dlg) return;
    w->dlg->result = nResult;
    w->dlg->ended = true;
}

// Searches direct children only and returns the first match. The id is cut to 16 bits, so -1 finds
// a control whose id is 0xFFFF.
HWND WINAPI GetDlgItem(HWND hwndDlg, INT idControl) {
    VT_FAULT("GetDlgItem", 0);
    Wnd* w = FindWnd(hwndDlg);
    if (!w) return 0;
    for (Wnd* c : w->children)
        if (c->id == WORD(idControl)) return c->hwnd;
    return 0;
}

INT WINAPI GetDlgCtrlID(HWND hwnd) {
    Wnd* w = FindWnd(hwnd);
    return w && w->Child() ? INT(w->id) : 0;
}

// A 0 may mean that the control is missing or that it answered 0.
LRESULT WINAPI SendDlgItemMessage(HWND hwndDlg, INT idDlgItem, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    VT_USER_ENTRY("SendDlgItemMessage", 0);
    HWND h = GetDlgItem(hwndDlg, idDlgItem);
    return h ? SendMessageInternal(h, uMsg, wParam, lParam) : 0;
}

void WINAPI SetDlgItemText(HWND hwndDlg, INT idControl, LPCSTR lpsz) {
    VT_USER_ENTRY("SetDlgItemText", );
    HWND h = GetDlgItem(hwndDlg, idControl);
    if (!h) return;
    // Must live until the send returns, as the message carries the pointer it wraps.
    PointerParam p(lpsz ? lpsz : "");
    SendMessageInternal(h, WM_SETTEXT, 0, p.lParam());
}

INT WINAPI GetDlgItemText(HWND hwndDlg, INT idControl, LPSTR lpsz, INT cbMax) {
    VT_USER_ENTRY("GetDlgItemText", 0);
    HWND h = GetDlgItem(hwndDlg, idControl);
    if (!h || !lpsz || cbMax <= 0) return 0;
    // Leaves an empty string if the control does not answer WM_GETTEXT. cbMax includes the
    // terminator, so 5 leaves room for four characters.
    lpsz[0] = '\0';
    PointerParam p(lpsz);
    return INT(SendMessageInternal(h, WM_GETTEXT, WPARAM(cbMax), p.lParam()));
}

void WINAPI CheckDlgButton(HWND hwndDlg, INT idButton, UINT uCheck) {
    VT_USER_ENTRY("CheckDlgButton", );
    HWND h = GetDlgItem(hwndDlg, idButton);
    if (h) SendMessageInternal(h, BM_SETCHECK, WPARAM(uCheck), 0);
}

// 0 stands both for an unchecked button and for a missing one.
UINT WINAPI IsDlgButtonChecked(HWND hwndDlg, INT idButton) {
    VT_USER_ENTRY("IsDlgButtonChecked", 0);
    HWND h = GetDlgItem(hwndDlg, idButton);
    return h ? UINT(SendMessageInternal(h, BM_GETCHECK, 0, 0)) : 0;
}

void WINAPI MapDialogRect(HWND hwndDlg, RECT FAR* lprc) {
    Wnd* w = FindWnd(hwndDlg);
    if (!w || !w->dlg || !lprc) return;
    // Each edge on its own, as Windows rounds them.
    RECT a = DialogUnitsToPixels(*w->dlg, lprc->left, lprc->top, 0, 0);
    // Right and bottom are converted as positions, not sizes: with baseX 7, edges 2 and 4 become 4
    // and 7, a width of 3, where a width of 2 units would make 4.
    RECT b = DialogUnitsToPixels(*w->dlg, lprc->right, lprc->bottom, 0, 0);
    *lprc = RECT{a.left, a.top, b.left, b.top};
}
