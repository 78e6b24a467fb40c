// The horizontal scroll bar: the codes for arrows, page areas and the thumb,
// auto-repeat, the keyboard, and SetScrollPos / SetScrollRange for SB_CTL.
#include <algorithm>

#include "tests/user/ctl_fixture.h"

namespace vt::user::test {
namespace {

// Works a 120 by 16 horizontal scroll bar with clicks, drags, keys and a hand-moved clock, then
// checks the WM_HSCROLL notes it sent and where its thumb is drawn. Each test starts from range 0
// to 10, position 5 and an empty note log. The bar merely reports what the user asks for, so its
// position stays put until a test calls SetScrollPos. The height kCy also serves as the width of
// the arrow boxes, which puts the page areas and the thumb between x = 16 and x = 104.
constexpr int kCx = 120, kCy = 16;

class ScrollBarTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        bar_ = Make("SCROLLBAR", "", SBS_HORZ, 10, 10, kCx, kCy, 8448);
        // The range goes first because SetScrollPos clamps to it. The notes are cleared last, so
        // that a test counts only what it causes itself.
        SetScrollRange(bar_, SB_CTL, 0, 10, FALSE);
        SetScrollPos(bar_, SB_CTL, 5, TRUE);
        Pump();
        ClearNotes();
    }
    // The thumb's left edge, found on the screen: the first white highlight
    // column after the left arrow box.
    int ThumbLeft() {
        // Looks along row 3 between the two arrow boxes. The highlight lies one column inside the
        // thumb, hence x - 1: at position 0 the first white column is 16 and the result is 15.
        // Without a thumb the result is -1.
        std::vector<uint32_t> px = Pixels(bar_);
        for (int x = kCy; x < kCx - kCy; ++x)
            if (px[size_t(3) * kCx + size_t(x)] == 0xFFFFFF) return x - 1;
        return -1;
    }
    // The position travels in the low word of lParam and the bar's handle in the high word, while
    // wParam holds the scroll code.
    std::vector<INT> Positions(WORD code) {
        std::vector<INT> out;
        for (const Note& n : Notes(WM_HSCROLL))
            if (n.wParam == code) out.push_back(INT(LOWORD(n.lParam)));
        return out;
    }
    HWND bar_ = 0;
};

TEST_F(ScrollBarTest, ArrowsSendLineCodesThenEndScroll) {
    Click(bar_, 4, 8);
    Click(bar_, kCx - 4, 8);
    EXPECT_EQ(ScrollCodes(), (std::vector<WORD>{SB_LINELEFT, SB_ENDSCROLL, SB_LINERIGHT, SB_ENDSCROLL}));
    EXPECT_EQ(HIWORD(Notes(WM_HSCROLL).front().lParam), bar_);
    EXPECT_EQ(GetScrollPos(bar_, SB_CTL), 5) << "the owner moves the thumb, not the bar";
}

TEST_F(ScrollBarTest, PageAreasSendPageCodes) {
    // The clicks at x = 18 and x = 102 must fall between an arrow box and the thumb. The thumb
    // stays in the middle for the second one, as nobody answers the first with SetScrollPos.
    int thumb = ThumbLeft();
    ASSERT_GT(thumb, kCy);
    Click(bar_, kCy + 2, 8);
    Click(bar_, kCx - kCy - 2, 8);
    EXPECT_EQ(ScrollCodes(), (std::vector<WORD>{SB_PAGELEFT, SB_ENDSCROLL, SB_PAGERIGHT, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenSetsThePosition) {
    int thumb = ThumbLeft();
    ASSERT_GT(thumb, 0);
    // Four pixels into the thumb, so that the press takes hold of it instead of landing in the
    // page area to its left.
    int grab = thumb + 4;
    Down(bar_, grab, 8);
    EXPECT_TRUE(ScrollCodes().empty()) << "grabbing the thumb sends nothing yet";
    // The thumb's left edge travels from 15 to 89, 74 pixels for 10 positions. Thirty pixels are
    // thus about four positions, which from 5 stays short of 10.
    Move(bar_, grab + 30, 8);
    Move(bar_, grab + 200, 8);  // beyond the end: the maximum
    Up(bar_, grab + 200, 8);
    std::vector<WORD> codes = ScrollCodes();
    // At least two tracks, the final position and the end code.
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes[codes.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    std::vector<INT> track = Positions(SB_THUMBTRACK);
    ASSERT_EQ(track.size(), 2u);
    EXPECT_GT(track[0], 5);
    EXPECT_LT(track[0], 10);
    EXPECT_EQ(track[1], 10);
    EXPECT_EQ(Positions(SB_THUMBPOSITION), (std::vector<INT>{10}));
}

// Windows 3.1's rule, once missing here: a thumb dragged while the pointer
// strays more than twice the bar's thickness to its side goes back to where
// the drag began, follows the pointer again when it comes back, and a release
// far away leaves the position as it was.
TEST_F(ScrollBarTest, ADraggedThumbSnapsBackWhenThePointerStraysFar) {
    int home = ThumbLeft();
    ASSERT_GT(home, 0);
    int grab = home + 4;
    Down(bar_, grab, 8);
    Move(bar_, grab + 30, 8);
    int dragged = ThumbLeft();
    std::vector<INT> track = Positions(SB_THUMBTRACK);
    ASSERT_EQ(track.size(), 1u);
    INT draggedPos = track[0];
    EXPECT_GT(draggedPos, 5);
    struct Step {
        int y;
        bool home;
    };
    // Rows below and above the bar: near enough follows, too far snaps back.
    const Step steps[] = {{kCy + 2 * kCy - 1, false}, {kCy + 2 * kCy, true}, {8, false},
                          {-2 * kCy, false},          {-2 * kCy - 1, true}, {8, false}};
    // With a thickness of 16 the bar covers rows 0 to 15, and 32 rows on either side still count
    // as near: 47 and -32 follow the pointer, 48 and -33 snap back.
    for (const Step& st : steps) {
        Move(bar_, grab + 30, st.y);
        EXPECT_EQ(ThumbLeft(), st.home ? home : dragged) << "pointer at y = " << st.y;
    }
    // Seven moves give five tracks, because rows 47 and -32 leave the position unchanged and an
    // unchanged position is not sent again.
    EXPECT_EQ(Positions(SB_THUMBTRACK), (std::vector<INT>{draggedPos, 5, draggedPos, 5, draggedPos}));
    Move(bar_, grab + 30, 200);
    Up(bar_, grab + 30, 200);
    EXPECT_EQ(Positions(SB_THUMBPOSITION), (std::vector<INT>{5})) << "released far away: where it began";
    EXPECT_EQ(ScrollCodes().back(), SB_ENDSCROLL);
}

TEST_F(ScrollBarTest, TheThumbStandsWhereSetScrollPosPutsIt) {
    int middle = ThumbLeft();
    SetScrollPos(bar_, SB_CTL, 0, TRUE);
    Pump();
    int left = ThumbLeft();
    SetScrollPos(bar_, SB_CTL, 10, TRUE);
    Pump();
    int right = ThumbLeft();
    EXPECT_EQ(left, kCy - 1);
    EXPECT_EQ(right, kCx - 2 * kCy + 1);
    // Position 5 is halfway through the range, so the thumb belongs near (15 + 89) / 2 = 52; one
    // pixel is allowed for rounding.
    EXPECT_NEAR(middle, (left + right) / 2, 1);
}

TEST_F(ScrollBarTest, HoldingAnArrowRepeats) {
    Down(bar_, 4, 8);
    // The clock moves only when the test moves it, and the Pump after each step lets a due timer
    // run. Asking for three codes or more leaves the exact delay and rate open.
    for (int i = 0; i < 5; ++i) {
        host_.now += 150;
        Pump();
    }
    Up(bar_, 4, 8);
    std::vector<WORD> codes = ScrollCodes();
    size_t lines = std::count(codes.begin(), codes.end(), WORD(SB_LINELEFT));
    EXPECT_GE(lines, 3u);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    EXPECT_EQ(trace::Captured().find("\"ev\":\"timer\""), std::string::npos)
        << "the bar's own timer is not the program's";
    // Released, nothing more comes.
    ClearNotes();
    host_.now += 1000;
    Pump();
    EXPECT_TRUE(ScrollCodes().empty());
}

TEST_F(ScrollBarTest, KeysScrollWhenItHasTheFocus) {
    SetFocus(bar_);
    // One key press is a complete scroll, so each gives its code and then SB_ENDSCROLL.
    Key(bar_, VK_RIGHT);
    Key(bar_, VK_LEFT);
    Key(bar_, VK_NEXT);
    EXPECT_EQ(ScrollCodes(), (std::vector<WORD>{SB_LINERIGHT, SB_ENDSCROLL, SB_LINELEFT, SB_ENDSCROLL,
                                                SB_PAGERIGHT, SB_ENDSCROLL}));
    // This answer tells a dialog to leave the arrow keys to the bar and not use them to move the
    // focus.
    EXPECT_EQ(SendMessage(bar_, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(ScrollBarTest, SetScrollPosClampsToTheRangeAndReturnsTheOldPosition) {
    // The return value is the position before the call, 5, while 40 is cut to the maximum 10. The
    // new range 1 to 25 still holds 10, so the next call returns 10 and cuts -3 to 1.
    EXPECT_EQ(SetScrollPos(bar_, SB_CTL, 40, TRUE), 5);
    EXPECT_EQ(GetScrollPos(bar_, SB_CTL), 10);
    SetScrollRange(bar_, SB_CTL, 1, 25, FALSE);
    INT lo = 0, hi = 0;
    GetScrollRange(bar_, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 25);
    EXPECT_EQ(SetScrollPos(bar_, SB_CTL, -3, FALSE), 10);
    EXPECT_EQ(GetScrollPos(bar_, SB_CTL), 1);
}

TEST_F(ScrollBarTest, ScrollCallsOnWhatIsNoScrollBarFail) {
    // A window of another class, a null handle and a handle that names no window all give 0. So
    // does SB_HORZ on the bar itself, since that asks for a window's own standard bar and not for
    // the control.
    EXPECT_EQ(SetScrollPos(parent_, SB_CTL, 3, TRUE), 0);
    EXPECT_EQ(GetScrollPos(parent_, SB_CTL), 0);
    EXPECT_EQ(GetScrollPos(0, SB_CTL), 0);
    EXPECT_EQ(GetScrollPos(bar_, SB_HORZ), 0);
    EXPECT_EQ(SetScrollPos(HWND(0x7777), SB_CTL, 3, TRUE), 0);
}

TEST_F(ScrollBarTest, AnEmptyRangeHasNoThumbAndNoDivisionByZero) {
    // With equal ends the span is 0, which no pixel offset can be divided by. The bar then draws
    // no thumb, but a click in its middle must still send codes.
    SetScrollRange(bar_, SB_CTL, 3, 3, TRUE);
    Pump();
    EXPECT_EQ(ThumbLeft(), -1);
    Click(bar_, kCx / 2, 8);
    EXPECT_FALSE(ScrollCodes().empty());
}

}  // namespace
}  // namespace vt::user::test
