// Message boxes: buttons by style, default buttons, the answer and its
// trace, modality over the owner, other windows' timers meanwhile, the look.
#include "platform/user/inspect.h"
#include "tests/user/wm_fixture.h"

namespace vt::user::wmtest {
namespace {

using MsgBoxTest = WmTest;

// MessageBox does not return until the box is answered, so what happens in it must be queued first
// as host steps, which ScriptHost::Wait runs one per wait from inside the box's modal loop.
TEST_F(MsgBoxTest, EachStyleAnswersWithItsButtons) {
    struct Case {
        UINT style;
        std::vector<int> buttons;
        int defaultButton;
    } cases[] = {
        {MB_OK, {IDOK}, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY},
    };
    for (auto& c : cases) {
        for (int b : c.buttons) {
            host_.steps.push_back([&, b] { EXPECT_TRUE(AnswerMessageBox(b)); });
            EXPECT_EQ(MessageBox(0, "Text", "Caption", c.style), b) << c.style;
        }
        // 99 is the id of no button, so the answer is refused and the box stays up. The Enter
        // queued in the same step then picks the default button.
        host_.steps.push_back([&] {
            EXPECT_FALSE(AnswerMessageBox(99));
            Key(VK_RETURN);
        });
        EXPECT_EQ(MessageBox(0, "Text", "Caption", c.style), c.defaultButton) << c.style;
    }
    // Style 260 is MB_YESNO (4) plus MB_DEFBUTTON2 (256), and answer 7 is IDNO, so this is the
    // trace of one of the Yes/No boxes above.
    EXPECT_NE(Trace().find(R"("ev":"box","text":"Text","caption":"Caption","style":260,"answer":7)"),
              std::string::npos)
        << Trace();
}

TEST_F(MsgBoxTest, EscapeCancelsOrClosesABoxOfOneButton) {
    host_.steps.push_back([&] { Key(VK_ESCAPE); });
    EXPECT_EQ(MessageBox(0, "x", "y", MB_OKCANCEL), IDCANCEL);
    host_.steps.push_back([&] { Key(VK_ESCAPE); });
    EXPECT_EQ(MessageBox(0, "x", "y", MB_OK), IDOK);
    // Yes/No has no Cancel: Escape does nothing, so Enter decides.
    host_.steps.push_back([&] { Key(VK_ESCAPE); });
    host_.steps.push_back([&] { Key(VK_RETURN); });
    EXPECT_EQ(MessageBox(0, "x", "y", MB_YESNO), IDYES);
}

TEST_F(MsgBoxTest, AnEmptyCaptionShowsErrorAndABadOwnerFails) {
    bool shown = false;
    host_.steps.push_back([&] {
        shown = HasTopLevelWindow("Error") && IsMessageBoxUp();
        CloseMessageBoxWithDefault();
    });
    EXPECT_EQ(MessageBox(0, "text", "", MB_OK), IDOK);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(IsMessageBoxUp());
    // No step is queued here because no box may come up. One that did would idle until
    // ScriptHost::Wait throws.
    EXPECT_EQ(MessageBox(0x7777, "text", "c", MB_OK), 0);
}

TEST_F(MsgBoxTest, ModalToItsOwnerWhileOtherTimersGoOn) {
    HWND owner = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    SetTimer(owner, 3, 100, nullptr);
    bool disabled = false;
    // 99 can't be the real count, so the check for 0 below also shows that the counting step ran.
    size_t clicks = 99;
    host_.steps.push_back([&] {
        disabled = !IsWindowEnabled(owner);
        ClearLog();
        Click(5, 5);  // on the owner: beeps, goes nowhere
    });
    host_.steps.push_back([&] { clicks = Log(WM_LBUTTONDOWN).size(); });
    // The clock stands still while steps are left, so these move it by hand: 5 x 60 = 300 ms,
    // enough for the owner's 100 ms timer to come due while the box is up.
    for (int i = 0; i < 5; ++i) host_.steps.push_back([&] { host_.now += 60; });
    host_.steps.push_back([&] { CloseMessageBoxWithDefault(); });
    EXPECT_EQ(MessageBox(owner, "Modal", "Box", MB_OKCANCEL | MB_ICONQUESTION), IDOK);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(clicks, 0u);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(Log(WM_TIMER).empty());
    auto idle = Log(WM_ENTERIDLE);
    ASSERT_FALSE(idle.empty());
    EXPECT_EQ(idle[0].hwnd, owner);
    EXPECT_EQ(idle[0].wParam, MSGF_MESSAGEBOX);
    EXPECT_NE(Trace().find(R"("ev":"beep","type":0)"), std::string::npos);
}

TEST_F(MsgBoxTest, ASystemModalBoxIsTheSystemModalWindow) {
    HWND sys = 0;
    host_.steps.push_back([&] {
        // The window has to be read while the box is up, since the value is back to 0 once
        // MessageBox returns.
        sys = GetSysModalWindow();
        CloseMessageBoxWithDefault();
    });
    MessageBox(0, "x", "y", MB_OK | MB_SYSTEMMODAL);
    EXPECT_NE(sys, 0);
    EXPECT_EQ(GetSysModalWindow(), 0);
}

TEST_F(MsgBoxTest, LooksLikeWindows31) {
    Pump();
    host_.steps.push_back([&] {
        // Dispatches the box's pending messages, painting included, before its pixels are read.
        Pump();
        RECT rc;
        GetWindowRect(GetActiveWindow(), &rc);
        ExpectGolden("msgbox", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
        CloseMessageBoxWithDefault();
    });
    MessageBox(0, "You have entered an incorrect password.", "Invalid password", MB_ICONEXCLAMATION | MB_OKCANCEL);
}

}  // namespace
}  // namespace vt::user::wmtest
