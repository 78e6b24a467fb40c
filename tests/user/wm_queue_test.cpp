// The queue: timers, PeekMessage filters, WM_QUIT, keyboard translation,
// input routing, and the waiting rule.
#include "platform/base/program_facts.h"
#include "platform/base/trace.h"
#include "platform/user/inspect.h"
#include "tests/user/wm_fixture.h"

namespace vt::user::wmtest {
namespace {

using QueueTest = WmTest;

// Runs GetMessage/Dispatch until `stop` says so (or a guard trips).
template <class F>
void RunUntil(F stop) {
    MSG msg;
    // The condition is tested before each GetMessage, because that call may wait and so move the
    // clock past the moment a test wants to look at.
    for (int guard = 0; guard < 1000 && !stop(); ++guard) {
        if (!GetMessage(&msg, 0, 0, 0)) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

TEST_F(QueueTest, TimersFireInOrderAtTheirTimesAndStopWhenKilled) {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    uint32_t t0 = host_.now;
    ASSERT_EQ(SetTimer(h, 1, 54, nullptr), 1);
    ASSERT_EQ(SetTimer(h, 2, 100, nullptr), 2);
    RunUntil([&] { return Log(WM_TIMER).size() >= 5; });
    auto ticks = Log(WM_TIMER);
    ASSERT_EQ(ticks.size(), 5u);
    std::vector<std::pair<WPARAM, uint32_t>> got;
    for (auto& t : ticks) got.push_back({t.wParam, t.time - t0});
    // Each timer keeps to multiples of its own period: 54, 108 and 162 for the first, 100 and 200
    // for the second. Merged by time they give this order, and the fifth tick ends the run at 200,
    // before 216.
    std::vector<std::pair<WPARAM, uint32_t>> want{{1, 54}, {2, 100}, {1, 108}, {1, 162}, {2, 200}};
    EXPECT_EQ(got, want);
    ASSERT_TRUE(KillTimer(h, 1));
    // A second kill finds no timer and fails, which is the result 0 looked for in the trace below.
    EXPECT_FALSE(KillTimer(h, 1));
    ClearLog();
    RunUntil([&] { return Log(WM_TIMER).size() >= 2; });
    for (auto& t : Log(WM_TIMER)) EXPECT_EQ(t.wParam, 2);
    EXPECT_NE(Trace().find(R"("ev":"timer","op":"set","id":1,"ms":54,"result":1)"), std::string::npos) << Trace();
    EXPECT_NE(Trace().find(R"("op":"kill","id":1,"result":0)"), std::string::npos);
}

TEST_F(QueueTest, OnlyOnePendingTimerMessagePerTimer) {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    SetTimer(h, 7, 10, nullptr);
    host_.now += 1000;  // a long stall
    MSG msg;
    int n = 0;
    while (PeekMessage(&msg, h, WM_TIMER, WM_TIMER, PM_REMOVE)) ++n;
    // A hundred periods of 10 ms have passed, yet they collapse into one message.
    EXPECT_EQ(n, 1);
}

TEST_F(QueueTest, TheProgramsFrameTimerTicksTheHost) {
    // The facts are global to the process, so the id is put back to 0 at the end of the test.
    host::TheProgramFacts().frameTimerId = 1;
    HWND h = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    SetTimer(h, 1, 54, nullptr);
    SetTimer(h, 2, 54, nullptr);
    RunUntil([&] { return Log(WM_TIMER).size() >= 4; });
    // Four timer messages are two from each timer, and only those of id 1 count as frame ticks.
    EXPECT_EQ(host_.frameTicks, 2);
    // Holds only if USER presented the screen before every wait so far.
    EXPECT_TRUE(host_.presentedBeforeWait);
    EXPECT_GT(host_.presents, 0);
    host::TheProgramFacts().frameTimerId = 0;
}

TEST_F(QueueTest, PeekMessageWithARangeRemovesOnlyThatRange) {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    PostMessage(h, WM_USER + 1, 0, 0);
    PostMessage(h, WM_MOUSEMOVE, 0, 0);
    PostMessage(h, WM_KEYDOWN, 'A', 0);
    PostMessage(h, WM_LBUTTONDOWN, 0, 0);
    MSG msg;
    std::vector<UINT> removed;
    while (PeekMessage(&msg, h, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) removed.push_back(msg.message);
    // The filter picks out the two mouse messages in the order they were posted and steps over the
    // others.
    EXPECT_EQ(removed, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN}));
    // PM_NOREMOVE leaves the message queued, so the next call finds the same one again.
    ASSERT_TRUE(PeekMessage(&msg, h, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&msg, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&msg, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    // The key message has gone, and no WM_CHAR follows it because this test never calls
    // TranslateMessage.
    EXPECT_FALSE(PeekMessage(&msg, h, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
}

TEST_F(QueueTest, QuitEndsGetMessageWithItsCode) {
    PostQuitMessage(7);
    MSG msg;
    // GetMessage returns false for WM_QUIT but still fills in the message, with the exit code in
    // wParam.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7);
}

TEST_F(QueueTest, PrivateMessagesGetZeroFromDefWindowProc) {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    EXPECT_EQ(SendMessage(h, WM_USER + 200, 1, 2), 0);
    EXPECT_EQ(DefWindowProc(h, WM_USER + 201, 0, 0), 0);
}

TEST_F(QueueTest, KeysTranslateOnAUsLayout) {
    HWND h = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetFocus(h);
    struct Case {
        std::vector<int> downFirst;
        int vk;
        int ch;
    } cases[] = {
        {{}, 'A', 'a'},          {{VK_SHIFT}, 'A', 'A'},   {{}, '1', '1'},        {{VK_SHIFT}, '1', '!'},
        {{VK_SHIFT}, '9', '('},  {{}, VK_SPACE, ' '},      {{}, VK_RETURN, '\r'}, {{}, VK_BACK, '\b'},
        {{}, VK_TAB, '\t'},      {{}, VK_ESCAPE, 0x1B},    {{}, 0xBE, '.'},       {{VK_SHIFT}, 0xBF, '?'},
        {{VK_CAPITAL}, 'Q', 'Q'}, {{VK_CAPITAL, VK_SHIFT}, 'Q', 'q'},
    };
    for (auto& c : cases) {
        ClearLog();
        for (int m : c.downFirst) KeyDown(m);
        Key(c.vk);
        for (int m : c.downFirst) KeyUp(m);
        // Caps Lock toggles on each press and its state outlasts the case, so a second press is
        // needed or the next case would start with it on.
        if (!c.downFirst.empty() && c.downFirst[0] == VK_CAPITAL) Key(VK_CAPITAL);  // caps lock off again
        Pump();
        auto chars = Log(WM_CHAR);
        // Exactly one character is expected, so the Shift and Caps Lock presses must yield none of
        // their own. Caps Lock and Shift together cancel out, hence the small q in the last case.
        ASSERT_EQ(chars.size(), 1u) << "vk " << c.vk;
        EXPECT_EQ(chars[0].wParam, c.ch) << "vk " << c.vk;
        EXPECT_EQ(chars[0].hwnd, h);
    }
}

TEST_F(QueueTest, KeyMessagesCarryPreviousStateAndTransition) {
    HWND h = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetFocus(h);
    // A second press without a release between stands for auto-repeat.
    KeyDown('X');
    KeyDown('X');
    KeyUp('X');
    Pump();
    auto downs = Log(WM_KEYDOWN);
    auto ups = Log(WM_KEYUP);
    ASSERT_EQ(downs.size(), 2u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0].lParam & 0xFFFF, 1);
    EXPECT_EQ(downs[0].lParam & (1 << 30), 0);
    // Bit 30 tells whether the key was already down, so it is clear on the first press and set on
    // the repeat. Bit 31, checked next, marks a release.
    EXPECT_NE(downs[1].lParam & (1 << 30), 0);
    EXPECT_NE(DWORD(ups[0].lParam) & 0x80000000u, 0u);
    EXPECT_EQ(GetAsyncKeyState('X'), 0);
}

TEST_F(QueueTest, AltKeysAreSystemKeys) {
    HWND h = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetFocus(h);
    KeyDown(VK_MENU);
    Key('W');
    KeyUp(VK_MENU);
    Key(VK_F10);
    Pump();
    auto sys = Log(WM_SYSKEYDOWN);
    // The three are Alt itself, W while Alt is held, and F10, which is a system key even without
    // Alt.
    ASSERT_EQ(sys.size(), 3u);
    EXPECT_EQ(sys[1].wParam, 'W');
    EXPECT_EQ(sys[2].wParam, VK_F10);
    auto chars = Log(WM_SYSCHAR);
    // Only W gives a character, and it is lower case because Shift is up.
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, 'w');
}

TEST_F(QueueTest, MouseGoesToTheWindowUnderThePointerInClientCoordinates) {
    HWND back = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 100, 100, 50, 50, 0, back);
    Click(110, 120);
    Pump();
    auto downs = Log(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, child);
    // The child's corner is at (100, 100), so the screen point (110, 120) is (10, 20) in its
    // client area.
    EXPECT_EQ(downs[0].lParam, MAKELONG(10, 20));
    EXPECT_EQ(downs[0].wParam & MK_LBUTTON, MK_LBUTTON);
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 110);
    EXPECT_EQ(pt.y, 120);
    // A disabled window takes none of it.
    EnableWindow(child, FALSE);
    ClearLog();
    Click(110, 120);
    Pump();
    // The log covers every test window, so this also shows that the click did not fall through to
    // the parent.
    EXPECT_TRUE(Log(WM_LBUTTONDOWN).empty());
    // The capture window gets it wherever it is.
    SetCapture(back);
    // This point lies outside the 300 x 300 window, so only the capture can bring the click there.
    Click(400, 400);
    Pump();
    ASSERT_EQ(Log(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(Log(WM_LBUTTONDOWN)[0].hwnd, back);
    ReleaseCapture();
}

TEST_F(QueueTest, TheDesktopsCloseRequestIsEscapeForTheActiveWindow) {
    HWND h = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    EXPECT_EQ(HostCloseTarget(), h);
    host::InputEvent ev;
    ev.type = host::InputEvent::Type::Close;
    host_.events.push_back(ev);
    Pump();
    auto downs = Log(WM_KEYDOWN);
    auto sysDowns = Log(WM_SYSKEYDOWN);
    // The Escape may arrive as a plain or a system key, but only once.
    ASSERT_EQ(downs.size() + sysDowns.size(), 1u);
    EXPECT_EQ((downs.empty() ? sysDowns : downs)[0].wParam, VK_ESCAPE);
}

TEST_F(QueueTest, FocusChangesSendKillAndSetFocus) {
    HWND a = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND c1 = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, 0, a);
    HWND c2 = MakeWindow(WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, 0, a);
    SetFocus(c1);
    // Drops the messages from the first focus change, so that only the move from c1 to c2 is
    // counted.
    ClearLog();
    EXPECT_EQ(SetFocus(c2), c1);
    auto kills = Log(WM_KILLFOCUS);
    auto sets = Log(WM_SETFOCUS);
    ASSERT_EQ(kills.size(), 1u);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(kills[0].hwnd, c1);
    // Each message names the other window: the loser is told who gains the focus, the gainer who
    // lost it.
    EXPECT_EQ(kills[0].wParam, c2);
    EXPECT_EQ(sets[0].hwnd, c2);
    EXPECT_EQ(sets[0].wParam, c1);
    EXPECT_EQ(GetFocus(), c2);
    // Disabling the focus window takes the focus away.
    EnableWindow(c2, FALSE);
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(Log(WM_ENABLE).back().wParam, 0);
}

TEST_F(QueueTest, TheCaretBlinksOnItsOwnTimer) {
    HWND h = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // Paints the white background first, since the caret shows by inverting what lies beneath it.
    Pump();
    CreateCaret(h, 0, 2, 10);
    SetCaretPos(10, 10);
    ShowCaret(h);
    EXPECT_EQ(Pixel(10, 10), 0x000000u);  // white inverted
    // 600 ms lies after the first blink at 530 ms and before the second at 1060 ms, so the caret
    // is off when the run stops.
    SetTimer(h, 5, 600, nullptr);
    RunUntil([&] { return !Log(WM_TIMER).empty(); });
    // 530 ms later the caret blinked off; no WM_TIMER of it reached the window.
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
    for (auto& t : Log(WM_TIMER)) EXPECT_EQ(t.wParam, 5);
    DestroyCaret();
}

}  // namespace
}  // namespace vt::user::wmtest
