// Static text (alignment, wrapping, border, mnemonics, disabled grey) and the
// system icons.
#include "platform/user/controls/controls.h"
#include "tests/user/ctl_fixture.h"

namespace vt::user::test {
namespace {

// Judges STATIC controls and the system icons by the pixels they leave on the screen. A text test
// makes a control, reads its pixels and has InkOf reduce them to an Ink: the box around everything
// not white, the counts of pure black and of mid grey, and the rows touched. The box starts inside
// out, so a blank control keeps right at -1 and has no rows. Bands then turns the rows into a
// count of text lines. Icons are drawn on the parent window and checked at chosen points.
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    int black = 0, grey = 0;
    std::vector<int> rows;  // rows with ink
};

// Where the non-white pixels of a control lie, skipping `inset` pixels at
// each edge (a border).
Ink InkOf(const std::vector<uint32_t>& px, int cx, int cy, int inset = 0) {
    Ink ink;
    for (int y = inset; y < cy - inset; ++y) {
        bool any = false;
        for (int x = inset; x < cx - inset; ++x) {
            uint32_t p = px[size_t(y) * size_t(cx) + size_t(x)];
            // Whatever is not pure white widens the box, but only exact black and exact 0x808080
            // are counted, so ink of another colour appears in the box and in neither count.
            if (p == 0xFFFFFF) continue;
            any = true;
            ink.black += p == 0;
            ink.grey += p == 0x808080;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
        // Rows are added from top to bottom and once each, the ascending order that Bands depends
        // on.
        if (any) ink.rows.push_back(y);
    }
    return ink;
}

// Counts the groups of adjoining rows: 3, 4, 5, 9, 10 gives 2, because 9 does not follow 5. No
// rows give 0. Two text lines count as two only if a blank row lies between them.
int Bands(const std::vector<int>& rows) {
    int bands = 0;
    for (size_t i = 0; i < rows.size(); ++i) bands += i == 0 || rows[i] != rows[i - 1] + 1;
    return bands;
}

class StaticTest : public ControlTest {};

TEST_F(StaticTest, LeftCentreAndRightAlignTheText) {
    const int cx = 200, cy = 20;
    HWND l = Make("STATIC", "Number", SS_LEFT, 10, 10, cx, cy, 1);
    HWND c = Make("STATIC", "Number", SS_CENTER, 10, 40, cx, cy, 2);
    HWND r = Make("STATIC", "Number", SS_RIGHT, 10, 70, cx, cy, 3);
    Ink il = InkOf(Pixels(l), cx, cy), ic = InkOf(Pixels(c), cx, cy), ir = InkOf(Pixels(r), cx, cy);
    // The left-aligned text gives the measure for the others. All three controls hold the same
    // word at the same size, so just the place of the ink may differ.
    int width = il.right - il.left;
    ASSERT_GT(width, 10);
    EXPECT_LE(il.left, 2);
    // The centre of the ink should be near x = 100. The small allowances here and at the edges
    // leave room for blank columns beside the letters.
    EXPECT_NEAR((ic.left + ic.right) / 2, cx / 2, 2);
    EXPECT_GE(ir.right, cx - 3);
    EXPECT_NEAR(ic.right - ic.left, width, 1);
    EXPECT_EQ(SendMessage(l, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(StaticTest, LeftTextIsWordWrapped) {
    const int cx = 156, cy = 44;
    HWND s = Make("STATIC",
                  "This screen saver is password protected.  You must type in the screen saver password to "
                  "turn off the screen saver.",
                  SS_LEFT, 6, 8, cx, cy, 0xFFFF);
    Ink ink = InkOf(Pixels(s), cx, cy);
    // A wrapped text shows as separate bands of ink with blank rows between the lines.
    EXPECT_GE(Bands(ink.rows), 2) << "more than one line";
    EXPECT_LT(ink.right, cx) << "no line overflows";
}

TEST_F(StaticTest, ABorderIsABlackFrame) {
    const int cx = 22, cy = 16;
    HWND s = Make("STATIC", "2", SS_CENTER | WS_BORDER, 10, 10, cx, cy, 8464);
    std::vector<uint32_t> px = Pixels(s);
    RECT rw{}, rc{};
    GetWindowRect(s, &rw);
    GetClientRect(s, &rc);
    // The border may be drawn outside the client area or inside it, and both are accepted. A
    // window rectangle wider than the client area means outside, where the frame is read from the
    // screen; otherwise it is looked for in the control's own pixels.
    if (rw.right - rw.left > rc.right) {
        // The window manager draws the border outside the client area.
        uint32_t left = Pixel(10, 12), right = Pixel(10 + cx - 1, 12);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(right, 0u);
    } else {
        for (int y = 0; y < cy; ++y) {
            EXPECT_EQ(px[size_t(y) * cx], 0u);
            EXPECT_EQ(px[size_t(y) * cx + cx - 1], 0u);
        }
        for (int x = 0; x < cx; ++x) EXPECT_EQ(px[x], 0u);
    }
    // The inset of 2 leaves out a border drawn inside the client area, so the black that is
    // counted belongs to the digit.
    EXPECT_GT(InkOf(px, rc.right, rc.bottom, 2).black, 5) << "the digit inside";
}

TEST_F(StaticTest, AMnemonicIsUnderlinedUnlessNoPrefix) {
    const int cx = 100, cy = 20;
    HWND with = Make("STATIC", "&New Password:", SS_LEFT, 10, 10, cx, cy, 1);
    HWND without = Make("STATIC", "New Password:", SS_LEFT, 10, 40, cx, cy, 2);
    HWND literal = Make("STATIC", "&New Password:", SS_LEFT | SS_NOPREFIX, 10, 70, cx, cy, 3);
    // The control without '&' is the yardstick: an underline pushes the bottom of the ink lower,
    // and a visible '&' pushes the right edge further out.
    Ink a = InkOf(Pixels(with), cx, cy), b = InkOf(Pixels(without), cx, cy);
    Ink c = InkOf(Pixels(literal), cx, cy);
    EXPECT_GT(a.bottom, b.bottom) << "the underline lies below the letters";
    EXPECT_EQ(a.right, b.right) << "the '&' itself takes no room";
    EXPECT_GT(c.right, b.right) << "with SS_NOPREFIX the '&' shows";
}

TEST_F(StaticTest, DisabledTextIsGrey) {
    const int cx = 100, cy = 20;
    HWND s = Make("STATIC", "Ol&d Password:", SS_LEFT | WS_DISABLED, 10, 10, cx, cy, 202);
    Ink ink = InkOf(Pixels(s), cx, cy);
    EXPECT_EQ(ink.black, 0);
    EXPECT_GT(ink.grey, 10);
    // Enabling must bring the black text back without a new SetWindowText. The Pump lets the
    // repaint happen before the pixels are read again.
    EnableWindow(s, TRUE);
    Pump();
    ink = InkOf(Pixels(s), cx, cy);
    EXPECT_GT(ink.black, 10);
}

TEST_F(StaticTest, SetTextRepaints) {
    const int cx = 60, cy = 20;
    HWND s = Make("STATIC", "", SS_CENTER, 10, 10, cx, cy, 207);
    EXPECT_EQ(InkOf(Pixels(s), cx, cy).black, 0);
    SetWindowText(s, "- 14 -");
    Pump();
    EXPECT_GT(InkOf(Pixels(s), cx, cy).black, 5);
    // Going back to an empty text shows that a repaint also erases the old letters and does not
    // merely draw over them.
    SetWindowText(s, "");
    Pump();
    EXPECT_EQ(InkOf(Pixels(s), cx, cy).black, 0);
}

class IconTest : public ControlTest {
protected:
    // Draws the icon afresh with its corner at (100, 100), then reads one point given relative to
    // that corner. The check inside is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    uint32_t DrawnAt(LPCSTR idi, int x, int y) {
        HDC hdc = GetDC(parent_);
        EXPECT_TRUE(DrawSystemIcon(hdc, 100, 100, idi));
        ReleaseDC(parent_, hdc);
        return Pixel(100 + x, 100 + y);
    }
};

// Windows 3.1's four: the stop sign is an octagon (a flat top edge in a
// white rim, where a disc would leave the corner empty) with STOP in white;
// the other three are discs with their marks.
TEST_F(IconTest, EachIconHasItsColours) {
    struct Case {
        LPCSTR icon;
        int x, y;
        uint32_t colour;
        const char* what;
    };
    // Colours are written 0xRRGGBB. For the stop sign, x = 10 in rows 0 and 1 goes from outline to
    // rim, which holds only where the top edge is flat.
    const Case cases[] = {
        {IDI_HAND, 16, 5, 0xFF0000u, "red octagon"},
        {IDI_HAND, 10, 1, 0xFFFFFFu, "white rim along the flat top"},
        {IDI_HAND, 10, 0, 0x000000u, "black outline along the flat top"},
        {IDI_HAND, 6, 13, 0xFFFFFFu, "white S of STOP"},
        {IDI_HAND, 16, 16, 0xFF0000u, "red between the letters"},
        {IDI_EXCLAMATION, 8, 26, 0xFFFF00u, "yellow disc"},
        {IDI_EXCLAMATION, 15, 12, 0x000000u, "black !"},
        {IDI_QUESTION, 16, 27, 0x008000u, "green disc"},
        {IDI_QUESTION, 14, 6, 0xFFFFFFu, "white ?"},
        {IDI_ASTERISK, 6, 16, 0xFFFFFFu, "white disc"},
        {IDI_ASTERISK, 15, 20, 0x0000FFu, "blue i"},
    };
    for (const Case& c : cases) EXPECT_EQ(DrawnAt(c.icon, c.x, c.y), c.colour) << c.what;
}

TEST_F(IconTest, UnknownIconsAreRefused) {
    HDC hdc = GetDC(parent_);
    // The first is a genuine icon number outside the four drawn here, the second a name string
    // where a number is expected.
    EXPECT_FALSE(DrawSystemIcon(hdc, 0, 0, IDI_APPLICATION));
    EXPECT_FALSE(DrawSystemIcon(hdc, 0, 0, "HAND"));
    ReleaseDC(parent_, hdc);
}

}  // namespace
}  // namespace vt::user::test
