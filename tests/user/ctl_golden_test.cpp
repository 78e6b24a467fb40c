// Every control in one window, drawn in the Windows 3.1 look and compared
// pixel for pixel with the reviewed image in tests/user/golden/ (see
// tests/support/golden.h for what a mismatch leaves behind).
#include "platform/user/controls/controls.h"
#include "tests/support/golden.h"
#include "tests/user/ctl_fixture.h"

namespace vt::user::test {
namespace {

const std::string kGolden = std::string(VT_SOURCE_DIR) + "/tests/user/golden/controls.png";

class GoldenTest : public ControlTest {
protected:
    // A dialog-like window with one of every control, the focus on the
    // default button.
    void BuildDialog() {
        // The image covers the whole client area, so this size and every position below are part
        // of what is compared; changing one calls for a new reference image.
        MoveWindow(parent_, 0, 0, 330, 230, TRUE);
        Make("BUTTON", " Polar Bears ", BS_GROUPBOX, 8, 8, 156, 100, 0xFFFF);
        Make("STATIC", "&Number", SS_LEFT, 20, 32, 50, 13, 0xFFFF);
        // The range is set before the position so that 7 is judged against 1 to 25, and only the
        // second call asks for a redraw.
        HWND bar = Make("SCROLLBAR", "", SBS_HORZ, 75, 30, 52, 16, 8448);
        SetScrollRange(bar, SB_CTL, 1, 25, FALSE);
        SetScrollPos(bar, SB_CTL, 7, TRUE);
        Make("STATIC", "7", SS_CENTER | WS_BORDER, 134, 30, 22, 16, 8464);
        HWND wide = Make("SCROLLBAR", "", SBS_HORZ, 20, 56, 136, 16, 8480);
        SetScrollRange(wide, SB_CTL, 0, 10, FALSE);
        // The position equals the maximum, which shows the thumb at the far end of its track.
        SetScrollPos(wide, SB_CTL, 10, TRUE);
        Make("STATIC", "Disabled text", SS_LEFT | WS_DISABLED, 20, 82, 130, 13, 0xFFFF);
        Make("STATIC", "Centred, word-wrapped static text in a border.", SS_CENTER | WS_BORDER, 176, 8, 140, 44,
             0xFFFF);
        HWND pw = Make("EDIT", "", WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 176, 60, 140, 20, 203);
        // Sent as characters without moving the focus; the field should show three asterisks.
        SendMessage(pw, WM_CHAR, 'a', 1);
        SendMessage(pw, WM_CHAR, 'b', 1);
        SendMessage(pw, WM_CHAR, 'c', 1);
        Make("EDIT", "Plain edit text", WS_BORDER | ES_AUTOHSCROLL, 176, 86, 140, 20, 204);
        HWND check = Make("BUTTON", "&Password Protected", BS_AUTOCHECKBOX, 12, 118, 150, 16, 9216);
        // Sets the mark without a click, so neither the focus nor a pressed state gets into the
        // picture.
        SendMessage(check, BM_SETCHECK, 1, 0);
        Make("BUTTON", "&Scrolling", BS_AUTOCHECKBOX, 12, 138, 150, 16, 8960);
        HWND radio = Make("BUTTON", "&Radio on", BS_RADIOBUTTON, 176, 118, 130, 16, 10);
        SendMessage(radio, BM_SETCHECK, 1, 0);
        Make("BUTTON", "R&adio off", BS_RADIOBUTTON, 176, 138, 130, 16, 11);
        HWND ok = Make("BUTTON", "&Ok", BS_DEFPUSHBUTTON | WS_TABSTOP, 12, 168, 60, 22, IDOK);
        Make("BUTTON", "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 84, 168, 60, 22, IDCANCEL);
        HWND off = Make("BUTTON", "&Help", BS_PUSHBUTTON | WS_TABSTOP, 156, 168, 60, 22, 206);
        EnableWindow(off, FALSE);
        // After all controls exist, so nothing created later can take the focus from Ok.
        SetFocus(ok);
        // The icons below are drawn directly on the window, not in answer to WM_PAINT. Pending
        // paints must be finished first, or a later background erase would wipe the icons out.
        Pump();
        HDC hdc = GetDC(parent_);
        DrawSystemIcon(hdc, 228, 164, IDI_HAND);
        DrawSystemIcon(hdc, 262, 164, IDI_QUESTION);
        DrawSystemIcon(hdc, 228, 196, IDI_EXCLAMATION);
        DrawSystemIcon(hdc, 262, 196, IDI_ASTERISK);
        ReleaseDC(parent_, hdc);
    }
};

TEST_F(GoldenTest, EveryControlLooksAsReviewed) {
    BuildDialog();
    RECT rc{};
    GetClientRect(parent_, &rc);
    // Pixels measures the same client area as rc, so the width and height passed here agree with
    // the number of pixels. It does not pump, so the icons are still there when the screen is
    // read.
    EXPECT_TRUE(vt::test::MatchesGolden("ctl_controls", kGolden, {rc.right, rc.bottom, Pixels(parent_)}));
}

}  // namespace
}  // namespace vt::user::test
