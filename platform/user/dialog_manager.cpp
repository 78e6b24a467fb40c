// The dialog manager: DefDlgProc, the dialog class, keyboard navigation
// (Tab, arrows within groups, Enter, Escape, mnemonics) and IsDialogMessage.
#include <cctype>

#include "platform/user/controls/controls.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

namespace {

// Gives dialogs their default behaviour and keyboard handling. DialogMessage takes a message from
// the loop, asks the control through WM_GETDLGCODE which keys it wants, and turns the rest into
// focus moves, clicks or WM_COMMAND. DefDlgProcInternal lets the dialog's own procedure answer
// first and supplies the defaults. Both share the DialogInfo, which holds the saved focus and the
// default button id. Even a query is a sent message that can run program code, so windows are
// often kept as handles and looked up again.
UINT DlgCode(HWND h, const MSG* msg) {
    PointerParam p(msg);
    return UINT(SendMessageInternal(h, WM_GETDLGCODE, 0, p.lParam()));
}

bool Usable(const Wnd* c) { return c->Visible() && !(c->style & WS_DISABLED); }

int IndexOf(const Wnd* dlg, HWND h) {
    for (size_t i = 0; i < dlg->children.size(); ++i)
        if (dlg->children[i]->hwnd == h) return int(i);
    return -1;
}

// The dialog's direct child that holds `h`, or 0.
HWND ControlOf(Wnd* dlg, HWND h) {
    // Climbs from h until the parent is the dialog, so focus in the edit inside a combo box counts
    // as the combo box. The dialog itself gives 0.
    for (Wnd* w = FindWnd(h); w; w = w->parent)
        if (w->parent == dlg) return w->hwnd;
    return 0;
}

// The character after a single '&' in a label, upper case, or 0.
int MnemonicOf(const std::string& s) {
    // A doubled '&&' is a literal and skipped as a pair, and an '&' at the very end is ignored:
    // "R&&D &Log" gives 'L'.
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '&') continue;
        if (s[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::toupper(static_cast<unsigned char>(s[i + 1]));
    }
    return 0;
}

std::string TextOf(HWND h) {
    char buf[256] = {};
    PointerParam p(buf);
    SendMessageInternal(h, WM_GETTEXT, sizeof buf, p.lParam());
    return buf;
}

// A disabled button's command is refused with a beep, even when it comes from Enter or Escape.
// When no child has the id the command is still sent, with 0 as the button handle.
void Command(HWND hDlg, int id) {
    HWND btn = 0;
    if (Wnd* d = FindWnd(hDlg))
        for (Wnd* c : d->children)
            if (c->id == WORD(id)) {
                btn = c->hwnd;
                break;
            }
    if (Wnd* b = FindWnd(btn); b && (b->style & WS_DISABLED)) {
        MessageBeepInternal(0);
        return;
    }
    SendMessageInternal(hDlg, WM_COMMAND, WPARAM(id), MAKELONG(btn, BN_CLICKED));
}

int DefaultId(HWND hDlg) {
    LRESULT def = SendMessageInternal(hDlg, DM_GETDEFID, 0, 0);
    return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

bool Mnemonic(Wnd* dlg, int ch) {
    int want = std::toupper(ch & 0xFF);
    if (!want) return false;
    HWND hDlg = dlg->hwnd;
    size_t n = dlg->children.size();
    int start = IndexOf(dlg, ControlOf(dlg, FocusWindow()));
    // The search starts after the focused control and reaches that control last, so controls
    // sharing a letter can take turns: with 5 children and the focus at 3 the order is 4, 0, 1, 2,
    // 3. Without a focused control start is -1 and child 0 comes first.
    for (size_t k = 1; k <= n; ++k) {
        Wnd* d = FindWnd(hDlg);
        // The messages sent in this loop can destroy the dialog or change its children; a changed
        // count would make the index meaningless, so the search stops.
        if (!d || d->children.size() != n) return false;
        Wnd* c = d->children[(size_t(start + int(n)) + k) % n];
        if (!Usable(c)) continue;
        // An edit's text is what the user typed, perhaps a password: it has
        // no mnemonic and is never read for one.
        if (DlgCode(c->hwnd, nullptr) & DLGC_HASSETSEL) continue;
        if (MnemonicOf(TextOf(c->hwnd)) != want) continue;
        HWND hc = c->hwnd;
        UINT code = DlgCode(hc, nullptr);
        if (code & DLGC_STATIC) {
            // A label gives the focus to the control that follows it.
            HWND next = NextTabItem(d, hc, false);
            if (next && next != hc) SetDialogFocus(hDlg, next);
            return true;
        }
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            SendMessageInternal(hc, BM_CLICK_PRIVATE, 0, 0);
            return true;
        }
        // Controls other than push buttons take the focus first; check boxes and radio buttons are
        // then clicked as well.
        SetDialogFocus(hDlg, hc);
        if (code & DLGC_BUTTON) SendMessageInternal(hc, BM_CLICK_PRIVATE, 0, 0);
        return true;
    }
    return false;
}

void RestoreFocus(Wnd* d) {
    HWND hDlg = d->hwnd;
    // Focus already on a control is left alone. Otherwise the saved control is used if it still
    // exists, belongs to this dialog and is usable, and failing that the first tab stop.
    if (IsDescendant(FindWnd(FocusWindow()), d) && FocusWindow() != hDlg) return;
    HWND target = d->dlg->focusSave;
    Wnd* t = FindWnd(target);
    if (!t || !IsDescendant(t, d) || !Usable(t)) target = NextTabItem(d, 0, false);
    if (target) SetDialogFocus(hDlg, target);
}

bool IsPushButton(UINT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// The id of the default push button the dialog was made with (0 for none),
// read once, before the focus first moves the border.
WORD TemplateDefId(Wnd* d) {
    if (!d->dlg->tmplDefKnown) {
        // Set before the queries go out, so a nested call made while they run returns what is
        // known and does not start another scan.
        d->dlg->tmplDefKnown = true;
        std::vector<HWND> kids;
        for (Wnd* k : d->children) kids.push_back(k->hwnd);
        for (HWND k : kids)
            if (DlgCode(k, nullptr) & DLGC_DEFPUSHBUTTON) {
                if (Wnd* kw = FindWnd(k)) d->dlg->tmplDefId = kw->id;
                break;
            }
    }
    return d->dlg->tmplDefId;
}

WORD DialogDefId(Wnd* d) { return d->dlg->defIdSet ? d->dlg->defId : TemplateDefId(d); }

// Replaces the low four bits, the button type, and keeps the rest of the low word: 0x0010 becomes
// 0x0011 for BS_DEFPUSHBUTTON. TRUE asks the button to redraw.
void SetButtonType(HWND h, DWORD type) {
    DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
    SendMessageInternal(h, BM_SETSTYLE, WPARAM((style & 0xFFF0) | type), TRUE);
}

// Windows 3.1's rule: a push button with the focus is the default one and
// draws the thick border; when the focus is elsewhere in the dialog the
// dialog's default id has it.  At most one button carries the border.
void CheckDefPushButton(Wnd* d, HWND focus) {
    HWND hDlg = d->hwnd;
    WORD defId = DialogDefId(d);
    HWND ctl = ControlOf(d, focus);
    HWND newDef = 0;
    if (ctl && IsPushButton(DlgCode(ctl, nullptr))) {
        newDef = ctl;
    } else {
        for (Wnd* k : d->children)
            if (defId && k->id == defId) {
                if (IsPushButton(DlgCode(k->hwnd, nullptr))) newDef = k->hwnd;
                break;
            }
    }
    std::vector<HWND> kids;
    for (Wnd* k : d->children) kids.push_back(k->hwnd);
    // Old borders go before the new one is set, and buttons already in the right state get no
    // BM_SETSTYLE, which avoids needless redrawing.
    for (HWND k : kids)
        if (k != newDef && FindWnd(k) && (DlgCode(k, nullptr) & DLGC_DEFPUSHBUTTON)) SetButtonType(k, BS_PUSHBUTTON);
    if (newDef && FindWnd(hDlg) && FindWnd(newDef) && (DlgCode(newDef, nullptr) & DLGC_UNDEFPUSHBUTTON))
        SetButtonType(newDef, BS_DEFPUSHBUTTON);
}

LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcInternal(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND NextTabItem(Wnd* dlg, HWND from, bool previous) {
    size_t n = dlg->children.size();
    if (!n) return 0;
    int start = from ? IndexOf(dlg, ControlOf(dlg, from)) : -1;
    // Without a starting control the index is set so that the first step lands on child 0 going
    // forward or the last child going back: with 4 children, (3 + 1) % 4 = 0 and (0 + 8 - 1) % 4 =
    // 3. The final step returns to the start, so a lone tab stop finds itself.
    if (start < 0) start = previous ? 0 : int(n) - 1;
    for (size_t k = 1; k <= n; ++k) {
        size_t i = previous ? (size_t(start) + n * 2 - k) % n : (size_t(start) + k) % n;
        Wnd* c = dlg->children[i];
        if (!(c->style & WS_TABSTOP) || !Usable(c)) continue;
        // Group boxes and labels never take the focus, tab stop or not.
        if (DlgCode(c->hwnd, nullptr) & DLGC_STATIC) continue;
        return c->hwnd;
    }
    return from;
}

HWND NextGroupItem(Wnd* dlg, HWND from, bool previous) {
    auto& kids = dlg->children;
    int at = IndexOf(dlg, ControlOf(dlg, from));
    if (at < 0) return from;
    // The group runs from the nearest WS_GROUP control at or before this one, or child 0, up to
    // but not including the next.
    int first = at;
    while (first > 0 && !(kids[size_t(first)]->style & WS_GROUP)) --first;
    int end = at + 1;
    while (end < int(kids.size()) && !(kids[size_t(end)]->style & WS_GROUP)) ++end;
    int n = end - first;
    for (int k = 1; k < n; ++k) {
        // Wraps within the group: for children 2 to 5, forward from 5 gives 2 + (3 + 1) % 4 = 2,
        // and back from 2 gives 2 + (0 + 3) % 4 = 5.
        int i = first + ((at - first + (previous ? n - k : k)) % n);
        Wnd* c = kids[size_t(i)];
        if (Usable(c) && !(DlgCode(c->hwnd, nullptr) & DLGC_STATIC)) return c->hwnd;
    }
    return from;
}

void SetDialogFocus(HWND hDlg, HWND hCtl) {
    if (!FindWnd(hCtl)) return;
    UINT code = DlgCode(hCtl, nullptr);
    SetFocusInternal(hCtl);
    // Selects from 0 to 32767, but only if the focus stayed here, since a focus handler may have
    // moved it on.
    if ((code & DLGC_HASSETSEL) && FocusWindow() == hCtl) SendMessageInternal(hCtl, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
}

LRESULT DefDlgProcInternal(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = FindWnd(hDlg);
    if (!w || !w->dlg) return DefWindowProcInternal(hDlg, msg, wParam, lParam);
    if (DLGPROC proc = w->dlg->proc) {
        // The dialog's procedure first; what it handles is its answer.
        BOOL handled;
        if (w->dlg->platformProc) {
            handled = proc(hDlg, msg, wParam, lParam);
        } else {
            faults::ProgramScope program;
            handled = proc(hDlg, msg, wParam, lParam);
        }
        if (handled) {
            // For the listed messages the procedure's own return value is the answer. For others a
            // true return means the answer is in DWL_MSGRESULT, read only while the window still
            // exists.
            switch (msg) {
                case WM_CTLCOLOR:
                case WM_COMPAREITEM:
                case WM_VKEYTOITEM:
                case WM_CHARTOITEM:
                case WM_QUERYDRAGICON:
                case WM_INITDIALOG: return LRESULT(WORD(handled));
                default: return FindWnd(hDlg) ? GetWindowLong(hDlg, DWL_MSGRESULT) : 0;
            }
        }
        if ((w = FindWnd(hDlg)) == nullptr || !w->dlg) return 0;
    }
    faults::PlatformScope platform;
    switch (msg) {
        case WM_INITDIALOG: return 0;
        // Closing destroys nothing here: it posts the IDCANCEL command for the procedure to act
        // on, unless that button is disabled.
        case WM_CLOSE: {
            HWND c = 0;
            for (Wnd* k : w->children)
                if (k->id == IDCANCEL) c = k->hwnd;
            if (Wnd* k = FindWnd(c); k && (k->style & WS_DISABLED)) {
                MessageBeepInternal(0);
                return 0;
            }
            PostMessageInternal(hDlg, WM_COMMAND, IDCANCEL, MAKELONG(c, BN_CLICKED));
            return 0;
        }
        case WM_ERASEBKGND: {
            HDC hdc = HDC(wParam);
            HBRUSH hbr = HBRUSH(LOWORD(SendMessageInternal(hDlg, WM_CTLCOLOR, hdc, MAKELONG(hDlg, CTLCOLOR_DLG))));
            if (!hbr) hbr = SysColorBrush(COLOR_WINDOW);
            RECT rc{};
            GetClipBox(hdc, &rc);
            FillWithBrush(hdc, rc, hbr);
            return 1;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND f = FocusWindow();
                // ActivateWindowInternal sends this before it drops the focus, so the focused
                // control can still be read here and saved for RestoreFocus.
                if (IsDescendant(FindWnd(f), w) && f != hDlg) w->dlg->focusSave = f;
            } else {
                RestoreFocus(w);
            }
            return 0;
        case WM_SETFOCUS: RestoreFocus(w); return 0;
        case WM_NEXTDLGCTL: {
            // With a nonzero low word in lParam, wParam is the control itself; otherwise wParam
            // gives the direction, nonzero for backwards.
            HWND target = LOWORD(lParam) ? HWND(wParam)
                                         : NextTabItem(w, ControlOf(w, FocusWindow()), wParam != 0);
            if (target) SetDialogFocus(hDlg, target);
            return 0;
        }
        case DM_GETDEFID: {
            // The dialog's default id, not whichever button the focus made
            // the default for the moment.
            WORD id = DialogDefId(w);
            return id ? MAKELONG(id, DC_HASDEFID) : 0;
        }
        case DM_SETDEFID:
            TemplateDefId(w);
            w->dlg->defId = wParam;
            w->dlg->defIdSet = true;
            CheckDefPushButton(w, FocusWindow());
            return TRUE;
        default: return DefWindowProcInternal(hDlg, msg, wParam, lParam);
    }
}

void DialogFocusChanged(HWND focus) {
    Wnd* f = FindWnd(focus);
    if (!f || !f->Child()) return;
    // The dialog whose control took the focus (a dialog's own focus is not a
    // control's).
    Wnd* d = f->parent;
    while (d && !d->dlg && d->Child()) d = d->parent;
    if (!d || !d->dlg || d == f) return;
    faults::PlatformScope platform;
    CheckDefPushButton(d, focus);
}

// False means the message is not for this dialog and is left to the caller. True means it was used
// up or already translated and dispatched here, so a caller that dispatched it again would deliver
// it twice. The breaks below lead to that dispatch.
bool DialogMessage(HWND hDlg, MSG& msg) {
    Wnd* d = FindWnd(hDlg);
    Wnd* target = FindWnd(msg.hwnd);
    if (!d || !target || !IsDescendant(target, d)) return false;
    faults::PlatformScope platform;
    switch (msg.message) {
        case WM_KEYDOWN: {
            UINT code = DlgCode(msg.hwnd, &msg);
            if (code & DLGC_WANTMESSAGE) break;
            HWND ctl = ControlOf(d, FocusWindow());
            if (!ctl) ctl = ControlOf(d, msg.hwnd);
            switch (msg.wParam) {
                case VK_TAB: {
                    if (code & DLGC_WANTTAB) break;
                    HWND next = NextTabItem(d, ctl, KeyDownSync(VK_SHIFT));
                    if (next) SetDialogFocus(hDlg, next);
                    return true;
                }
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if ((code & DLGC_WANTARROWS) || !ctl) break;
                    HWND next = NextGroupItem(d, ctl, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
                    if (next && next != ctl) {
                        SetDialogFocus(hDlg, next);
                        if (DlgCode(next, nullptr) & DLGC_RADIOBUTTON) SendMessageInternal(next, BM_CLICK_PRIVATE, 0, 0);
                    }
                    return true;
                }
                case VK_RETURN: {
                    UINT fcode = ctl ? DlgCode(ctl, nullptr) : 0;
                    Wnd* fw = FindWnd(ctl);
                    // Enter presses the focused push button; from other controls it uses the
                    // default id, unless the control asked for the key itself.
                    int id = (fw && (fcode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) ? fw->id : DefaultId(hDlg);
                    Command(hDlg, id);
                    return true;
                }
                case VK_ESCAPE: Command(hDlg, IDCANCEL); return true;
                default: break;
            }
            break;
        }
        case WM_CHAR: {
            UINT code = DlgCode(msg.hwnd, &msg);
            // A control that wants characters keeps plain letters as typing. WM_SYSCHAR, which
            // comes with Alt held, is tried as a mnemonic without asking the control.
            if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
            if (Mnemonic(d, msg.wParam)) return true;
            break;
        }
        case WM_SYSCHAR:
            if (Mnemonic(d, msg.wParam)) return true;
            break;
        default: break;
    }
    TranslateInternal(msg);
    DispatchInternal(msg);
    return true;
}

void RegisterDialogClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DialogWndProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = HCURSOR(32512);
    wc.lpszClassName = kDialogClass;
    RegisterSystemClass(wc);
}

}  // namespace vt::user

using namespace vt::user;

LRESULT WINAPI DefDlgProc(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    VT_FAULT("DefDlgProc", 0);
    return DefDlgProcInternal(hwndDlg, uMsg, wParam, lParam);
}

BOOL WINAPI IsDialogMessage(HWND hwndDlg, MSG FAR* lpmsg) {
    VT_USER_ENTRY("IsDialogMessage", FALSE);
    if (!lpmsg) return FALSE;
    return DialogMessage(hwndDlg, *lpmsg) ? TRUE : FALSE;
}

HWND WINAPI GetNextDlgTabItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious) {
    VT_USER_ENTRY("GetNextDlgTabItem", 0);
    Wnd* d = FindWnd(hwndDlg);
    if (!d) return 0;
    return NextTabItem(d, hwndCtrl, fPrevious != 0);
}

HWND WINAPI GetNextDlgGroupItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious) {
    VT_USER_ENTRY("GetNextDlgGroupItem", 0);
    Wnd* d = FindWnd(hwndDlg);
    // Unlike the tab search this needs a starting control, since the group is found from the
    // control's own place.
    if (!d || !FindWnd(hwndCtrl)) return 0;
    return NextGroupItem(d, hwndCtrl, fPrevious != 0);
}
