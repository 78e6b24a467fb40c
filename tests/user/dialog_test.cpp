// Dialog boxes: templates, the modal loop and its idle messages, the
// dialog-procedure pattern with one shared re-entry flag, keyboard
// navigation, system-modal dialogs, and how a dialog looks.
#include "platform/base/trace.h"
#include "platform/user/inspect.h"
#include "tests/user/wm_fixture.h"

namespace vt::user::wmtest {
namespace {

// The test program's dialog procedures, in the shape the saver's use: an
// outer procedure and an inner one sharing one flag for default processing.
BOOL g_bDefDlgEx = FALSE;
// Dialog procedures are plain functions and cannot capture a test's variables, so tests talk to
// them through these globals.
std::vector<WPARAM> g_commands;
// The command ids that end the dialog. The first two slots stay OK and Cancel; a test may fill the
// last two, and 0 marks an unused slot.
int g_endOn[4] = {IDOK, IDCANCEL, 0, 0};
std::function<void(HWND)> g_onCommand;

bool EndsOn(int id) {
    // The test for e skips unused slots; without it a command with id 0 would match one and end
    // the dialog.
    for (int e : g_endOn)
        if (e && e == id) return true;
    return false;
}

LRESULT InnerProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return TRUE;
        case WM_COMMAND:
            g_commands.push_back(wParam);
            // The hook runs after the command is recorded, so it can read g_commands.back(), and
            // before EndDialog, so the dialog is still whole when it is called.
            if (g_onCommand) g_onCommand(hDlg);
            if (EndsOn(wParam)) EndDialog(hDlg, INT(wParam));
            return 0;
        // DefDlgProc calls the dialog procedure again with the same message. The flag set here
        // makes OuterProc answer that second call with FALSE, which asks for the default
        // processing; without it the two would call each other without end.
        default: g_bDefDlgEx = TRUE; return DefDlgProc(hDlg, msg, wParam, lParam);
    }
}

BOOL CALLBACK OuterProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The flag is cleared as soon as it is read, so it covers exactly one re-entry. Messages that
    // the default processing sends afterwards are handled in the normal way.
    if (g_bDefDlgEx) {
        g_bDefDlgEx = FALSE;
        return FALSE;
    }
    switch (msg) {
        // For these messages the dialog manager takes the procedure's own return value as the
        // result, so the inner result is returned directly.
        case WM_CTLCOLOR:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_INITDIALOG: return BOOL(LOWORD(InnerProc(hDlg, msg, wParam, lParam)));
        // For other messages TRUE only means "handled", and the real result travels in
        // DWL_MSGRESULT. DM_GETDEFID depends on this.
        default: SetWindowLong(hDlg, DWL_MSGRESULT, InnerProc(hDlg, msg, wParam, lParam)); return TRUE;
    }
}

class DialogBoxTest : public WmTest {
protected:
    // The globals outlive a test. The hook above all must go, as it may hold references to the
    // locals of a test that has ended.
    void SetUp() override {
        WmTest::SetUp();
        g_bDefDlgEx = FALSE;
        g_commands.clear();
        g_onCommand = nullptr;
        g_endOn[2] = g_endOn[3] = 0;
    }
    // Runs dialog 300 owned by `owner` with `steps` done one per idle wait.
    int Run(HWND owner, std::vector<std::function<void()>> steps, LPCSTR id = MAKEINTRESOURCE(300)) {
        // The steps are queued before DialogBox because that call does not return until the dialog
        // ends. One of the steps must therefore close it.
        for (auto& s : steps) host_.steps.push_back(std::move(s));
        return DialogBox(1, id, owner, OuterProc);
    }
    // Both helpers go by the active window, so they are meant for use inside a step, while the
    // dialog is up and active.
    static HWND Dialog() { return GetActiveWindow(); }
    static HWND Item(int id) { return GetDlgItem(GetActiveWindow(), id); }
};

TEST_F(DialogBoxTest, FailsWithoutATemplateOrWithABadOwner) {
    // A dialog that cannot be created gives -1, which no button id here can be mistaken for.
    EXPECT_EQ(DialogBox(1, MAKEINTRESOURCE(999), 0, OuterProc), -1);
    EXPECT_EQ(DialogBox(1, MAKEINTRESOURCE(300), 0x7777, OuterProc), -1);
}

TEST_F(DialogBoxTest, EnterEndsWithTheDefaultButtonAndTheOwnerComesBack) {
    HWND owner = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    bool ownerDisabled = false;
    int focus = 0;
    int r = Run(owner, {[&] {
                    // Sampled while the dialog is up, since by the time Run returns the owner is
                    // enabled and active again.
                    ownerDisabled = !IsWindowEnabled(owner);
                    focus = GetDlgCtrlID(GetFocus());
                    Key(VK_RETURN);
                }});
    EXPECT_EQ(r, IDOK);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(focus, 101);  // the first tab stop, the edit
    EXPECT_NE(Trace().find(R"("ev":"dialog","id":300,"caption":"Test Dialog")"), std::string::npos);
    EXPECT_NE(Trace().find(R"("ev":"enddialog","id":300,"result":1)"), std::string::npos);
}

TEST_F(DialogBoxTest, EscapeAndTheSystemMenuCancel) {
    // Escape, the system menu's Close and a plain WM_CLOSE take different paths, but all reach
    // InnerProc as the command IDCANCEL, which ends the dialog.
    EXPECT_EQ(Run(0, {[&] { Key(VK_ESCAPE); }}), IDCANCEL);
    EXPECT_EQ(Run(0, {[&] { PostMessage(Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }}), IDCANCEL);
    EXPECT_EQ(Run(0, {[&] { PostMessage(Dialog(), WM_CLOSE, 0, 0); }}), IDCANCEL);
    // The desktop's close request reaches a dialog as Escape.
    EXPECT_EQ(Run(0, {[&] {
                  host::InputEvent ev;
                  ev.type = host::InputEvent::Type::Close;
                  host_.events.push_back(ev);
              }}),
              IDCANCEL);
}

TEST_F(DialogBoxTest, TabAndShiftTabFollowTheTabStops) {
    std::vector<int> order;
    // Each step notes the focus before it presses a key, so an entry shows the effect of the step
    // before. After 104 the order wraps round to 101, and Shift+Tab from there goes back to 104.
    auto note = [&] { order.push_back(GetDlgCtrlID(GetFocus())); };
    g_endOn[2] = 104;
    Run(0, {[&] { note(), Key(VK_TAB); }, [&] { note(), Key(VK_TAB); }, [&] { note(), Key(VK_TAB); },
            [&] { note(), Key(VK_TAB); }, [&] { note(), Key(VK_TAB); },
            [&] {
                note();
                KeyDown(VK_SHIFT);
                Key(VK_TAB);
                KeyUp(VK_SHIFT);
            },
            [&] { note(), Key(VK_ESCAPE); }});
    EXPECT_EQ(order, (std::vector<int>{101, 102, 1, 2, 104, 101, 104}));
}

TEST_F(DialogBoxTest, EnterOnAFocusedPushButtonPressesThatButton) {
    g_endOn[2] = 104;
    // OK is the default button, so a result of 104 shows that the focused push button takes
    // precedence for Enter.
    int r = Run(0, {[&] { SetFocus(Item(104)); }, [&] { Key(VK_RETURN); }});
    EXPECT_EQ(r, 104);
}

TEST_F(DialogBoxTest, MnemonicsReachTheirControls) {
    g_endOn[2] = 104;
    int focusAfterLabel = 0;
    // Starts at a value that is neither checked nor unchecked, so a step that never ran cannot
    // pass for a result.
    UINT checked = 99;
    int r = Run(0, {[&] {
                        // The focus is taken off the edit first; otherwise finding it on 101
                        // afterwards would prove nothing about Alt+N.
                        SetFocus(Item(1));
                        // Alt+N: the label "&Name:" gives the focus to the edit after it.
                        KeyDown(VK_MENU);
                        Key('N');
                        KeyUp(VK_MENU);
                    },
                    [&] {
                        focusAfterLabel = GetDlgCtrlID(GetFocus());
                        // A plain letter in the edit is text, not a mnemonic.
                        Key('A');
                    },
                    [&] {
                        // With the focus on a button, a letter without Alt works as a mnemonic,
                        // which it must not do in the edit.
                        SetFocus(Item(1));
                        Key('C');  // toggles "&Check me"
                    },
                    [&] {
                        checked = IsDlgButtonChecked(Dialog(), 102);
                        KeyDown(VK_MENU);
                        Key('A');  // "&Apply"
                        KeyUp(VK_MENU);
                    }});
    EXPECT_EQ(focusAfterLabel, 101);
    EXPECT_EQ(checked, 1u);
    EXPECT_EQ(r, 104);
}

TEST_F(DialogBoxTest, TheOwnerHearsOfIdleButNotWhileABoxOfTheDialogIsUp) {
    HWND owner = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    size_t idleBeforeBox = 0, idleDuringBox = 0;
    std::vector<Logged> dialogIdle;
    HWND dlg = 0;
    g_onCommand = [&](HWND hDlg) {
        // The Escape that ends the test also comes through here, as IDCANCEL, and must not open
        // another box.
        if (g_commands.back() != 104) return;
        idleBeforeBox = Log(WM_ENTERIDLE).size();
        // Put at the front of the queue, ahead of the waiting Escape step. The box has its own
        // loop that takes the next step, and that step has to be the one closing the box.
        host_.steps.push_front([&] { CloseMessageBoxWithDefault(); });
        MessageBox(hDlg, "Inner", "Box", MB_OK);
        idleDuringBox = Log(WM_ENTERIDLE).size() - idleBeforeBox;
    };
    // Command 104 must leave the dialog open here, so that the owner can hear of idle time again
    // after the box.
    g_endOn[2] = 0;
    Run(owner, {[&] {
                    dlg = Dialog();
                    // Posted, not sent, so that the dialog's own loop handles it and the box opens
                    // from within that loop.
                    PostMessage(dlg, WM_COMMAND, 104, 0);
                },
                [&] { Key(VK_ESCAPE); }});
    auto idle = Log(WM_ENTERIDLE);
    ASSERT_GE(idleBeforeBox, 1u);
    // The idle message goes to the owner, names a dialog box as its reason and carries the
    // dialog's handle in the low word of lParam.
    for (auto& l : idle) {
        EXPECT_EQ(l.hwnd, owner);
        EXPECT_EQ(l.wParam, MSGF_DIALOGBOX);
        EXPECT_EQ(LOWORD(l.lParam), dlg);
    }
    EXPECT_EQ(idleDuringBox, 0u);
    EXPECT_GT(idle.size(), idleBeforeBox);  // idle again after the box
}

TEST_F(DialogBoxTest, DefaultProcessingGoesThroughTheSharedFlag) {
    LRESULT defId = 0;
    uint32_t background = 0;
    Run(0, {[&] {
        // InnerProc does not handle this message, so a right answer proves the whole round: outer,
        // inner, DefDlgProc, outer again with the flag set, and the result back through
        // DWL_MSGRESULT.
        defId = SendMessage(Dialog(), DM_GETDEFID, 0, 0);
        RECT rc;
        GetWindowRect(GetDlgItem(Dialog(), 105), &rc);
        // Three pixels left of control 105 lies the bare background of the dialog.
        background = Pixel(rc.left - 3, rc.top + 2);
        Key(VK_ESCAPE);
    }});
    EXPECT_EQ(defId, MAKELONG(IDOK, DC_HASDEFID));
    EXPECT_EQ(background, 0xFFFFFFu);  // erased white by the dialog manager
    // Every setting of the flag was used up by its re-entry; one left over would swallow the next
    // message.
    EXPECT_FALSE(g_bDefDlgEx);
}

TEST_F(DialogBoxTest, ASystemModalDialogTakesAllInput) {
    HWND other = MakeWindow(WS_POPUP | WS_VISIBLE, 400, 300, 200, 150);
    HWND sys = 0;
    size_t clicksOnOther = 99;
    int r = Run(0, {[&] {
                        sys = GetSysModalWindow();
                        ClearLog();
                        // The point lies inside the other window, which covers 400 to 600 by 300
                        // to 450. Clearing the log first means that any button message found there
                        // comes from this click.
                        Click(500, 400);
                        host::InputEvent ev;
                        ev.type = host::InputEvent::Type::Close;  // ignored
                        host_.events.push_back(ev);
                    },
                    [&] {
                        clicksOnOther = Log(WM_LBUTTONDOWN).size();
                        Key(VK_RETURN);
                    }},
                MAKEINTRESOURCE(301));
    // IDOK from the later Enter also shows that the close request was ignored: had it worked as
    // Escape, the result would be IDCANCEL.
    EXPECT_EQ(r, IDOK);
    EXPECT_NE(sys, 0);
    EXPECT_NE(sys, other);
    EXPECT_EQ(clicksOnOther, 0u);
    EXPECT_EQ(GetSysModalWindow(), 0);
    EXPECT_NE(Trace().find(R"("ev":"beep")"), std::string::npos);
}

TEST_F(DialogBoxTest, LooksLikeWindows31) {
    Run(0, {[&] {
        // Moves the focus from the edit, where it starts, to the OK button. The Pump then lets the
        // repainting finish before the picture is taken.
        SetFocus(Item(1));
        Pump();
        RECT rc;
        GetWindowRect(Dialog(), &rc);
        ExpectGolden("dialog", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
        Key(VK_ESCAPE);
    }});
}

TEST_F(DialogBoxTest, DialogUnitsComeFromTheDialogFont) {
    // Four horizontal and eight vertical dialog units make one base unit, so mapping this
    // rectangle leaves the font's base width and height in rc.right and rc.bottom.
    RECT rc{0, 0, 4, 8}, item{};
    Run(0, {[&] {
        MapDialogRect(Dialog(), &rc);
        GetWindowRect(Item(1), &item);
        Key(VK_ESCAPE);
    }});
    EXPECT_GT(rc.right, 3);
    EXPECT_GT(rc.bottom, 8);
    // The OK button is 40 x 14 units.
    EXPECT_EQ(item.right - item.left, (40 * rc.right + 2) / 4);
    // Adding half the divisor rounds to the nearest pixel: with a base height of 13, 14 units give
    // (182 + 4) / 8 = 23.
    EXPECT_EQ(item.bottom - item.top, (14 * rc.bottom + 4) / 8);
}

}  // namespace
}  // namespace vt::user::wmtest
