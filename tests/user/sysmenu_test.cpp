// The system menu, moving a window and the default push button, in a modal
// dialog driven through the host's input: the items a dialog's menu has, the
// keyboard and mouse paths through it, WM_SYSCOMMAND for each choice, the
// move outline by caption and by keys, and the thick border following focus.
#include <functional>

#include "platform/gdi/screen.h"
#include "platform/user/inspect.h"
#include "tests/support/png.h"
#include "tests/user/wm_fixture.h"

namespace vt::user::wmtest {
namespace {

std::vector<WPARAM> g_sysCommands;

BOOL CALLBACK TestDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return TRUE;
        case WM_SYSCOMMAND: g_sysCommands.push_back(wParam); return FALSE;
        case WM_TIMER:
            // A box that the program shows on its own, as the saver's error
            // reports do.
            KillTimer(hDlg, wParam);
            MessageBox(hDlg, "Inner", "Box", MB_OK);
            return TRUE;
        case WM_COMMAND:
            if (wParam == IDOK || wParam == IDCANCEL || wParam == 104) EndDialog(hDlg, INT(wParam));
            return TRUE;
        default: return FALSE;
    }
}

class SysMenuTest : public WmTest {
protected:
    void SetUp() override {
        WmTest::SetUp();
        g_sysCommands.clear();
    }
    // Runs dialog 300 with `steps` done one per idle wait; what an earlier run
    // left undone is dropped.
    int Run(std::vector<std::function<void()>> steps) {
        host_.steps.clear();
        host_.events.clear();
        for (auto& s : steps) host_.steps.push_back(std::move(s));
        return DialogBox(1, MAKEINTRESOURCE(300), 0, TestDlgProc);
    }
    static HWND Dialog() { return GetActiveWindow(); }
    static RECT WindowRectOf(HWND h) {
        RECT rc{};
        GetWindowRect(h, &rc);
        return rc;
    }
    void AltSpace() {
        KeyDown(VK_MENU);
        Key(VK_SPACE);
        KeyUp(VK_MENU);
    }
    void Mouse(host::InputEvent::Type type, int x, int y) {
        host::InputEvent ev;
        ev.type = type;
        ev.x = int16_t(x);
        ev.y = int16_t(y);
        host_.events.push_back(ev);
    }
    // The middle of the dialog's caption and of its system-menu box.
    static POINT CaptionPoint(HWND h) {
        RECT rc = WindowRectOf(h);
        return POINT{INT((rc.left + rc.right) / 2), INT(rc.top + 12)};
    }
    static POINT BoxPoint(HWND h) {
        RECT rc = WindowRectOf(h);
        return POINT{INT(rc.left + 12), INT(rc.top + 12)};
    }
    static DWORD ButtonType(int id) { return DWORD(GetWindowLong(GetDlgItem(Dialog(), id), GWL_STYLE)) & 0x0F; }
};

// Keyboard paths through the dialog's menu (Move, Close, separator, Switch
// To): what ends the dialog, what the window hears, where the window goes.
struct KeyPath {
    const char* name;
    std::vector<int> keys;  // after Alt+Space
    int result;             // the dialog's result once Escape is pressed after
    std::vector<WPARAM> commands;
    int dx, dy;             // how far the window moved
};

const KeyPath kKeyPaths[] = {
    {"Escape closes the menu only", {VK_ESCAPE}, IDCANCEL, {SC_KEYMENU}, 0, 0},
    {"C is Close", {'C'}, IDCANCEL, {SC_KEYMENU, SC_CLOSE}, 0, 0},
    {"Down, Enter is Close", {VK_DOWN, VK_RETURN}, IDCANCEL, {SC_KEYMENU, SC_CLOSE}, 0, 0},
    {"the grey Switch To does nothing", {VK_UP, VK_RETURN, 'W', VK_ESCAPE}, IDCANCEL, {SC_KEYMENU}, 0, 0},
    {"Move by arrows, Enter commits", {'M', VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, IDCANCEL,
     {SC_KEYMENU, SC_MOVE}, 16, 8},
    {"Enter on Move, Escape cancels", {VK_RETURN, VK_LEFT, VK_UP, VK_ESCAPE}, IDCANCEL, {SC_KEYMENU, SC_MOVE}, 0, 0},
};

TEST_F(SysMenuTest, KeyboardPathsThroughTheSystemMenu) {
    for (const KeyPath& p : kKeyPaths) {
        SCOPED_TRACE(p.name);
        g_sysCommands.clear();
        RECT before{}, after{};
        bool upAfter = false;
        int r = Run({[&] {
                         before = WindowRectOf(Dialog());
                         AltSpace();
                         for (int k : p.keys) Key(k);
                     },
                     [&] {
                         upAfter = IsWindowVisible(Dialog()) && GetActiveWindow() != 0;
                         after = WindowRectOf(Dialog());
                         Key(VK_ESCAPE);
                     }});
        EXPECT_EQ(r, p.result);
        std::vector<WPARAM> seen;
        for (WPARAM c : g_sysCommands) seen.push_back(c & 0xFFF0);
        EXPECT_EQ(seen, p.commands);
        if (p.commands.back() != SC_CLOSE) {
            EXPECT_TRUE(upAfter);
            EXPECT_EQ(after.left - before.left, p.dx);
            EXPECT_EQ(after.top - before.top, p.dy);
            EXPECT_EQ(after.right - after.left, before.right - before.left) << "moving keeps the size";
        }
    }
}

TEST_F(SysMenuTest, TheDialogMenuHasTheItemsOfWindows31) {
    std::vector<SysMenuItemInfo> items;
    Run({[&] {
        items = SystemMenuOf(Dialog());
        Key(VK_ESCAPE);
    }});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "&Move");
    EXPECT_EQ(items[0].cmd, SC_MOVE);
    EXPECT_FALSE(items[0].grey);
    EXPECT_EQ(items[1].text, "&Close");
    EXPECT_EQ(items[1].accel, "Alt+F4");
    EXPECT_FALSE(items[1].grey);
    EXPECT_EQ(items[2].cmd, 0u) << "a separator";
    EXPECT_EQ(items[3].text, "S&witch To...");
    EXPECT_EQ(items[3].accel, "Ctrl+Esc");
    EXPECT_TRUE(items[3].grey) << "there is no task list to switch to";
    // A window without a modal frame has the full menu, Close its only
    // other command.
    HWND plain = MakeWindow(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 10, 10, 200, 100);
    auto full = SystemMenuOf(plain);
    ASSERT_EQ(full.size(), 9u);
    std::vector<std::string> texts;
    for (auto& it : full) texts.push_back(it.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "", "&Close",
                                               "", "S&witch To..."}));
    EXPECT_TRUE(full[0].grey);
    EXPECT_FALSE(full[1].grey);
    EXPECT_FALSE(full[6].grey);
    EXPECT_TRUE(SystemMenuOf(MakeWindow(WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 50, 50)).empty());
}

TEST_F(SysMenuTest, AClickOnTheBoxOpensTheMenuWhoseItemsTakeClicks) {
    bool openAfterClick = false;
    int r = Run({[&] {
                     POINT b = BoxPoint(Dialog());
                     Click(b.x, b.y);
                 },
                 [&] {
                     openAfterClick = IsSystemMenuOpen(Dialog());
                     // The second item, Close, lies below the first.
                     RECT item = SystemMenuItemRect(1);
                     Click((item.left + item.right) / 2, (item.top + item.bottom) / 2);
                 }});
    EXPECT_TRUE(openAfterClick) << "one click opens the menu and leaves it open";
    EXPECT_EQ(r, IDCANCEL);
    ASSERT_EQ(g_sysCommands.size(), 2u);
    EXPECT_EQ(g_sysCommands[0] & 0xFFF0, SC_MOUSEMENU);
    EXPECT_EQ(g_sysCommands[1] & 0xFFF0, SC_CLOSE);
}

TEST_F(SysMenuTest, ADoubleClickOnTheBoxClosesAndAClickElsewhereOnlyClosesTheMenu) {
    int r = Run({[&] {
        POINT b = BoxPoint(Dialog());
        Click(b.x, b.y);
        Click(b.x, b.y);
    }});
    EXPECT_EQ(r, IDCANCEL);
    g_sysCommands.clear();
    bool openAfter = true;
    int steps = 0;
    r = Run({[&] {
                 POINT b = BoxPoint(Dialog());
                 Click(b.x, b.y);
             },
             [&] {
                 host_.now += 2000;  // long after: not a double click
                 Click(600, 470);    // the desktop
             },
             [&] {
                 openAfter = IsSystemMenuOpen(Dialog());
                 ++steps;
                 Key(VK_RETURN);
             }});
    EXPECT_FALSE(openAfter);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(r, IDOK) << "the dialog stayed up and took Enter";
    EXPECT_EQ(g_sysCommands.size(), 1u);
}

// A modal loop that starts while the menu is open (or a move runs) ends
// them, so that the mouse reaches the new box instead of the menu.
TEST_F(SysMenuTest, ABoxThatComesUpEndsTheMenuAndTheMoveAndTakesClicks) {
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "menu");
        bool menuAfter = true, boxUp = false;
        RECT before{}, after{};
        int r = Run({[&] {
                         before = WindowRectOf(Dialog());
                         AltSpace();
                         if (move) Key('M');
                         SetTimer(Dialog(), 7, 10, nullptr);
                         host_.now += 20;  // the timer is due at once
                     },
                     [&] {
                         HWND boxWnd = GetActiveWindow();
                         boxUp = IsMessageBoxUp();
                         RECT ok{};
                         GetWindowRect(GetDlgItem(boxWnd, IDOK), &ok);
                         Click((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
                     },
                     [&] {
                         menuAfter = IsSystemMenuOpen(Dialog());
                         after = WindowRectOf(Dialog());
                         Key(VK_RIGHT);  // reaches no outline: the move has ended
                         Key(VK_ESCAPE);
                     }});
        EXPECT_TRUE(boxUp);
        EXPECT_FALSE(IsMessageBoxUp()) << "the click reached the box's OK";
        EXPECT_FALSE(menuAfter);
        EXPECT_EQ(r, IDCANCEL);
        EXPECT_TRUE(EqualRect(&before, &after));
    }
}

struct Drag {
    const char* name;
    int toX, toY;        // pointer offset from the grab point
    bool escape;         // Escape before the release
    int dx, dy;          // how far the window moved
};

const Drag kDrags[] = {
    {"a drag moves the window", 40, 30, false, 40, 30},
    {"Escape cancels the drag", 40, 30, true, 0, 0},
    {"a click without moving leaves it", 0, 0, false, 0, 0},
    // The pointer stops at the screen's edge, so the caption stays in reach.
    {"the grab point stays on the screen", -2000, -2000, false, -1, -1},
};

TEST_F(SysMenuTest, DraggingTheCaptionMovesTheWindowByItsOutline) {
    for (const Drag& d : kDrags) {
        SCOPED_TRACE(d.name);
        RECT before{}, after{};
        POINT grab{};
        int r = Run({[&] {
                         before = WindowRectOf(Dialog());
                         grab = CaptionPoint(Dialog());
                         Mouse(host::InputEvent::Type::MouseMove, grab.x, grab.y);
                         Mouse(host::InputEvent::Type::ButtonDown, grab.x, grab.y);
                         Mouse(host::InputEvent::Type::MouseMove, grab.x + d.toX, grab.y + d.toY);
                         if (d.escape) Key(VK_ESCAPE);
                         Mouse(host::InputEvent::Type::ButtonUp, grab.x + d.toX, grab.y + d.toY);
                     },
                     [&] {
                         after = WindowRectOf(Dialog());
                         Key(VK_ESCAPE);
                     }});
        EXPECT_EQ(r, IDCANCEL);
        int dx = d.dx == -1 ? -grab.x : d.dx, dy = d.dy == -1 ? -grab.y : d.dy;
        EXPECT_EQ(after.left - before.left, dx);
        EXPECT_EQ(after.top - before.top, dy);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    }
}

TEST_F(SysMenuTest, TheOutlineLeavesNoTraceWhereItWas) {
    std::vector<uint32_t> before, during, after;
    auto grabScreen = [] {
        std::vector<uint32_t> px(640 * 480);
        gdi::ReadScreenRgb(gdi::IntRect{0, 0, 640, 480}, px.data(), 640);
        return px;
    };
    Run({[&] {
             before = grabScreen();
             AltSpace();
             Key('M');
             Key(VK_RIGHT);
         },
         [&] {
             during = grabScreen();
             Key(VK_ESCAPE);  // the move is cancelled
         },
         [&] {
             after = grabScreen();
             Key(VK_ESCAPE);
         }});
    EXPECT_NE(during, before) << "the outline shows";
    size_t diffs = 0, first = 0;
    for (size_t i = 0; i < after.size() && i < before.size(); ++i)
        if (after[i] != before[i] && !diffs++) first = i;
    if (diffs) {
        vt::test::WritePng(std::string(VT_BINARY_DIR) + "/outline_before.png", {640, 480, before});
        vt::test::WritePng(std::string(VT_BINARY_DIR) + "/outline_after.png", {640, 480, after});
    }
    EXPECT_EQ(diffs, 0u) << "a cancelled move restores every pixel; first change at (" << first % 640 << ", "
                         << first / 640 << ")";
}

TEST_F(SysMenuTest, TheDefaultBorderFollowsTheFocusedPushButton) {
    struct Seen {
        int focus;
        DWORD ok, cancel, apply;
        LRESULT defId;
    };
    std::vector<Seen> seen;
    auto note = [&] {
        seen.push_back(Seen{GetDlgCtrlID(GetFocus()), ButtonType(IDOK), ButtonType(IDCANCEL), ButtonType(104),
                            SendMessage(Dialog(), DM_GETDEFID, 0, 0)});
    };
    // Edit, check box, OK, Cancel, Apply, then back to the edit.
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 5; ++i) steps.push_back([&] { note(), Key(VK_TAB); });
    steps.push_back([&] { note(), Key(VK_RETURN); });  // Enter on the edit: the default, OK
    int r = Run(steps);
    EXPECT_EQ(r, IDOK);
    const DWORD D = BS_DEFPUSHBUTTON, P = BS_PUSHBUTTON;
    ASSERT_EQ(seen.size(), 6u);
    int focusOrder[] = {101, 102, 1, 2, 104, 101};
    DWORD expect[][3] = {{D, P, P}, {D, P, P}, {D, P, P}, {P, D, P}, {P, P, D}, {D, P, P}};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].focus, focusOrder[i]);
        EXPECT_EQ(seen[i].ok, expect[i][0]);
        EXPECT_EQ(seen[i].cancel, expect[i][1]);
        EXPECT_EQ(seen[i].apply, expect[i][2]);
        EXPECT_EQ(seen[i].defId, MAKELONG(IDOK, DC_HASDEFID)) << "the dialog's default id stays";
    }
}

TEST_F(SysMenuTest, EnterPressesTheButtonThatTheFocusMadeTheDefault) {
    DWORD cancelType = 0;
    int r = Run({[&] { SetFocus(GetDlgItem(Dialog(), 104)); },
                 [&] {
                     cancelType = ButtonType(104);
                     Key(VK_RETURN);
                 }});
    EXPECT_EQ(cancelType, DWORD(BS_DEFPUSHBUTTON));
    EXPECT_EQ(r, 104);
}

TEST_F(SysMenuTest, SettingTheDefaultIdMovesTheBorderWhenNoButtonHasTheFocus) {
    DWORD ok = 0, apply = 0;
    int r = Run({[&] {
                     SetFocus(GetDlgItem(Dialog(), 102));
                     SendMessage(Dialog(), DM_SETDEFID, 104, 0);
                     ok = ButtonType(IDOK);
                     apply = ButtonType(104);
                     Key(VK_RETURN);
                 }});
    EXPECT_EQ(ok, DWORD(BS_PUSHBUTTON));
    EXPECT_EQ(apply, DWORD(BS_DEFPUSHBUTTON));
    EXPECT_EQ(r, 104);
}

// Golden images, reviewed: the menu open below the box, the move outline two
// steps right and one down, and the border moved to Cancel by Tab.
TEST_F(SysMenuTest, LooksLikeWindows31) {
    Run({[&] { AltSpace(); },
         [&] {
             RECT rc = WindowRectOf(Dialog());
             ExpectGolden("sysmenu_open", rc.left, rc.top, 220, 120);
             Key(VK_RETURN);  // Move
             Key(VK_RIGHT);
             Key(VK_RIGHT);
             Key(VK_DOWN);
         },
         [&] {
             RECT rc = WindowRectOf(Dialog());
             ExpectGolden("move_outline", rc.left - 10, rc.top - 10, rc.right - rc.left + 40,
                          rc.bottom - rc.top + 30);
             Key(VK_ESCAPE);
         },
         [&] {
             SetFocus(GetDlgItem(Dialog(), IDOK));
             Key(VK_TAB);
         },
         [&] {
             Pump();
             RECT rc = WindowRectOf(Dialog());
             ExpectGolden("default_moved", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
             Key(VK_ESCAPE);
         }});
}

}  // namespace
}  // namespace vt::user::wmtest
