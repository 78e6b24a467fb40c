// The "STATIC" class: text (left, centred, right, word-wrapped), filled
// rectangles and frames, optionally with a black border.
#include <cstdio>

#include "platform/user/controls/classes.h"
#include "platform/user/controls/ctlcommon.h"

namespace vt::user {
namespace {

// Holds only the font from WM_SETFONT, zero until one arrives. The text is not kept here: it is
// read from the window at each paint. An entry lives from WM_NCCREATE to WM_NCDESTROY.
struct StaticState {
    HFONT hfont = 0;
};
ctl::StateTable<StaticState> g_statics;

// The low four bits hold one number, not separate flags, so mask first and compare whole values:
// 0x0B is kSimple, though it contains the bits of 0x03 and 0x08.
constexpr DWORD kTypeMask = 0x0F;
constexpr DWORD kIcon = 0x03, kBlackRect = 0x04, kGrayRect = 0x05, kWhiteRect = 0x06;
constexpr DWORD kBlackFrame = 0x07, kGrayFrame = 0x08, kWhiteFrame = 0x09;
constexpr DWORD kSimple = 0x0B, kLeftNoWordWrap = 0x0C;

// The background fills the whole client area before rc becomes what ClientWithBorder returns for
// the text. The gray of a disabled control is set after CtlColor, so it replaces any text colour
// that call left in the DC.
void PaintText(HWND hwnd, HDC hdc, DWORD style, const StaticState& st) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH hbr = ctl::CtlColor(hwnd, hdc, CTLCOLOR_STATIC);
    ctl::FillBackground(hdc, rc, hbr);
    rc = ctl::ClientWithBorder(hwnd, hdc);
    if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    unsigned flags = (style & SS_NOPREFIX) ? ctl::kNoPrefix : 0u;
    switch (style & kTypeMask) {
        case SS_CENTER: flags |= ctl::kAlignCenter | ctl::kWrap; break;
        case SS_RIGHT: flags |= ctl::kAlignRight | ctl::kWrap; break;
        case kSimple:
        case kLeftNoWordWrap: break;
        // Only SS_LEFT gets here, since PaintStatic passes on just the five text kinds.
        default: flags |= ctl::kWrap; break;
    }
    ctl::FontScope font(hdc, st.hfont);
    std::string text = ctl::WindowText(hwnd);
    ctl::DrawLabel(hdc, rc, text, flags);
}

void PaintStatic(HWND hwnd, HDC hdc, const StaticState& st) {
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    RECT rc{};
    GetClientRect(hwnd, &rc);
    switch (style & kTypeMask) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT:
        case kSimple:
        case kLeftNoWordWrap: PaintText(hwnd, hdc, style, st); return;
        case kBlackRect: ctl::Fill(hdc, rc, GetSysColor(COLOR_WINDOWFRAME)); return;
        case kGrayRect: ctl::Fill(hdc, rc, GetSysColor(COLOR_BACKGROUND)); return;
        case kWhiteRect: ctl::Fill(hdc, rc, GetSysColor(COLOR_WINDOW)); return;
        case kBlackFrame: ctl::Frame(hdc, rc, GetSysColor(COLOR_WINDOWFRAME)); return;
        case kGrayFrame: ctl::Frame(hdc, rc, GetSysColor(COLOR_BACKGROUND)); return;
        case kWhiteFrame: ctl::Frame(hdc, rc, GetSysColor(COLOR_WINDOW)); return;
        case kIcon:
        // One flag serves all controls: after the first report, other unsupported styles pass
        // silently, and nothing is drawn for them.
        default: {
            // Loud rather than wrong: the style is not one this system draws.
            static bool told = false;
            if (!told) std::fprintf(stderr, "vantrel: STATIC style 0x%lx is not supported\n",
                                    static_cast<unsigned long>(style & kTypeMask));
            told = true;
            return;
        }
    }
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    VT_CONTROL_SCOPE();
    StaticState* st = g_statics.Find(hwnd);
    switch (msg) {
        // st was looked up before this entry existed, so it is null for this message.
        // DefWindowProc must still run: it stores the title, and its TRUE lets creation go on.
        case WM_NCCREATE: g_statics.Create(hwnd); break;
        case WM_NCDESTROY: g_statics.Erase(hwnd); break;
        case WM_PAINT:
            return ctl::PaintControl(hwnd, [&](HDC hdc) {
                if (st) PaintStatic(hwnd, hdc, *st);
            });
        case WM_ERASEBKGND: return 1;  // painting fills the whole control
        case WM_SETTEXT: {
            // The new text must be stored before the repaint is requested, because painting reads
            // it back from the window.
            LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_SETFONT:
            // Only the handle is stored; nothing here deletes the font, so it must outlive its use
            // by the control.
            if (st) st->hfont = HFONT(wParam);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return st ? st->hfont : 0;
        case WM_GETDLGCODE: return DLGC_STATIC;
        // Mouse hits pass through to the window beneath, so a label takes no clicks.
        case WM_NCHITTEST: return HTTRANSPARENT;
        default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterStaticClass() { RegisterControlClass("STATIC", StaticProc, IDC_ARROW); }

}  // namespace vt::user
