// Moving and sizing a window as Windows 3.1 did: a grey outline of the
// window's size, drawn by inverting the screen through a halftone brush,
// follows the mouse or the arrow keys (a sizing drag moves only the edges it
// took hold of); the window moves once, when the move is committed.
#include <algorithm>

#include "platform/gdi/screen.h"
#include "platform/gdi/wm.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/state.h"
#include "platform/user/sysmenu.h"

namespace vt::user {

namespace {

constexpr int kOutline = kSizingFrame;  // the outline's width, that of a sizing frame
constexpr int kKeyStep = 8;   // pixels per arrow key

// Draws or removes (the same operation) the outline of `rc` on the screen.
void InvertOutline(const RECT& rc) {
    faults::PlatformScope platform;
    HDC hdc = gdi::CreateScreenDC();
    if (!hdc) return;
    static const WORD kHalftone[8] = {0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555};
    HBITMAP hbm = CreateBitmap(8, 8, 1, 1, kHalftone);
    HBRUSH hbr = hbm ? CreatePatternBrush(hbm) : 0;
    if (hbr) {
        HGDIOBJ old = SelectObject(hdc, hbr);
        int w = rc.right - rc.left, h = rc.bottom - rc.top;
        int t = std::min({kOutline, w / 2, h / 2});
        if (t > 0) {
            PatBlt(hdc, rc.left, rc.top, w, t, PATINVERT);
            PatBlt(hdc, rc.left, rc.bottom - t, w, t, PATINVERT);
            PatBlt(hdc, rc.left, rc.top + t, t, h - 2 * t, PATINVERT);
            PatBlt(hdc, rc.right - t, rc.top + t, t, h - 2 * t, PATINVERT);
        }
        if (old) SelectObject(hdc, old);
        DeleteObject(hbr);
    }
    if (hbm) DeleteObject(hbm);
    gdi::DestroyScreenDC(hdc);
}

class Outline {
public:
    ~Outline() { Hide(); }
    void Show(const RECT& rc) {
        if (shown_ && EqualRect(&rc, &rc_)) return;
        Hide();
        rc_ = rc;
        InvertOutline(rc_);
        shown_ = true;
    }
    void Hide() {
        if (shown_) InvertOutline(rc_);
        shown_ = false;
    }
    bool Shown() const { return shown_; }
    const RECT& Where() const { return rc_; }

private:
    RECT rc_{};
    bool shown_ = false;
};

POINT ClampToScreen(POINT p) {
    int cx = std::max(0, gdi::ScreenWidth() - 1), cy = std::max(0, gdi::ScreenHeight() - 1);
    return POINT{INT(std::clamp<int>(p.x, 0, cx)), INT(std::clamp<int>(p.y, 0, cy))};
}

// The window being moved, while a move runs; cleared to cancel the move.
HWND g_moving = 0;

bool WindowGone(HWND hwnd) {
    Wnd* w = FindWnd(hwnd);
    return !w || w->destroying || !w->Visible() || (w->dlg && w->dlg->ended);
}

// The smallest window a sizing drag leaves: room for the caption's box and
// some of its title, and for the frame, the caption and a menu bar.
constexpr int kMinSizeWidth = 100;

struct Move {
    RECT start{};     // the window where it was
    POINT grab{};     // the point that the outline follows (screen)
    POINT at{};       // where that point is now
    bool mouse = false;
    bool moved = false;
    bool done = false;
    bool commit = false;
    LRESULT hit = HTCAPTION;  // the part held: the caption moves, a frame edge or corner sizes
    int minHeight = 0;
    bool keyboardSize = false;  // Size from the system menu
    int edgeX = 0, edgeY = 0;   // its edges held: 0 none, 1 left or top, 2 right or bottom

    RECT Target() const {
        RECT r = start;
        int dx = at.x - grab.x, dy = at.y - grab.y;
        if (hit == HTCAPTION) {
            OffsetRect(&r, INT(dx), INT(dy));
            return r;
        }
        // What moved before an edge was held does not count for it.
        if (keyboardSize && !edgeX) dx = 0;
        if (keyboardSize && !edgeY) dy = 0;
        bool left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
        bool right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
        bool top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
        bool bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
        if (left) r.left = INT(std::min<int>(r.left + dx, r.right - kMinSizeWidth));
        if (right) r.right = INT(std::max<int>(r.right + dx, r.left + kMinSizeWidth));
        if (top) r.top = INT(std::min<int>(r.top + dy, r.bottom - minHeight));
        if (bottom) r.bottom = INT(std::max<int>(r.bottom + dy, r.top + minHeight));
        return r;
    }
    void To(POINT p) {
        p = ClampToScreen(p);
        if (p.x != at.x || p.y != at.y) moved = true;
        at = p;
    }
};

// The frame's part held for sizing from the keyboard: the edges that the
// arrows chose, a corner when one of each direction was.
LRESULT HitOfEdges(int edgeX, int edgeY) {
    static const LRESULT kHits[3][3] = {
        {HTNOWHERE, HTTOP, HTBOTTOM}, {HTLEFT, HTTOPLEFT, HTBOTTOMLEFT}, {HTRIGHT, HTTOPRIGHT, HTBOTTOMRIGHT}};
    return kHits[edgeX][edgeY];
}

// Sizing by the keyboard, as 3.1's Size did: the first Left or Right takes
// hold of that edge, the first Up or Down of the top or bottom edge; after
// that the arrows move what is held.
bool OnSizeKey(Move& m, WPARAM vk) {
    bool horizontal = vk == VK_LEFT || vk == VK_RIGHT;
    if (!horizontal && vk != VK_UP && vk != VK_DOWN) return false;
    int& edge = horizontal ? m.edgeX : m.edgeY;
    if (edge == 0) {
        edge = (vk == VK_LEFT || vk == VK_UP) ? 1 : 2;
        m.hit = HitOfEdges(m.edgeX, m.edgeY);
        return true;
    }
    return false;
}

void OnKey(Move& m, const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return;
    // A sizing drag follows the mouse only; Escape still cancels it.
    if (m.mouse && m.hit != HTCAPTION && msg.wParam != VK_ESCAPE) return;
    if (m.keyboardSize && OnSizeKey(m, msg.wParam)) return;
    switch (msg.wParam) {
        case VK_LEFT: m.To(POINT{INT(m.at.x - kKeyStep), m.at.y}); break;
        case VK_RIGHT: m.To(POINT{INT(m.at.x + kKeyStep), m.at.y}); break;
        case VK_UP: m.To(POINT{m.at.x, INT(m.at.y - kKeyStep)}); break;
        case VK_DOWN: m.To(POINT{m.at.x, INT(m.at.y + kKeyStep)}); break;
        case VK_RETURN: m.done = m.commit = true; break;
        case VK_ESCAPE: m.done = true; break;
        default: break;
    }
}

void OnMouse(Move& m, const MSG& msg) {
    switch (msg.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
            // A keyboard move ignores the pointer until a click commits it.
            if (m.mouse) m.To(msg.pt);
            break;
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
            if (m.mouse) {
                m.To(msg.pt);
                m.done = m.commit = true;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
            if (!m.mouse) m.done = m.commit = true;
            break;
        default: break;
    }
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }
bool IsMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// The outline is on the screen only while the loop waits: whatever paints
// meanwhile (frames included, which paint outside any message) then paints
// the screen as it is, and removing the outline leaves no trace.
void RunMoveLoop(HWND hwnd, Move& m) {
    auto& st = State();
    Outline outline;
    while (!m.done) {
        if (WindowGone(hwnd) || g_moving != hwnd) return;
        st.capture = hwnd;
        MSG msg;
        if (!NextMessage(msg, 0, 0, 0, true, false)) {
            // The outline appears with the first movement of a drag, at once
            // for the keyboard.
            if (!WorkReady()) {
                if (m.moved || !m.mouse) outline.Show(m.Target());
                WaitForWork();
                outline.Hide();
            }
            continue;
        }
        if (msg.message == WM_QUIT) {
            st.quit = true;
            st.quitCode = int16_t(msg.wParam);
            return;
        }
        if (IsKeyMessage(msg.message))
            OnKey(m, msg);
        else if (IsMouseMessage(msg.message))
            OnMouse(m, msg);
        else
            DispatchInternal(msg);
    }
}

}  // namespace

namespace {

void RunLoop(Wnd* w, Move& m, HCURSOR cursor) {
    auto& st = State();
    HWND hwnd = w->hwnd;
    HWND savedCapture = st.capture;
    HCURSOR savedCursor = st.hCursor;
    st.hCursor = cursor;
    HWND outer = g_moving;
    g_moving = hwnd;
    RunMoveLoop(hwnd, m);
    bool cancelled = g_moving != hwnd;
    g_moving = outer;
    if (cancelled) m.commit = false;
    if (st.capture == hwnd) st.capture = FindWnd(savedCapture) && savedCapture != hwnd ? savedCapture : 0;
    st.hCursor = savedCursor;
    Wnd* now = FindWnd(hwnd);
    if (!now || !m.commit || !m.moved) return;
    RECT to = m.Target();
    if (EqualRect(&to, &now->rcWindow)) return;
    MoveWindowInternal(now, to.left, to.top, to.right - to.left, to.bottom - to.top, true);
}

}  // namespace

void MoveLoop(Wnd* w, bool mouse, POINT start) {
    if (!w || w->Child() || w == Desktop()) return;
    Move m;
    m.start = w->rcWindow;
    m.mouse = mouse;
    if (mouse) {
        m.grab = m.at = ClampToScreen(start);
    } else {
        // The keyboard moves the window by the middle of its caption.
        RECT bar = CaptionBarRect(w);
        if (bar.right <= bar.left) bar = w->rcWindow;
        m.grab = m.at = ClampToScreen(POINT{INT((bar.left + bar.right) / 2), INT((bar.top + bar.bottom) / 2)});
    }
    RunLoop(w, m, HCURSOR(32640));  // IDC_SIZE, the four-headed arrow
}

void SizeLoop(Wnd* w, LRESULT hit, POINT start) {
    if (!w || w->Child() || w == Desktop() || !(w->style & WS_THICKFRAME)) return;
    bool keyboard = hit == HTNOWHERE;
    if (!keyboard && (hit < HTLEFT || hit > HTBOTTOMRIGHT)) return;
    Move m;
    m.start = w->rcWindow;
    m.mouse = !keyboard;
    m.keyboardSize = keyboard;
    m.hit = hit;
    Insets in = NonClientInsets(w->style, w->exStyle, IsDialog(w));
    m.minHeight = in.top + in.bottom + (w->rcClient.top - w->rcWindow.top - in.top);
    if (keyboard) {
        const RECT& r = w->rcWindow;
        start = POINT{INT((r.left + r.right) / 2), INT((r.top + r.bottom) / 2)};
    }
    m.grab = m.at = ClampToScreen(start);
    RunLoop(w, m, HCURSOR(32640));
}

void CancelMove() {
    if (!g_moving) return;
    if (State().capture == g_moving) State().capture = 0;
    g_moving = 0;
}

}  // namespace vt::user
