// Menus and the menu bar: the menu calls and their handle checks, the bar's
// place between the caption and the client area, menu mode through the
// host's input (Alt+letter, Alt alone, F10, the arrows, the mouse) with the
// messages Windows 3.1 sends, and the sizing frame of WS_THICKFRAME windows
// (its hit areas and its look).
#include <algorithm>

#include "platform/user/inspect.h"
#include "platform/user/menubar.h"
#include "tests/user/wm_fixture.h"

namespace vt::user::wmtest {
namespace {

constexpr UINT kOpen = 101, kExit = 102, kCopy = 201, kPaste = 202;
constexpr DWORD kFramed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

struct Heard {
    std::vector<UINT> commands;
    std::vector<HMENU> popups;  // WM_INITMENUPOPUP, in order
    int initMenus = 0;
    bool greyCopy = false;      // WM_INITMENUPOPUP greys Copy
    bool dropBar = false;       // WM_INITMENUPOPUP takes the bar away and destroys it
};
Heard g_heard;

LRESULT CALLBACK MenuWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND: g_heard.commands.push_back(UINT(wParam)); return 0;
        case WM_INITMENU: ++g_heard.initMenus; return 0;
        case WM_INITMENUPOPUP:
            g_heard.popups.push_back(HMENU(wParam));
            if (g_heard.greyCopy) EnableMenuItem(HMENU(wParam), kCopy, MF_BYCOMMAND | MF_GRAYED);
            if (g_heard.dropBar) {
                HMENU bar = GetMenu(hwnd);
                SetMenu(hwnd, 0);
                DestroyMenu(bar);
            }
            return 0;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// File: Open (grey), a separator, Exit.  Edit: Copy, Paste (grey).
HMENU MakeTestMenu() {
    HMENU bar = CreateMenu(), file = CreatePopupMenu(), edit = CreatePopupMenu();
    AppendMenu(file, MF_STRING | MF_GRAYED, kOpen, "&Open...");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, kExit, "E&xit\tAlt+F4");
    AppendMenu(edit, MF_STRING, kCopy, "&Copy");
    AppendMenu(edit, MF_STRING | MF_GRAYED, kPaste, "&Paste");
    AppendMenu(bar, MF_POPUP, UINT(file), "&File");
    AppendMenu(bar, MF_POPUP, UINT(edit), "&Edit");
    return bar;
}

class MenuBarTest : public WmTest {
protected:
    void SetUp() override {
        WmTest::SetUp();
        g_heard = Heard{};
        WNDCLASS wc{};
        wc.lpfnWndProc = MenuWndProc;
        wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "MenuTestWindow";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    void TearDown() override {
        if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
        UnregisterClass("MenuTestWindow", 0);
        WmTest::TearDown();
    }
    HWND Make(HMENU menu, int cx = 240, int cy = 160) {
        hwnd_ = CreateWindowEx(0, "MenuTestWindow", "Menus", kFramed | WS_VISIBLE, 40, 30, cx, cy, 0, menu, 0,
                               nullptr);
        EXPECT_NE(hwnd_, 0);
        Pump();
        return hwnd_;
    }
    void AltKey(int vk) {
        KeyDown(VK_MENU);
        Key(vk);
        KeyUp(VK_MENU);
    }
    void Mouse(host::InputEvent::Type type, POINT p) {
        host::InputEvent ev;
        ev.type = type;
        ev.x = int16_t(p.x);
        ev.y = int16_t(p.y);
        host_.events.push_back(ev);
    }
    // The middle of title `i` of the bar (screen), found along the row
    // just above the client area.
    POINT Title(int i) {
        POINT origin{0, 0};
        ClientToScreen(hwnd_, &origin);
        int y = origin.y - 10, first = -1, last = -1;
        for (int x = origin.x; x < origin.x + 200; ++x)
            if (MenuBarItemAt(FindWnd(hwnd_), POINT{INT(x), INT(y)}) == i) {
                if (first < 0) first = x;
                last = x;
            }
        EXPECT_GE(first, 0) << "title " << i;
        return POINT{INT((first + last) / 2), INT(y)};
    }
    static POINT Middle(const RECT& r) { return POINT{INT((r.left + r.right) / 2), INT((r.top + r.bottom) / 2)}; }
    HWND hwnd_ = 0;
};

TEST_F(MenuBarTest, TheMenuCallsCheckTheirHandles) {
    HMENU bar = CreateMenu(), popup = CreatePopupMenu();
    ASSERT_NE(bar, 0);
    ASSERT_NE(popup, 0);
    EXPECT_NE(bar, popup);
    EXPECT_FALSE(AppendMenu(0, MF_STRING, 1, "x"));
    EXPECT_FALSE(AppendMenu(bar, MF_POPUP, 0x7777, "&Bad")) << "no such submenu";
    EXPECT_FALSE(AppendMenu(bar, MF_POPUP, UINT(bar), "&Self")) << "a menu is no submenu of itself";
    EXPECT_FALSE(AppendMenu(bar, MF_STRING, 1, nullptr));
    EXPECT_TRUE(AppendMenu(popup, MF_STRING, 7, "&Seven"));
    EXPECT_TRUE(AppendMenu(bar, MF_POPUP, UINT(popup), "&Menu"));
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(GetMenuItemCount(0x7777), -1);
    EXPECT_EQ(GetSubMenu(bar, 0), popup);
    EXPECT_EQ(GetSubMenu(bar, 1), 0);
    EXPECT_EQ(GetSubMenu(popup, 0), 0) << "a command has no submenu";
    EXPECT_EQ(EnableMenuItem(bar, 7, MF_GRAYED), 0) << "found through the submenu, was enabled";
    EXPECT_EQ(EnableMenuItem(bar, 7, MF_ENABLED), MF_GRAYED) << "the previous state";
    EXPECT_EQ(EnableMenuItem(bar, 8, MF_GRAYED), -1);
    HWND w = MakeWindow(WS_OVERLAPPED | WS_CAPTION, 0, 0, 200, 100);
    HWND child = CreateWindowEx(0, kTestClass, "", WS_CHILD, 0, 0, 10, 10, w, HMENU(5), 0, nullptr);
    EXPECT_FALSE(SetMenu(child, bar)) << "a child has no menu bar";
    EXPECT_FALSE(SetMenu(w, popup)) << "a popup is no bar";
    EXPECT_FALSE(SetMenu(HWND(0x7777), bar));
    EXPECT_TRUE(SetMenu(w, bar));
    EXPECT_EQ(GetMenu(w), bar);
    HWND other = MakeWindow(WS_OVERLAPPED | WS_CAPTION, 0, 0, 200, 100);
    EXPECT_FALSE(SetMenu(other, bar)) << "a bar belongs to one window";
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(GetMenu(w), 0) << "a destroyed bar leaves its window";
    EXPECT_EQ(GetMenuItemCount(popup), -1) << "its submenus go with it";
    EXPECT_FALSE(DestroyMenu(bar));
    DestroyWindow(other);
    DestroyWindow(w);
}

TEST_F(MenuBarTest, TheBarLiesBetweenCaptionAndClientAndChildrenKeepTheirPlaces) {
    Make(0);
    RECT before{};
    GetClientRect(hwnd_, &before);
    HWND child = CreateWindowEx(0, kTestClass, "", WS_CHILD | WS_VISIBLE, 5, 6, 20, 10, hwnd_, HMENU(5), 0, nullptr);
    RECT childBefore{};
    GetWindowRect(child, &childBefore);
    HMENU bar = MakeTestMenu();
    ASSERT_TRUE(SetMenu(hwnd_, bar));
    RECT after{};
    GetClientRect(hwnd_, &after);
    EXPECT_EQ(after.bottom, before.bottom - 19) << "the bar is 18 pixels and its line";
    EXPECT_EQ(after.right, before.right);
    RECT childAfter{};
    GetWindowRect(child, &childAfter);
    EXPECT_EQ(childAfter.top, childBefore.top + 19);
    EXPECT_EQ(childAfter.left, childBefore.left);
    POINT p{0, 0};
    ClientToScreen(hwnd_, &p);
    EXPECT_EQ(SendMessage(hwnd_, WM_NCHITTEST, 0, MAKELONG(p.x + 10, p.y - 5)), HTMENU);
    EXPECT_EQ(SendMessage(hwnd_, WM_NCHITTEST, 0, MAKELONG(p.x + 40, p.y - 25)), HTCAPTION);
    ASSERT_TRUE(SetMenu(hwnd_, 0));
    GetClientRect(hwnd_, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_TRUE(DestroyMenu(bar)) << "SetMenu(0) leaves the old bar to its owner";
    // A window's menu goes with the window.
    HMENU again = MakeTestMenu();
    HMENU file = GetSubMenu(again, 0);
    ASSERT_TRUE(SetMenu(hwnd_, again));
    DestroyWindow(hwnd_);
    EXPECT_EQ(GetMenuItemCount(again), -1);
    EXPECT_EQ(GetMenuItemCount(file), -1);
}

// Keys of a path: a virtual key, or kAlt + a letter for Alt+letter.
constexpr int kAlt = 0x1000;

struct KeyPath {
    const char* name;
    std::vector<int> keys;
    std::vector<UINT> commands;
    int popups;  // how many popups dropped
};

TEST_F(MenuBarTest, KeyboardPathsThroughTheBar) {
    const KeyPath paths[] = {
        {"Alt+F, Up wraps to Exit, Enter", {kAlt + 'F', VK_UP, VK_RETURN}, {kExit}, 1},
        {"Alt+F, X", {kAlt + 'F', 'X'}, {kExit}, 1},
        {"Alt+E, Enter on the first item", {kAlt + 'E', VK_RETURN}, {kCopy}, 1},
        {"Alt+F, Right to Edit, Enter", {kAlt + 'F', VK_RIGHT, VK_RETURN}, {kCopy}, 2},
        {"Alt+F, Left wraps to Edit, Enter", {kAlt + 'F', VK_LEFT, VK_RETURN}, {kCopy}, 2},
        {"a grey item cannot be chosen", {kAlt + 'F', VK_RETURN, VK_ESCAPE, VK_ESCAPE}, {}, 1},
        {"Escape goes back to the bar, where Right and Enter drop Edit",
         {kAlt + 'F', VK_ESCAPE, VK_RIGHT, VK_RETURN, 'C'}, {kCopy}, 2},
        {"Alt alone lights File; Down drops it; Up, Enter is Exit", {VK_MENU, VK_DOWN, VK_UP, VK_RETURN}, {kExit}, 1},
        {"F10, then E drops Edit", {VK_F10, 'E', VK_RETURN}, {kCopy}, 1},
        {"Alt, Escape leaves", {VK_MENU, VK_ESCAPE}, {}, 0},
        {"Alt pressed again leaves", {kAlt + 'F', VK_MENU}, {}, 1},
        {"Alt+Q names no title", {kAlt + 'Q'}, {}, 0},
    };
    Make(MakeTestMenu());
    for (const KeyPath& p : paths) {
        SCOPED_TRACE(p.name);
        g_heard = Heard{};
        for (int k : p.keys) {
            if (k >= kAlt)
                AltKey(k - kAlt);
            else
                Key(k);
        }
        Pump();
        EXPECT_EQ(g_heard.commands, p.commands);
        EXPECT_EQ(int(g_heard.popups.size()), p.popups);
        if (!g_heard.popups.empty()) {
            EXPECT_EQ(g_heard.initMenus, 1) << "WM_INITMENU once as menu mode begins";
        }
        EXPECT_TRUE(host_.events.empty());
    }
    EXPECT_NE(Trace().find("\"ev\":\"beep\""), std::string::npos) << "Alt+Q beeps";
}

// WM_INITMENUPOPUP comes before the popup shows its items: a window can grey
// one there, and it then cannot be chosen.
TEST_F(MenuBarTest, APopupShowsItsItemsAsWmInitMenuPopupLeftThem) {
    HMENU bar = MakeTestMenu();
    Make(bar);
    g_heard.greyCopy = true;
    AltKey('E');
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    Pump();
    EXPECT_TRUE(g_heard.commands.empty());
    ASSERT_EQ(g_heard.popups.size(), 1u);
    EXPECT_EQ(g_heard.popups[0], GetSubMenu(bar, 1));
}

// A window that takes its bar away as a popup drops (the menu it was to show
// destroyed with it) ends menu mode; nothing is left pointing at the bar.
TEST_F(MenuBarTest, ABarDestroyedAsItsPopupDropsEndsMenuMode) {
    Make(MakeTestMenu());
    RECT before{};
    GetClientRect(hwnd_, &before);
    g_heard.dropBar = true;
    AltKey('E');
    Key(VK_RETURN);
    Pump();
    EXPECT_TRUE(g_heard.commands.empty());
    EXPECT_EQ(GetMenu(hwnd_), 0);
    RECT after{};
    GetClientRect(hwnd_, &after);
    EXPECT_EQ(after.bottom, before.bottom + 19) << "the bar's room went to the client area";
    g_heard.dropBar = false;
    AltKey('F');
    Pump();
    EXPECT_TRUE(g_heard.popups.size() == 1u) << "no bar, no menu mode";
}

// With the mouse: a click on a title drops its menu and a click on an item
// chooses it; a press on one title dragged to another drops the other's,
// and the release on an item chooses it; a click on the open title closes.
TEST_F(MenuBarTest, TheMouseOpensTitlesAndChoosesItems) {
    Make(MakeTestMenu());
    using T = host::InputEvent::Type;
    RECT exitRow{};
    Click(Title(0).x, Title(0).y);
    host_.steps.push_back([&] {
        exitRow = SystemMenuItemRect(2);
        POINT p = Middle(exitRow);
        Click(p.x, p.y);
    });
    Pump();
    EXPECT_GT(exitRow.right, exitRow.left) << "the File menu was open";
    EXPECT_EQ(g_heard.commands, std::vector<UINT>{kExit});

    g_heard = Heard{};
    Mouse(T::MouseMove, Title(0));
    Mouse(T::ButtonDown, Title(0));
    Mouse(T::MouseMove, Title(1));
    host_.steps.push_back([&] {
        POINT p = Middle(SystemMenuItemRect(0));
        Mouse(T::MouseMove, p);
        Mouse(T::ButtonUp, p);
    });
    Pump();
    EXPECT_EQ(g_heard.commands, std::vector<UINT>{kCopy});
    EXPECT_EQ(g_heard.popups.size(), 2u) << "File, then Edit";

    g_heard = Heard{};
    Click(Title(1).x, Title(1).y);
    Click(Title(1).x, Title(1).y);
    Pump();
    EXPECT_TRUE(g_heard.commands.empty());
    EXPECT_EQ(g_heard.popups.size(), 1u);
    EXPECT_TRUE(host_.steps.empty());
}

// The sizing frame: its edges and corners answer WM_NCHITTEST as 3.1's did,
// the corners reaching as far along each edge as the caption is high.
TEST_F(MenuBarTest, TheSizingFrameHasEdgesAndCorners) {
    Make(0, 200, 120);
    RECT r{};
    GetWindowRect(hwnd_, &r);
    struct Case {
        int x, y;  // from the window's top-left corner; negative from the right or bottom
        LRESULT hit;
    };
    const Case cases[] = {
        // The frame is 5 pixels (a band of 3 between black lines); the
        // corners reach 23 pixels along each edge, the frame and the caption.
        {0, 0, HTTOPLEFT},         {3, 21, HTTOPLEFT},       {22, 2, HTTOPLEFT},     {23, 0, HTTOP},
        {100, 4, HTTOP},           {-1, 0, HTTOPRIGHT},      {-23, 1, HTTOPRIGHT},   {-24, 1, HTTOP},
        {0, 60, HTLEFT},           {-1, 60, HTRIGHT},        {-5, 60, HTRIGHT},      {100, -1, HTBOTTOM},
        {0, -1, HTBOTTOMLEFT},     {2, -23, HTBOTTOMLEFT},   {-1, -1, HTBOTTOMRIGHT}, {-6, -6, HTCLIENT},
        {5, 60, HTCLIENT},         {30, 10, HTCAPTION},
    };
    for (const Case& c : cases) {
        int x = c.x < 0 ? r.right + c.x : r.left + c.x;
        int y = c.y < 0 ? r.bottom + c.y : r.top + c.y;
        EXPECT_EQ(SendMessage(hwnd_, WM_NCHITTEST, 0, MAKELONG(x, y)), c.hit) << c.x << "," << c.y;
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 5);
}

// Dragging the sizing frame sizes the window by the edges it took, never
// below its smallest size; Escape during the drag leaves it as it was.
TEST_F(MenuBarTest, DraggingTheFrameSizesTheWindow) {
    using T = host::InputEvent::Type;
    struct Drag {
        const char* name;
        int fromX, fromY;  // from the window's top-left corner; negative from the right or bottom
        int dx, dy;
        bool escape;
        RECT change;  // of left, top, right, bottom
    };
    const Drag drags[] = {
        {"the bottom-right corner", -2, -2, 30, 20, false, {0, 0, 30, 20}},
        {"the left edge", 1, 60, -25, 40, false, {-25, 0, 0, 0}},
        {"the top edge", 100, 1, 15, 12, false, {0, 12, 0, 0}},
        {"the top-left corner along the top", 10, 1, 7, 9, false, {7, 9, 0, 0}},
        {"the right edge, far left: the smallest width", -1, 60, -400, 0, false, {0, 0, -100, 0}},
        {"Escape cancels", -2, -2, 30, 20, true, {0, 0, 0, 0}},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        Make(MakeTestMenu(), 200, 160);
        RECT before{};
        GetWindowRect(hwnd_, &before);
        POINT from{INT(d.fromX < 0 ? before.right + d.fromX : before.left + d.fromX),
                   INT(d.fromY < 0 ? before.bottom + d.fromY : before.top + d.fromY)};
        POINT to{INT(from.x + d.dx), INT(from.y + d.dy)};
        Mouse(T::MouseMove, from);
        Mouse(T::ButtonDown, from);
        Mouse(T::MouseMove, to);
        if (d.escape) Key(VK_ESCAPE);
        Mouse(T::ButtonUp, to);
        Pump();
        RECT after{};
        GetWindowRect(hwnd_, &after);
        if (d.change.right == -100) {
            EXPECT_EQ(after.right - after.left, 100);
            EXPECT_EQ(after.left, before.left);
        } else {
            EXPECT_EQ(after.left - before.left, d.change.left);
            EXPECT_EQ(after.top - before.top, d.change.top);
            EXPECT_EQ(after.right - before.right, d.change.right);
            EXPECT_EQ(after.bottom - before.bottom, d.change.bottom);
        }
        EXPECT_TRUE(host_.events.empty());
        DestroyWindow(hwnd_);
    }
}

// The system menu's Size works for a window with a sizing frame: the first
// arrow of each direction takes an edge, the next ones move it by 8 pixels.
TEST_F(MenuBarTest, SizeFromTheSystemMenuSizesByTheKeyboard) {
    struct Path {
        const char* name;
        std::vector<int> keys;  // after Alt+Space, S
        RECT change;
    };
    const Path paths[] = {
        {"the right and bottom edges", {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}, {0, 0, 16, 8}},
        {"the left edge, out and back", {VK_LEFT, VK_LEFT, VK_LEFT, VK_RIGHT, VK_RETURN}, {-8, 0, 0, 0}},
        {"the top edge", {VK_UP, VK_DOWN, VK_RETURN}, {0, 8, 0, 0}},
        {"Escape", {VK_RIGHT, VK_RIGHT, VK_ESCAPE}, {0, 0, 0, 0}},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        Make(MakeTestMenu(), 200, 160);
        std::vector<SysMenuItemInfo> items = SystemMenuOf(hwnd_);
        auto size = std::find_if(items.begin(), items.end(), [](auto& i) { return i.cmd == SC_SIZE; });
        ASSERT_NE(size, items.end());
        EXPECT_FALSE(size->grey) << "a sizing frame makes Size work";
        RECT before{};
        GetWindowRect(hwnd_, &before);
        AltKey(VK_SPACE);
        Key('S');
        for (int k : p.keys) Key(k);
        Pump();
        RECT after{};
        GetWindowRect(hwnd_, &after);
        EXPECT_EQ(after.left - before.left, p.change.left);
        EXPECT_EQ(after.top - before.top, p.change.top);
        EXPECT_EQ(after.right - before.right, p.change.right);
        EXPECT_EQ(after.bottom - before.bottom, p.change.bottom);
        DestroyWindow(hwnd_);
    }
}

// A WS_THICKFRAME window with a menu bar, as reviewed: the black line, the
// border colour and the black line of the frame with its corner notches, the
// caption, the bar with File lit by Alt.
TEST_F(MenuBarTest, AFramedWindowWithABarLooksAsReviewed) {
    Make(MakeTestMenu(), 200, 120);
    RECT r{};
    GetWindowRect(hwnd_, &r);
    ExpectGolden("menubar_frame", r.left, r.top, r.right - r.left, r.bottom - r.top);
    KeyDown(VK_MENU);
    KeyUp(VK_MENU);
    host_.steps.push_back([&] {
        ExpectGolden("menubar_alt", r.left, r.top, r.right - r.left, 50);
        Key(VK_ESCAPE);
    });
    Pump();
    EXPECT_TRUE(host_.steps.empty());
}

}  // namespace
}  // namespace vt::user::wmtest
