// Buttons: clicks only on release inside, check boxes toggled by click and
// Space, the default push button's dialog code, group boxes, disabled buttons.
#include "platform/user/controls/controls.h"
#include "tests/user/ctl_fixture.h"

namespace vt::user::test {
namespace {

// Drives BUTTON controls with simulated mouse and key input, then checks what they report to their
// parent, their state bits, their styles and their drawn pixels. Each test creates its control on
// the fixture's window, sends input and reads the outcome back through recorded WM_COMMAND notes,
// query messages or a pixel copy. The click count runs over all notes recorded so far, so a later
// expectation in one test includes the earlier clicks.
class ButtonTest : public ControlTest {
protected:
    HWND Push(DWORD type = BS_PUSHBUTTON) { return Make("BUTTON", "&Ok", WS_TABSTOP | type, 20, 20, 60, 22, 1); }
    int Clicks(HWND b) {
        int n = 0;
        // Counts matches instead of adding up codes, because BN_CLICKED is 0 and would vanish in a
        // sum.
        for (WORD code : CommandCodes(b)) n += code == BN_CLICKED;
        return n;
    }
};

TEST_F(ButtonTest, AReleaseInsideClicksWithTheIdAndTheWindow) {
    HWND b = Push();
    Down(b, 10, 10);
    EXPECT_EQ(Clicks(b), 0) << "the press alone does not click";
    EXPECT_NE(SendMessage(b, BM_GETSTATE, 0, 0) & 0x0004, 0) << "pressed shows pushed";
    Up(b, 10, 10);
    ASSERT_EQ(Clicks(b), 1);
    // The assertion above guarantees at least one WM_COMMAND note, so back() has something to
    // return.
    Note n = Notes(WM_COMMAND).back();
    EXPECT_EQ(n.wParam, 1);
    // The 16-bit packing: the window handle in the low word, the notification code in the high
    // word.
    EXPECT_EQ(n.lParam, MAKELPARAM(b, BN_CLICKED));
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 0x0004, 0);
}

TEST_F(ButtonTest, AReleaseOutsideDoesNotClick) {
    HWND b = Push();
    Down(b, 10, 10);
    // x = 100 lies past the button's 60 pixel width while the left button is still held.
    Move(b, 100, 10);
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 0x0004, 0) << "outside it shows released";
    Up(b, 100, 10);
    EXPECT_EQ(Clicks(b), 0);
    // Going back inside before the release clicks after all.
    Down(b, 10, 10);
    Move(b, 100, 10);
    Move(b, 5, 5);
    Up(b, 5, 5);
    // The first press added nothing, so the total of 1 belongs to this second press alone.
    EXPECT_EQ(Clicks(b), 1);
}

TEST_F(ButtonTest, SpacePushesAndItsReleaseClicks) {
    HWND b = Push();
    SetFocus(b);
    SendMessage(b, WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_EQ(Clicks(b), 0);
    // The top two bits mark a key going up that was down before; the low word is a repeat count of
    // 1.
    SendMessage(b, WM_KEYUP, VK_SPACE, LPARAM(0xC0000001));
    EXPECT_EQ(Clicks(b), 1);
}

TEST_F(ButtonTest, AnAutoCheckBoxTogglesOnClickAndSpace) {
    HWND c = Make("BUTTON", "&Scrolling", WS_TABSTOP | BS_AUTOCHECKBOX, 20, 60, 120, 16, 8960);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 0);
    Click(c, 5, 8);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1);
    Click(c, 60, 8);  // on the text counts too
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 0);
    SetFocus(c);
    Key(c, VK_SPACE);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1);
    // Two mouse clicks and one Space, each of which notified the parent.
    EXPECT_EQ(Clicks(c), 3);
    SendMessage(c, BM_SETCHECK, 0, 0);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(Clicks(c), 3) << "BM_SETCHECK is no click";
}

TEST_F(ButtonTest, APlainCheckBoxLeavesTheCheckToItsOwner) {
    HWND c = Make("BUTTON", "Plain", BS_CHECKBOX, 20, 60, 120, 16, 5);
    Click(c, 5, 8);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(Clicks(c), 1);
}

TEST_F(ButtonTest, TheCheckMarkIsDrawnInTheSquare) {
    HWND c = Make("BUTTON", "Box", BS_AUTOCHECKBOX, 20, 60, 120, 16, 5);
    // Counts pure black pixels in columns 2 to 10 and rows 3 to 12 of the control. The 120 in the
    // index is the width given to Make above, so the two must change together.
    auto blackInSquare = [&] {
        std::vector<uint32_t> px = Pixels(c);
        int n = 0;
        for (int y = 3; y < 13; ++y)
            for (int x = 2; x < 11; ++x) n += px[size_t(y) * 120 + size_t(x)] == 0;
        return n;
    };
    // A zero baseline shows that the square's outline stays out of the sampled area, so what is
    // counted after the click is the mark.
    EXPECT_EQ(blackInSquare(), 0);
    Click(c, 5, 8);
    EXPECT_GT(blackInSquare(), 10);
}

TEST_F(ButtonTest, DisabledButtonsIgnoreTheMouseAndSpace) {
    HWND b = Push();
    EnableWindow(b, FALSE);
    Pump();
    Click(b, 10, 10);
    SendMessage(b, WM_KEYDOWN, VK_SPACE, 1);
    SendMessage(b, WM_KEYUP, VK_SPACE, LPARAM(0xC0000001));
    EXPECT_EQ(Clicks(b), 0);
}

TEST_F(ButtonTest, DialogCodesAndBmSetStyleSwitchTheDefault) {
    HWND b = Push();
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    // The low four bits hold the button type; BM_SETSTYLE replaces those.
    EXPECT_EQ(GetWindowLong(b, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    EXPECT_NE(GetWindowLong(b, GWL_STYLE) & WS_TABSTOP, 0) << "the other styles stay";
    // The default button's outline is two pixels thick.
    Pump();
    std::vector<uint32_t> px = Pixels(b);
    // Row 10, column 1 of a 60 pixel wide button, index 601: black only when the outline is two
    // pixels thick.
    EXPECT_EQ(px[size_t(10) * 60 + 1], 0u);
    SendMessage(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    Pump();
    px = Pixels(b);
    EXPECT_NE(px[size_t(10) * 60 + 1], 0u);
    // Column 0, index 600, stays black because the plain outline is still one pixel thick.
    EXPECT_EQ(px[size_t(10) * 60 + 0], 0u);
}

TEST_F(ButtonTest, AGroupBoxIsTransparentToTheMouseAndNoTabStop) {
    HWND g = Make("BUTTON", " Polar Bears ", BS_GROUPBOX, 10, 10, 150, 90, 0xFFFF);
    EXPECT_EQ(SendMessage(g, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    EXPECT_EQ(SendMessage(g, WM_NCHITTEST, 0, MAKELPARAM(50, 50)), HTTRANSPARENT);
    Click(g, 50, 50);
    // Stricter than a click count of zero: no notification code of any kind may arrive.
    EXPECT_TRUE(CommandCodes(g).empty());
}

TEST_F(ButtonTest, TheMnemonicMessageClicksAndToggles) {
    HWND c = Make("BUTTON", "&Password Protected", BS_AUTOCHECKBOX, 20, 60, 150, 16, 9216);
    SendMessage(c, BM_CLICK_PRIVATE, 0, 0);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(Clicks(c), 1);
}

// A label a few pixels wider than its space (the setup dialog's "Password
// Protected" check box, 112 pixels, in the bold dialog font) is drawn whole,
// the gaps between its letters closed by up to a pixel; one far too wide is
// cut off at the edge.
TEST_F(ButtonTest, ALabelALittleTooWideIsDrawnWhole) {
    struct Case {
        const char* text;
        bool whole;
    };
    const Case cases[] = {{"&Password Protected", true}, {"&Password Protected at once", false}};
    // Counts black pixels from column 17 on, right of the check box square, so that only the label
    // is measured. The row length comes from the client rectangle because the two controls differ
    // in width.
    auto ink = [&](HWND b) {
        std::vector<uint32_t> px = Pixels(b);
        RECT rc{};
        GetClientRect(b, &rc);
        int n = 0;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 17; x < rc.right; ++x) n += px[size_t(y) * size_t(rc.right) + size_t(x)] == 0;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HWND narrow = Make("BUTTON", c.text, BS_AUTOCHECKBOX, 10, 10, 112, 15, 1);
        // The same label with ample room serves as the reference for a whole drawing; at y = 40 it
        // stays clear of the narrow one.
        HWND wide = Make("BUTTON", c.text, BS_AUTOCHECKBOX, 10, 40, 260, 15, 2);
        Pump();
        int got = ink(narrow), all = ink(wide);
        ASSERT_GT(all, 100);
        // Percentages are compared by cross-multiplying to stay in integers. With 400 reference
        // pixels, a whole label needs at least 388 and a cut one must have fewer than 360.
        if (c.whole)
            EXPECT_GE(got * 100, all * 97) << "every letter is there";
        else
            EXPECT_LT(got * 100, all * 90) << "cut off at the edge";
        // The next case creates its controls at the same places, so these must go first.
        DestroyWindow(narrow);
        DestroyWindow(wide);
    }
}

}  // namespace
}  // namespace vt::user::test
