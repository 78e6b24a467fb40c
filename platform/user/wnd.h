// The window manager's own view of windows and classes, for the rest of USER
// (the controls included) when the Win16 calls are not enough: a window's
// rectangles, style, parent and owner, and the helpers that carry pointers in
// a 32-bit lParam.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/region.h"
#include "platform/base/faults.h"
#include "platform/base/host.h"
#include "platform/win16.h"

// At the top of a Win16 entry point of USER: fault injection, then the rest
// of the call runs as the platform (its own GDI calls are not the program's).
#define VT_USER_ENTRY(name, failure) \
    VT_FAULT(name, failure);         \
    ::vt::faults::PlatformScope vtUserScope_

namespace vt::user {

// ---- classes ----

struct WndClass {
    std::string name;       // as registered; compared without regard to case
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbClsExtra = 0, cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    HBRUSH hbrBackground = 0;  // a brush, or a COLOR_ value + 1
    bool system = false;       // the platform's own (desktop, dialog, controls)
    std::vector<uint8_t> extra;
    int windows = 0;           // windows of the class alive now
};

// Registers a class of the platform: its procedure runs as the platform
// (fault injection does not count its calls).
ATOM RegisterSystemClass(const WNDCLASS& wc);
WndClass* FindClass(std::string_view name, HINSTANCE hInst);

// ---- windows ----

// The dialog manager's state of a dialog window (message boxes included).
struct DialogInfo {
    DLGPROC proc = nullptr;
    bool platformProc = false;  // the window manager's own (message boxes)
    bool ended = false;
    int result = 0;
    HWND focusSave = 0;      // the control that had the focus at deactivation
    HFONT font = 0;          // the dialog font
    bool ownFont = false;    // created for this dialog, deleted with it
    int baseX = 8, baseY = 16;  // pixels of 4 horizontal and 8 vertical units
    WORD defId = IDOK;
    bool defIdSet = false;
    WORD tmplDefId = 0;        // the default push button the dialog was made with
    bool tmplDefKnown = false; // tmplDefId has been read from the controls
    // Message boxes.
    bool msgBox = false;
    UINT mbStyle = 0;
    std::string mbText;
    std::vector<int> mbButtons;
    int mbDefault = IDOK;
    RECT rcText{};           // client coordinates
    POINT ptIcon{};
    LPCSTR icon = nullptr;
};

// A menu made by CreateMenu or CreatePopupMenu: its items in order.
struct MenuItem {
    UINT flags = 0;       // MF_ flags as AppendMenu gave them
    UINT id = 0;          // the command; unused for a popup
    HMENU popup = 0;      // the submenu of an MF_POPUP item
    std::string text;     // with its '&' mnemonic
};
struct Menu {
    bool popup = false;   // CreatePopupMenu
    HWND window = 0;      // the window whose bar it is (SetMenu), or 0
    std::vector<MenuItem> items;
};

struct Wnd {
    HWND hwnd = 0;
    WndClass* cls = nullptr;
    std::string title;
    DWORD style = 0, exStyle = 0;
    RECT rcWindow{};  // screen coordinates
    RECT rcClient{};  // screen coordinates
    Wnd* parent = nullptr;  // the desktop for top-level windows
    HWND owner = 0;         // top-level windows only
    std::vector<Wnd*> children;  // z-order: front() is the top
    WORD id = 0;
    HINSTANCE hInstance = 0;
    WNDPROC proc = nullptr;
    std::vector<uint8_t> extra;
    HFONT font = 0;          // what WM_SETFONT last gave (dialogs)
    HMENU menu = 0;          // the menu bar of a top-level window (SetMenu)
    gdi::Region update;      // screen coordinates, the frame included
    bool erase = false;      // WM_ERASEBKGND due at the next BeginPaint
    bool ncPaint = false;    // WM_NCPAINT due at the next BeginPaint
    bool destroying = false;
    bool created = false;    // WM_CREATE went through
    bool ncActive = false;   // the caption is drawn active
    HDC ownDC = 0;           // CS_OWNDC: the window's one DC
    std::unique_ptr<DialogInfo> dlg;
    POINT lastClick{-100, -100};
    uint32_t lastClickTime = 0;
    UINT lastClickMsg = 0;
    RECT rcRestore{};        // where a maximized or minimized window returns to

    bool Visible() const { return (style & WS_VISIBLE) != 0; }
    bool Child() const { return (style & WS_CHILD) != 0; }
    bool Topmost() const { return (exStyle & WS_EX_TOPMOST) != 0; }
};

Wnd* FindWnd(HWND hwnd);  // nullptr for 0, stale or destroyed handles
Wnd* Desktop();
// The window itself for a top-level window, else its top-level ancestor.
Wnd* TopLevel(Wnd* w);
// Visible itself and every ancestor.
bool ReallyVisible(const Wnd* w);
// Whether `w` is `ancestor` or lies under it.
bool IsDescendant(const Wnd* w, const Wnd* ancestor);
// Whether top-level `w` is `owner` or owned (through any chain) by it.
bool IsOwnedBy(const Wnd* w, const Wnd* owner);

// The parts of a window that the non-client area takes.
struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};
Insets NonClientInsets(DWORD style, DWORD exStyle, bool dialog);
bool HasModalFrame(const Wnd* w);
// The sizing frame's width (SM_CXFRAME): a black line, a band three pixels
// wide (3.1's default border width), a black line.
inline constexpr int kSizingFrame = 5;

// The window's visible region on the screen (the window minus the windows
// above it, inside its ancestors' client areas); `client` limits it to the
// client area.
gdi::Region VisibleRegion(const Wnd* w, bool client);

// Internal forms of the Win16 calls (no fault injection, no handle checks).
// `dlg` makes the window a dialog (the dialog manager's state goes with it);
// `traceIt` writes the "window" trace event for a top-level window.
HWND CreateWindowInternal(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                          int cx, int cy, HWND parent, WORD id, HINSTANCE hInst, void* params,
                          std::unique_ptr<DialogInfo> dlg = nullptr, bool traceIt = false);
bool DestroyWindowInternal(HWND hwnd);
void ShowWindowInternal(Wnd* w, bool show, bool activate);
void MoveWindowInternal(Wnd* w, int x, int y, int cx, int cy, bool repaint);
void SetWindowTextInternal(Wnd* w, std::string_view text);
LRESULT SendMessageInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool PostMessageInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallProc(HWND hwnd, WNDPROC proc, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DispatchInternal(const MSG& msg);
LONG ProcToLong(WNDPROC proc);
WNDPROC LongToProc(LONG value);
// The window manager's notion of the layout changed: DCs' visible regions.
void LayoutChanged();

// Re-activation and focus after a window goes away or is disabled.
void ActivateWindowInternal(Wnd* w, WORD how);
HWND ActiveWindow();
HWND FocusWindow();
void SetFocusInternal(HWND hwnd);
void ForgetWindow(Wnd* w);  // focus, activation, capture, caret of a dying window
bool EnableWindowInternal(Wnd* w, bool enable);
HWND SysModalWindow();
void SetSysModalInternal(HWND hwnd);
// A window disabled because a modal loop runs above it.
bool DisabledByModal(const Wnd* w);

// ---- painting ----

void InvalidateInternal(Wnd* w, const gdi::Region& screenRgn, bool erase, bool children);
// Invalidates, in every window, what of `screenRgn` it now shows.
void InvalidateScreenArea(const gdi::Region& screenRgn);
Wnd* NextWindowToPaint();
void DrawNonClient(Wnd* w);
// A press on the minimize or maximize box (`hit`) followed, the box drawn
// pushed while the pointer is over it, until the button comes up; true when
// it came up over the box.
bool TrackCaptionBox(Wnd* w, LRESULT hit);
void FillWithBrush(HDC hdc, const RECT& rc, HBRUSH hbr);
HBRUSH SysColorBrush(int index);
COLORREF SysColor(int index);
HDC GetDCInternal(Wnd* w, bool window);
void ReleaseDCInternal(HDC hdc);
void DropWindowDCs(Wnd* w);

// ---- pointers in a 32-bit lParam ----

// A pointer carried by a message whose lParam is a far pointer in Win16
// (WM_SETTEXT, WM_GETTEXT, WM_NCCREATE, WM_CREATE, WM_GETDLGCODE...): a slot
// in a table, valid while the object lives.
class PointerParam {
public:
    explicit PointerParam(const void* p);
    ~PointerParam();
    PointerParam(const PointerParam&) = delete;
    PointerParam& operator=(const PointerParam&) = delete;
    LPARAM lParam() const { return value_; }

private:
    LPARAM value_;
};
// The pointer that `lParam` stands for, or nullptr when it stands for none.
void* LParamToPointer(LPARAM lParam);

// ---- the queue ----

// Takes the next message as GetMessage does (waiting as the waiting rule says
// when `wait`); false for WM_QUIT or when nothing came without waiting.
bool NextMessage(MSG& msg, HWND hwnd, UINT first, UINT last, bool remove, bool wait);
// One idle wait: Present, then Wait until the next timer or input.
void WaitForWork();
// Whether anything is ready to be taken now (posted, input, paint, timer).
bool WorkReady();
void PostInputMessage(const MSG& msg);
void PurgeWindowMessages(HWND hwnd);
// Converts host input into input messages (called by the loops).
void PollHostInput();
void PollHostInputFor(HWND hwnd, UINT first, UINT last);
void HandleInputEvent(const host::InputEvent& ev);
// The session ends (a stop signal): WM_QUERYENDSESSION and WM_ENDSESSION to
// the top-level windows, then the process ends with status 0 (a nested call
// returns at once).
void EndSession(int signal);
uint32_t Now();
// A message stamped with the time and the pointer's place, as the queue
// keeps it.
MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- timers ----
void KillWindowTimers(HWND hwnd);
// The platform's own timers (a scroll bar's auto-repeat): WM_TIMER like any
// other, but neither counted as the program's calls nor traced.
UINT SetSystemTimer(HWND hwnd, UINT id, UINT ms);
bool KillSystemTimer(HWND hwnd, UINT id);
// The earliest due time of any timer (program's and the caret's), or UINT32_MAX.
uint32_t NextTimerDue();
// A WM_TIMER due for the window/range, as the queue takes it; false if none.
bool TakeTimerMessage(MSG& msg, HWND hwnd, UINT first, UINT last, bool remove);
TIMERPROC TimerProcOf(HWND hwnd, UINT id);
void RunSystemTimers();  // the caret's blink

// ---- caret ----
void CaretHideForPaint(Wnd* w);
void CaretRestoreAfterPaint(Wnd* w);
void CaretWindowGone(Wnd* w);
uint32_t CaretNextBlink();
void CaretBlink();

// ---- keys and the cursor ----
bool KeyDown(int vk);      // now
bool KeyDownSync(int vk);  // as of the last input message taken
void SetKeyDown(int vk, bool down);
POINT CursorPos();
HCURSOR CurrentCursor();

// ---- dialogs ----
bool IsDialog(const Wnd* w);
// The focus moved to `focus`: the dialog that holds it moves its default
// push button border (a focused push button is the default).
void DialogFocusChanged(HWND focus);
void RegisterDialogClass();
void RegisterMessageBoxClass();
// Runs a modal loop for `hwnd` until `*ended`; WM_ENTERIDLE to `owner` with
// `msgf` when idle (unless `noIdle`).
void RunModalLoop(HWND hwnd, HWND owner, WPARAM msgf, bool noIdle, const bool* ended);
// A whole modal run of the dialog `hwnd`: its owner disabled, it shown (on
// top of everything and system-modal when `sysModal`), `shown` told, the loop
// run; then the owner enabled, the window destroyed and the owner active
// again.  Returns the dialog's EndDialog result.
int RunModal(HWND hwnd, HWND owner, bool sysModal, WPARAM msgf, bool noIdle, const std::function<void()>& shown);
// The dialog manager's key handling inside a modal loop.
bool DialogMessage(HWND hDlg, MSG& msg);
// The topmost message box that is up, or 0.
HWND TopMessageBox();
bool MessageBoxHasButton(HWND hbox, int id);
int MessageBoxDefaultButton(HWND hbox);

// Names of the system classes.
inline constexpr const char* kDesktopClass = "#32769";
inline constexpr const char* kDialogClass = "#32770";
inline constexpr const char* kMessageBoxClass = "#32770";

}  // namespace vt::user
