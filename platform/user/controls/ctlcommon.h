// What the control classes share: their per-window state tables, filled
// rectangles and frames, labels with '&' mnemonics, and the messages a
// control sends its parent.  Controls draw in the system colours
// (GetSysColor), which have their one table in USER's metrics.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/base/faults.h"
#include "platform/win16.h"

namespace vt::user::ctl {

// Per-window state of one control class, created at WM_NCCREATE and freed at
// WM_NCDESTROY.
template <class T>
class StateTable {
public:
    T* Find(HWND hwnd) {
        auto it = map_.find(hwnd);
        return it == map_.end() ? nullptr : it->second.get();
    }
    T& Create(HWND hwnd) {
        auto& slot = map_[hwnd];
        slot = std::make_unique<T>();
        return *slot;
    }
    void Erase(HWND hwnd) { map_.erase(hwnd); }
    size_t Size() const { return map_.size(); }

private:
    std::unordered_map<HWND, std::unique_ptr<T>> map_;
};

// WM_PAINT of a control: `paint(hdc)` between BeginPaint and EndPaint.
template <class Paint>
LRESULT PaintControl(HWND hwnd, Paint&& paint) {
    PAINTSTRUCT ps{};
    if (HDC hdc = BeginPaint(hwnd, &ps)) paint(hdc);
    EndPaint(hwnd, &ps);
    return 0;
}

// Rectangles.
inline RECT Rect(int l, int t, int r, int b) { return RECT{INT(l), INT(t), INT(r), INT(b)}; }
void Fill(HDC hdc, const RECT& rc, COLORREF cr);
void Fill(HDC hdc, int l, int t, int r, int b, COLORREF cr);
// A frame `width` pixels wide just inside `rc`.
void Frame(HDC hdc, const RECT& rc, COLORREF cr, int width = 1);
// The dotted focus rectangle along the inside of `rc` (every other pixel).
void DottedFrame(HDC hdc, const RECT& rc);
// The client rectangle; when the window manager left a WS_BORDER window no
// non-client border, the black frame is drawn here and the rectangle inset.
RECT ClientWithBorder(HWND hwnd, HDC hdc);

// A label with '&' prefixes removed ("&&" stands for one '&'): the visible
// text and the index of the underlined character, or -1.
struct Label {
    std::string text;
    int mnemonic = -1;
};
Label ParseLabel(std::string_view raw, bool prefix);

// Drawing labels.  Left/centre/right, word-wrapped at blanks as DrawText with
// DT_WORDBREAK does (a word longer than the line overflows), explicit line
// feeds honoured; or one line centred vertically.
enum LabelFlags : unsigned {
    kAlignLeft = 0,
    kAlignCenter = 1,
    kAlignRight = 2,
    kAlignMask = 3,
    kWrap = 4,
    kVCenter = 8,
    kNoPrefix = 16,
};
// Draws in the DC's text colour with a transparent background; returns the
// bounding rectangle of the drawn text.
RECT DrawLabel(HDC hdc, const RECT& rc, std::string_view raw, unsigned flags);
// Width and height of a one-line label.
POINT MeasureLabel(HDC hdc, std::string_view raw, bool prefix);
int TextWidth(HDC hdc, std::string_view s);
int LineHeight(HDC hdc);

// The window's text through the window manager.
std::string WindowText(HWND hwnd);

// The control's font (from WM_SETFONT) selected into `hdc`; restores the old
// one when it goes.
class FontScope {
public:
    FontScope(HDC hdc, HFONT hfont);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    HDC hdc_;
    HGDIOBJ old_;
};

// Asks the parent for the control's colours with WM_CTLCOLOR after setting
// the defaults (black on white); returns the background brush, or 0 for the
// default white.
HBRUSH CtlColor(HWND hwnd, HDC hdc, int type);
// Fills `rc` with the brush CtlColor gave, or white.
void FillBackground(HDC hdc, const RECT& rc, HBRUSH hbr);
// WM_COMMAND to the parent: wParam the control's id, lParam
// MAKELPARAM(hwnd, code).  The parent's procedure runs as the program.
void NotifyParent(HWND hwnd, WORD code);
// Repaints the control now; a control that cannot be seen is only
// invalidated, so that it paints when it is shown, after its parent.
void Redraw(HWND hwnd);
// Any message to the parent, run as the program.
LRESULT SendToParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Control procedures run as the platform: their own Win16 calls are not the
// program's and are not counted by fault injection.
#define VT_CONTROL_SCOPE() ::vt::faults::PlatformScope vtControlScope_


}  // namespace vt::user::ctl
