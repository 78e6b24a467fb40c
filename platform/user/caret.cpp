// The caret: one per system, owned by a window, drawn by inverting its
// rectangle, blinking on a timer of the window manager's own that never
// reaches the program.
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

namespace {

constexpr uint32_t kBlinkMs = 530;

// Inverting the same rectangle twice restores the pixels, so `on` must flip exactly when a drawing
// was made. Without a window or DC nothing is drawn and `on` stays.
void Invert() {
    Caret& c = State().caret;
    Wnd* w = FindWnd(c.hwnd);
    if (!w) return;
    faults::PlatformScope platform;
    HDC hdc = GetDCInternal(w, false);
    if (!hdc) return;
    PatBlt(hdc, c.x, c.y, c.cx, c.cy, DSTINVERT);
    ReleaseDCInternal(hdc);
    c.on = !c.on;
}

void Off() {
    if (State().caret.on) Invert();
}

// Whether the caret may be seen at all, not whether it is drawn at this point of its blink.
bool Shown() {
    Caret& c = State().caret;
    return c.hwnd && c.hideCount == 0 && !c.paintHidden;
}

}  // namespace

uint32_t CaretNextBlink() {
    Caret& c = State().caret;
    // UINT32_MAX stands for no blink due.
    return Shown() ? c.nextBlink : UINT32_MAX;
}

void CaretBlink() {
    Caret& c = State().caret;
    if (!Shown()) return;
    Invert();
    c.nextBlink = Now() + kBlinkMs;
}

// Takes the caret off before a paint, which would otherwise draw over it and leave later
// inversions out of step. A flag of its own keeps the program's hide count untouched.
void CaretHideForPaint(Wnd* w) {
    Caret& c = State().caret;
    if (c.hwnd != w->hwnd) return;
    Off();
    c.paintHidden = true;
}

void CaretRestoreAfterPaint(Wnd* w) {
    Caret& c = State().caret;
    if (c.hwnd != w->hwnd || !c.paintHidden) return;
    c.paintHidden = false;
    if (Shown()) {
        Invert();
        c.nextBlink = Now() + kBlinkMs;
    }
}

void CaretWindowGone(Wnd* w) {
    Caret& c = State().caret;
    // Only the state is cleared; nothing is drawn in a window that is going away.
    if (c.hwnd == w->hwnd) c = Caret{};
}

}  // namespace vt::user

using namespace vt::user;

void WINAPI CreateCaret(HWND hwnd, HBITMAP hbm, INT cx, INT cy) {
    VT_USER_ENTRY("CreateCaret", );
    if (!FindWnd(hwnd)) return;
    // Erases the old caret while its place and size are still known; resetting the state first
    // would leave its pixels behind.
    DestroyCaret();
    Caret& c = State().caret;
    c = Caret{};
    c.hwnd = hwnd;
    // A size of zero or less falls back to 1 wide and 16 high.
    c.cx = cx > 0 ? cx : 1;
    c.cy = cy > 0 ? cy : 16;
}

void WINAPI DestroyCaret(void) {
    Caret& c = State().caret;
    if (!c.hwnd) return;
    vt::faults::PlatformScope platform;
    if (c.on) {
        Wnd* w = FindWnd(c.hwnd);
        if (w) {
            HDC hdc = GetDCInternal(w, false);
            if (hdc) {
                PatBlt(hdc, c.x, c.y, c.cx, c.cy, DSTINVERT);
                ReleaseDCInternal(hdc);
            }
        }
    }
    c = Caret{};
}

void WINAPI ShowCaret(HWND hwnd) {
    VT_USER_ENTRY("ShowCaret", );
    Caret& c = State().caret;
    if (!c.hwnd || (hwnd && hwnd != c.hwnd) || c.hideCount == 0) return;
    // Hides nest: after two HideCaret calls only the second ShowCaret brings the caret back. It is
    // drawn at once and its blink time starts anew, unless a paint is under way; then
    // CaretRestoreAfterPaint draws it.
    if (--c.hideCount == 0 && !c.paintHidden) CaretBlink();
}

void WINAPI HideCaret(HWND hwnd) {
    VT_USER_ENTRY("HideCaret", );
    Caret& c = State().caret;
    if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return;
    if (c.on) {
        Wnd* w = FindWnd(c.hwnd);
        HDC hdc = w ? GetDCInternal(w, false) : 0;
        if (hdc) {
            PatBlt(hdc, c.x, c.y, c.cx, c.cy, DSTINVERT);
            ReleaseDCInternal(hdc);
        }
        c.on = false;
    }
    ++c.hideCount;
}

void WINAPI SetCaretPos(INT x, INT y) {
    VT_USER_ENTRY("SetCaretPos", );
    Caret& c = State().caret;
    if (!c.hwnd) return;
    if (c.x == x && c.y == y) return;
    bool wasOn = c.on;
    // The caret must be erased at its old place before the position changes. If it is in the dark
    // part of its blink, only the position changes and the next blink draws it there.
    if (wasOn) HideCaret(c.hwnd);
    c.x = x;
    c.y = y;
    if (wasOn) ShowCaret(c.hwnd);
}
