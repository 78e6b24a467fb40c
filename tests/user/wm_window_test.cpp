// Windows: creation and destruction messages, window words, owners, z-order,
// painting with the class brush, the desktop, the non-client area.
#include <algorithm>

#include "platform/user/inspect.h"
#include "tests/user/wm_fixture.h"

namespace vt::user::wmtest {
namespace {

// The desktop is the light grey of the default colour scheme, not a later
// system's teal.
constexpr uint32_t kDesktop = 0xC0C0C0, kWhite = 0xFFFFFF, kNavy = 0x000080, kBlack = 0;

using WindowTest = WmTest;

TEST_F(WindowTest, CreationSendsNcCreateAndCreateBeforeItReturns) {
    HWND h = MakeWindow(WS_POPUP, 10, 10, 100, 100);
    // Nothing is pumped between creation and this read, so both messages must have been sent
    // straight to the window procedure, not queued. The ASSERT on the size stops the test before
    // the two indexed reads if the log is too short.
    auto seq = Sequence(h);
    ASSERT_GE(seq.size(), 2u);
    EXPECT_EQ(seq[0], WM_NCCREATE);
    EXPECT_EQ(seq[1], WM_CREATE);
    EXPECT_TRUE(IsWindow(h));
}

TEST_F(WindowTest, MinusOneFromCreateFailsTheCreation) {
    g_createResult = -1;
    HWND h = CreateWindowEx(0, kTestClass, "Refused", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    EXPECT_EQ(h, 0);
    // The failed call returns 0, so the log is the only place left to learn which handle the
    // half-made window had.
    auto destroys = Log(WM_NCDESTROY);
    ASSERT_EQ(destroys.size(), 1u);
    EXPECT_FALSE(IsWindow(destroys[0].hwnd));
}

TEST_F(WindowTest, DestroyTellsTheParentBeforeItsChildren) {
    HWND parent = MakeWindow(WS_POPUP, 0, 0, 200, 200);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, 0, parent);
    ClearLog();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> got;
    for (auto& l : TheLog())
        if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY) got.push_back({l.hwnd, l.msg});
    // WM_DESTROY travels down from parent to child, while WM_NCDESTROY comes back up, so the
    // parent outlives its child. The loop keeps only these two messages, so others sent in between
    // don't disturb the comparison.
    std::vector<std::pair<HWND, UINT>> want{
        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(got, want);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(WindowTest, ExtraBytesAndWordsAreHonoured) {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    // SetWindowLong returns the previous value, so 0 here also shows that the extra bytes start
    // out cleared.
    EXPECT_EQ(SetWindowLong(h, 0, 0x12345678), 0);
    EXPECT_EQ(GetWindowLong(h, 0), 0x12345678);
    // The long at offset 0 fills bytes 0 to 3 and this word fills bytes 6 and 7, the last that fit
    // in 8, so neither overwrites the other.
    EXPECT_EQ(SetWindowWord(h, 6, 0xBEEF), 0);
    EXPECT_EQ(GetWindowWord(h, 6), 0xBEEF);
    // Past the class's 8 extra bytes nothing is stored.
    EXPECT_EQ(SetWindowLong(h, 6, 1), 0);
    // The write at offset 6 would have needed bytes 6 to 9 and so crosses the end; its 0 means
    // refusal, since the word stored there is 0xBEEF. Offset 8 lies wholly outside, and reading it
    // gives 0 too.
    EXPECT_EQ(GetWindowLong(h, 8), 0);
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_POPUP, WS_POPUP);
    HWND child = MakeWindow(WS_CHILD, 0, 0, 5, 5, 0, h);
    SetWindowWord(child, GWW_ID, 77);
    EXPECT_EQ(GetDlgCtrlID(child), 77);
    EXPECT_EQ(GetWindowWord(child, GWW_HWNDPARENT), h);
}

TEST_F(WindowTest, AWindowProcedureSurvivesAsALong) {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    LONG proc = GetWindowLong(h, GWL_WNDPROC);
    ASSERT_NE(proc, 0);
    ClearLog();
    // LONG is signed, so it passes through uint32_t before widening. Without that step a procedure
    // value such as 0x80001000 would be sign-extended to 0xFFFFFFFF80001000 on a 64-bit build and
    // the call would go astray.
    CallWindowProc(reinterpret_cast<WNDPROC>(uintptr_t(uint32_t(proc))), h, WM_USER + 5, 1, 2);
    ASSERT_EQ(Log(WM_USER + 5).size(), 1u);
}

TEST_F(WindowTest, GetParentNamesAPopupsOwnerAndAChildsParent) {
    HWND owner = MakeWindow(WS_POPUP, 0, 0, 100, 100);
    HWND popup = MakeWindow(WS_POPUP, 0, 0, 50, 50, 0, owner);
    HWND child = MakeWindow(WS_CHILD, 0, 0, 10, 10, 0, popup);
    EXPECT_EQ(GetParent(popup), owner);
    EXPECT_EQ(GetParent(child), popup);
    EXPECT_EQ(GetParent(owner), 0);
    EXPECT_TRUE(IsChild(popup, child));
    // The popup is owned, not contained: GetParent reports an owner, but IsChild follows only true
    // parent links.
    EXPECT_FALSE(IsChild(owner, popup));
}

TEST_F(WindowTest, TheDesktopIsLightGreyAndRepaintedWhereAWindowLeaves) {
    Pump();
    EXPECT_EQ(Pixel(5, 5), kDesktop);
    HWND h = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    EXPECT_EQ(Pixel(50, 50), kWhite);
    DestroyWindow(h);
    // The pixel was white a moment ago, so it can turn grey only if the uncovered area is really
    // repainted here.
    Pump();
    EXPECT_EQ(Pixel(50, 50), kDesktop);
}

TEST_F(WindowTest, PaintsEraseWithTheClassBrushOrSystemColour) {
    struct Case {
        HBRUSH brush;
        uint32_t expected;
    };
    const char* names[] = {"BlackClass", "ColourClass"};
    // A class background is either a brush handle or a system colour index plus one; the added one
    // keeps colour index 0 distinct from a null brush.
    Case cases[] = {{HBRUSH(GetStockObject(BLACK_BRUSH)), 0x000000},
                    {HBRUSH(COLOR_ACTIVECAPTION + 1), kNavy}};
    for (int i = 0; i < 2; ++i) {
        WNDCLASS wc{};
        wc.lpfnWndProc = LoggingProc;
        wc.hbrBackground = cases[i].brush;
        wc.lpszClassName = names[i];
        ASSERT_NE(RegisterClass(&wc), 0);
        HWND h = CreateWindowEx(0, names[i], "", WS_POPUP | WS_VISIBLE, 100, 100, 80, 80, 0, 0, 0, nullptr);
        Pump();
        EXPECT_EQ(Pixel(140, 140), cases[i].expected) << names[i];
        auto erases = Log(WM_ERASEBKGND);
        EXPECT_FALSE(erases.empty());
        DestroyWindow(h);
    }
}

TEST_F(WindowTest, ATopmostWindowStaysAboveLaterOnes) {
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, WS_EX_TOPMOST);
    HWND later = MakeWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    // The windows cover 0 to 199 and 100 to 299 on both axes, so (150, 150) lies in both and tests
    // the order, while (250, 250) lies only in the later one.
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), top);
    EXPECT_EQ(WindowFromPoint(POINT{250, 250}), later);
    // A window owned by the topmost one comes above it.
    HWND owned = MakeWindow(WS_POPUP | WS_VISIBLE, 50, 50, 40, 40, 0, top);
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), owned);
}

TEST_F(WindowTest, CaptionIsNavyWhenActiveAndWhiteWhenNot) {
    HWND a = CreateWindowEx(0, kTestClass, "A", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 10, 10, 200, 100,
                            0, 0, 0, nullptr);
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(Pixel(10, 10), kBlack);    // the border
    EXPECT_EQ(Pixel(150, 14), kNavy);    // the caption bar
    // B starts at x = 300 and A ends at 209, so A's caption stays uncovered and the pixel at (150,
    // 14) can be read again after the switch.
    HWND b = CreateWindowEx(0, kTestClass, "B", WS_POPUP | WS_VISIBLE | WS_CAPTION, 300, 10, 200, 100, 0, 0, 0,
                            nullptr);
    Pump();
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(Pixel(150, 14), kWhite);
    auto acts = Log(WM_ACTIVATE);
    // Entry 0 is A's own first activation. The switch then adds two more: A is told first that it
    // loses activation, then B that it gains it, each with the other window in the low word of
    // lParam.
    ASSERT_GE(acts.size(), 3u);
    EXPECT_EQ(acts[1].hwnd, a);
    EXPECT_EQ(acts[1].wParam, WA_INACTIVE);
    EXPECT_EQ(LOWORD(acts[1].lParam), b);
    EXPECT_EQ(acts[2].hwnd, b);
    EXPECT_EQ(acts[2].wParam, WA_ACTIVE);
    EXPECT_EQ(LOWORD(acts[2].lParam), a);
}

TEST_F(WindowTest, HitTestingFindsTheFrameParts) {
    HWND h = CreateWindowEx(0, kTestClass, "Hit", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 100, 200,
                            100, 0, 0, 0, nullptr);
    struct Case {
        int x, y;
        LRESULT hit;
    } cases[] = {{105, 105, HTSYSMENU}, {200, 105, HTCAPTION}, {200, 150, HTCLIENT}, {100, 150, HTBORDER},
                 {50, 50, HTNOWHERE}};
    // The points are screen coordinates, with x in the low word and y in the high word. The window
    // covers x 100 to 299 and y 100 to 199, so x = 100 is its outermost column and (50, 50) misses
    // it altogether.
    for (auto& c : cases)
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELONG(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

// One click on the box once closed the window and lost the user's changes;
// as in Windows 3.1 it opens the system menu, and a double click closes.
TEST_F(WindowTest, DoubleClickingTheSystemMenuBoxClosesTheWindow) {
    HWND h = CreateWindowEx(0, kTestClass, "Close me", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 100,
                            200, 100, 0, 0, 0, nullptr);
    Pump();
    Click(105, 105);
    // The same spot again with no Pump in between, so that the pair counts as a double click.
    Click(105, 105);
    Pump();
    EXPECT_FALSE(IsWindow(h));
    auto sys = Log(WM_SYSCOMMAND);
    ASSERT_EQ(sys.size(), 2u);
    // The low four bits of a WM_SYSCOMMAND wParam are reserved for the system, so they are masked
    // off before comparing.
    EXPECT_EQ(sys[0].wParam & 0xFFF0, SC_MOUSEMENU);
    EXPECT_EQ(sys[1].wParam & 0xFFF0, SC_CLOSE);
    EXPECT_EQ(Log(WM_CLOSE).size(), 1u);
}

TEST_F(WindowTest, TextAndClassName) {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    SetWindowText(h, "Hello");
    char buf[16];
    EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Hello");
    // The size counts the terminator: 3 bytes hold "He" and a null, and the result counts only the
    // 2 characters copied.
    EXPECT_EQ(GetWindowText(h, buf, 3), 2);
    EXPECT_STREQ(buf, "He");
    EXPECT_EQ(GetClassName(h, buf, sizeof buf), INT(std::strlen(kTestClass)));
    EXPECT_STREQ(buf, kTestClass);
    EXPECT_TRUE(HasTopLevelWindow("Hello") == false);  // not shown
    ShowWindow(h, SW_SHOW);
    EXPECT_TRUE(HasTopLevelWindow("Hello"));
}

TEST_F(WindowTest, BadHandlesFailQuietly) {
    EXPECT_EQ(DestroyWindow(0x7777), FALSE);
    EXPECT_EQ(GetParent(0x7777), 0);
    EXPECT_EQ(GetDC(0x7777), 0);
    EXPECT_EQ(SetTimer(0x7777, 1, 10, nullptr), 0);
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
    // Here the class exists and only the parent handle is bad, so this failure is separate from
    // the unknown class above.
    EXPECT_EQ(CreateWindowEx(0, kTestClass, "", WS_CHILD, 0, 0, 1, 1, 0x7777, 0, 0, nullptr), 0);
    // The rectangle starts with non-zero values, so a right edge of 0 proves that the failed call
    // cleared it and did not leave it untouched.
    RECT rc{1, 2, 3, 4};
    GetClientRect(0x7777, &rc);
    EXPECT_EQ(rc.right, 0);
}

TEST_F(WindowTest, AClassWithWindowsCannotBeUnregistered) {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    // The refusal must leave the class registered, or the second attempt, made once its window is
    // gone, could not succeed.
    EXPECT_FALSE(UnregisterClass(kTestClass, 0));
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClass(kTestClass, 0));
}

}  // namespace
}  // namespace vt::user::wmtest
