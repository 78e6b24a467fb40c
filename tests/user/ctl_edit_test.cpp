// The single-line edit control: the text limit, password display, editing
// keys, selection, the mouse, and its notifications.
#include <cstring>

#include "platform/user/controls/securetext.h"
#include "platform/user/wnd.h"
#include "tests/user/ctl_fixture.h"

namespace vt::user::test {
namespace {

constexpr WORD kId = 203;

class EditTest : public ControlTest {
protected:
    HWND MakeEdit(DWORD style = ES_AUTOHSCROLL, int cx = 120) {
        return Make("EDIT", "", WS_BORDER | WS_TABSTOP | style, 10, 10, cx, 20, kId);
    }
    // The start is in the low word and the end, exclusive, in the high word. Equal halves mean no
    // selection, just a caret at that position.
    DWORD Sel(HWND h) { return DWORD(SendMessage(h, EM_GETSEL, 0, 0)); }
};

TEST_F(EditTest, ALimitOfTwentyRefusesTheTwentyFirstCharacterWithABeep) {
    HWND e = MakeEdit();
    SendMessage(e, EM_LIMITTEXT, 20, 0);
    Type(e, "abcdefghijklmnopqrst");
    ASSERT_EQ(Text(e), "abcdefghijklmnopqrst");
    ClearNotes();
    // The length of the trace so far; the search below starts there, so an earlier beep cannot
    // satisfy it.
    std::string before = trace::Captured();
    Type(e, "u");
    EXPECT_EQ(Text(e), "abcdefghijklmnopqrst");
    EXPECT_EQ(GetWindowTextLength(e), 20);
    EXPECT_EQ(CommandCodes(e), (std::vector<WORD>{EN_MAXTEXT}));
    EXPECT_NE(trace::Captured().find("\"ev\":\"beep\"", before.size()), std::string::npos);
    // Deleting one makes room for one again.
    Key(e, VK_END);
    Type(e, "\b");
    Type(e, "u");
    EXPECT_EQ(Text(e), "abcdefghijklmnopqrsu");
}

TEST_F(EditTest, TheDefaultLimitIsThirtyThousand) {
    HWND e = MakeEdit();
    std::string big(30000, 'x');
    // Fills the edit exactly to the limit, so the one letter typed below is the first too many.
    // The notes are cleared afterwards because setting the text sends notifications of its own.
    SetWindowText(e, big.c_str());
    ClearNotes();
    Key(e, VK_END);
    Type(e, "y");
    // Only the length is checked: Text reads into a buffer of 256 bytes and would cut this string.
    EXPECT_EQ(GetWindowTextLength(e), 30000);
    EXPECT_EQ(CommandCodes(e), (std::vector<WORD>{EN_MAXTEXT}));
}

TEST_F(EditTest, APasswordEditDrawsOneAsteriskPerCharacterAndKeepsTheText) {
    HWND pw = MakeEdit(ES_AUTOHSCROLL | ES_PASSWORD);
    // The same size and border as the password edit, since the pixel vectors can be equal only
    // when the client areas match.
    HWND stars = Make("EDIT", "", WS_BORDER | ES_AUTOHSCROLL, 10, 40, 120, 20, 1);
    HWND plain = Make("EDIT", "", WS_BORDER | ES_AUTOHSCROLL, 10, 70, 120, 20, 2);
    Type(pw, "Secret");
    Type(stars, "******");
    Type(plain, "Secret");
    EXPECT_EQ(Text(pw), "Secret");
    Pump();
    std::vector<uint32_t> a = Pixels(pw), b = Pixels(stars), c = Pixels(plain);
    EXPECT_EQ(a, b) << "the password edit shows exactly what six asterisks show";
    // Guards the comparison above: two fields that drew nothing would be equal as well.
    EXPECT_NE(a, c);
    // The window manager never holds a copy of the text.
    EXPECT_TRUE(FindWnd(pw)->title.empty());
    EXPECT_EQ(trace::Captured().find("Secret"), std::string::npos);
}

TEST_F(EditTest, BackspaceDeleteHomeEndAndArrowsEdit) {
    HWND e = MakeEdit();
    Type(e, "hello");
    Key(e, VK_HOME);
    Type(e, "X");
    EXPECT_EQ(Text(e), "Xhello");
    Key(e, VK_END);
    Type(e, "\b");
    EXPECT_EQ(Text(e), "Xhell");
    // The caret goes from 5 to 3, so Delete takes the second l and leaves \"Xhel\" with the caret
    // still at 3. One step right then puts it at the end, where the exclamation mark is added.
    Key(e, VK_LEFT);
    Key(e, VK_LEFT);
    Key(e, VK_DELETE);
    EXPECT_EQ(Text(e), "Xhel");
    Key(e, VK_RIGHT);
    Type(e, "!");
    EXPECT_EQ(Text(e), "Xhel!");
    Key(e, VK_HOME);
    Type(e, "\b");  // nothing before the caret
    // Delete removes the character after the caret, here the X, although Backspace at the same
    // place had nothing to take.
    Key(e, VK_DELETE);
    EXPECT_EQ(Text(e), "hel!");
}

TEST_F(EditTest, ShiftArrowsSelectAndTypingReplacesTheSelection) {
    HWND e = MakeEdit();
    Type(e, "abcdef");
    // Key sends messages without changing the keyboard state, so Shift is set separately, and
    // released again before the next step so that it does not extend the selection by accident.
    SetKeyDown(VK_SHIFT, true);
    Key(e, VK_LEFT);
    Key(e, VK_LEFT);
    SetKeyDown(VK_SHIFT, false);
    // Two steps left from the end at 6 select positions 4 and 5, the letters ef.
    EXPECT_EQ(Sel(e), DWORD(MAKELONG(4, 6)));
    Type(e, "Z");
    EXPECT_EQ(Text(e), "abcdZ");
    SetKeyDown(VK_SHIFT, true);
    Key(e, VK_HOME);
    SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(Sel(e), DWORD(MAKELONG(0, 5)));
    Key(e, VK_DELETE);
    EXPECT_EQ(Text(e), "");
}

TEST_F(EditTest, SetSelGetSelAndReplaceSel) {
    HWND e = MakeEdit();
    SetWindowText(e, "window text");
    // In Win16 both ends travel in lParam, start low and end high. An end beyond the text is
    // clipped, here from 32767 to 11, the length of \"window text\".
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 32767));
    EXPECT_EQ(Sel(e), DWORD(MAKELONG(0, 11)));
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(7, 11));
    PointerParam p("pane");
    SendMessage(e, EM_REPLACESEL, 0, p.lParam());
    EXPECT_EQ(Text(e), "window pane");
    // The inserted text is not left selected; the caret stands behind it, at 7 + 4 = 11.
    EXPECT_EQ(Sel(e), DWORD(MAKELONG(11, 11)));
    // A start of -1 removes the selection and leaves the caret where it is.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(WORD(-1), 0));
    EXPECT_EQ(Sel(e), DWORD(MAKELONG(11, 11)));
}

TEST_F(EditTest, ReplaceSelIsCutAtTheLimit) {
    HWND e = MakeEdit();
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    PointerParam p("abcdefgh");
    ClearNotes();
    // Eight characters meet a limit of five: the part that fits is inserted, not refused as a
    // whole, and the refusal is announced last.
    SendMessage(e, EM_REPLACESEL, 0, p.lParam());
    EXPECT_EQ(Text(e), "abcde");
    std::vector<WORD> codes = CommandCodes(e);
    EXPECT_EQ(codes.back(), EN_MAXTEXT);
}

TEST_F(EditTest, EveryChangeIsAnnouncedWithUpdateThenChange) {
    HWND e = MakeEdit();
    ClearNotes();
    Type(e, "ab");
    // One pair for each character typed, not one for the whole string.
    EXPECT_EQ(CommandCodes(e), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    ClearNotes();
    Key(e, VK_LEFT);  // moving the caret changes nothing
    EXPECT_TRUE(CommandCodes(e).empty());
    SetWindowText(e, "");
    EXPECT_EQ(CommandCodes(e), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    // The notification carries the id and the edit's window.
    std::vector<Note> notes = Notes(WM_COMMAND);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().wParam, kId);
    EXPECT_EQ(LOWORD(notes.back().lParam), e);
}

TEST_F(EditTest, FocusShowsTheCaretAndIsAnnounced) {
    HWND e = MakeEdit();
    ClearNotes();
    SetFocus(e);
    Pump();
    EXPECT_EQ(CommandCodes(e), (std::vector<WORD>{EN_SETFOCUS}));
    SetFocus(parent_);
    Pump();
    // The notes were not cleared in between, so the list still begins with the earlier
    // EN_SETFOCUS.
    EXPECT_EQ(CommandCodes(e), (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
}

TEST_F(EditTest, AClickPutsTheCaretAtTheNearestCharacter) {
    HWND e = MakeEdit();
    // Narrow and wide letters together, so a caret position worked out from one average width
    // would go astray. Position 8 is the end of the text.
    Type(e, "iiiiWWWW");
    Click(e, 1, 5);
    EXPECT_EQ(Sel(e), DWORD(MAKELONG(0, 0)));
    EXPECT_EQ(GetFocus(), e);
    Click(e, 115, 5);
    EXPECT_EQ(Sel(e), DWORD(MAKELONG(8, 8)));
    // A drag selects.
    Down(e, 1, 5);
    // The press fixes one end of the selection at 0 and the move carries the other to 8.
    Move(e, 115, 5);
    Up(e, 115, 5);
    EXPECT_EQ(Sel(e), DWORD(MAKELONG(0, 8)));
}

TEST_F(EditTest, AutoScrollKeepsTheCaretInViewAndWithoutItTheTextMustFit) {
    HWND scrolling = MakeEdit(ES_AUTOHSCROLL, 40);
    Type(scrolling, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(Text(scrolling), "abcdefghijklmnopqrstuvwxyz");
    HWND fixed = Make("EDIT", "", WS_BORDER, 10, 40, 40, 20, 7);
    // Without ES_AUTOHSCROLL a character that no longer fits the width is refused with EN_MAXTEXT,
    // even far below the length limit. How many fit depends on the font, hence the loose bounds.
    Type(fixed, "abcdefghijklmnopqrstuvwxyz");
    std::string kept = Text(fixed);
    EXPECT_LT(kept.size(), 26u);
    EXPECT_GT(kept.size(), 2u);
    EXPECT_EQ(CommandCodes(fixed).back(), EN_MAXTEXT);
}

TEST_F(EditTest, ItAsksTheDialogManagerForCharsArrowsAndSelectAll) {
    HWND e = MakeEdit();
    // DLGC_HASSETSEL is what lets the dialog manager select the whole text when Tab enters the
    // edit.
    EXPECT_EQ(SendMessage(e, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL);
}

TEST_F(EditTest, TheInitialTextAndGetTextTruncation) {
    HWND e = Make("EDIT", "start", WS_BORDER, 10, 10, 100, 20, 9);
    EXPECT_EQ(Text(e), "start");
    EXPECT_TRUE(FindWnd(e)->title.empty());
    // Prefilled so that a missing terminator would show. Of the four bytes three take text and one
    // the zero, and the returned count leaves the zero out.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetWindowText(e, small, 4), 3);
    EXPECT_STREQ(small, "sta");
}

// The buffer behind every edit zeroes what it gives up.
TEST(SecureText, ErasedAndReplacedBytesAreZeroed) {
    ctl::SecureText t;
    t.Assign("password");
    // Kept across Erase and the shorter Assign to look behind the new end of the text, so the test
    // counts on neither of them moving the buffer. It is not used after Insert, which may need
    // more room.
    const char* p = t.data();
    t.Erase(4, 4);
    EXPECT_EQ(t.view(), "pass");
    EXPECT_EQ(std::memcmp(p + 4, "\0\0\0\0", 4), 0);
    t.Assign("ab");
    // \"ab\" covers two bytes of \"pass\"; the other two must be cleared along with the four
    // already zeroed.
    EXPECT_EQ(std::memcmp(p, "ab\0\0\0\0\0\0", 8), 0);
    t.Insert(1, "XY");
    EXPECT_EQ(t.view(), "aXYb");
}

}  // namespace
}  // namespace vt::user::test
