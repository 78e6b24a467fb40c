// The controls inside a real modal dialog, driven through the host's input:
// typing into a limited password edit, Tab selecting its text, a check box
// by its mnemonic, Enter on the default button, and the page of a screen.
#include <algorithm>
#include <functional>

#include "platform/kernel/resource_table.h"
#include "tests/user/ctl_fixture.h"

namespace vt::user::test {
namespace {

// A Win16 dialog template, written the way the resource compiler writes it.
class TemplateWriter {
public:
    // Writes the header in its fixed order: style, item count, rectangle, the menu, class and
    // caption strings, then point size and face name. The last two are present because DS_SETFONT
    // is added to every style here. `items` must equal the number of Item calls that follow;
    // nothing checks it, and a reader would stop early or run past the end.
    TemplateWriter(DWORD style, int x, int y, int cx, int cy, const char* caption, int items) {
        Dword(style | DS_SETFONT);
        bytes_.push_back(uint8_t(items));
        Word(x), Word(y), Word(cx), Word(cy);
        String(""), String(""), String(caption);
        Word(8), String("MS Sans Serif");
    }
    // Items follow the header without padding. An id of -1 is stored as 0xFFFF, since Word keeps
    // the low 16 bits. The closing zero byte says that no creation data follows.
    void Item(int x, int y, int cx, int cy, int id, DWORD style, uint8_t cls, const char* text) {
        Word(x), Word(y), Word(cx), Word(cy), Word(id);
        Dword(WS_CHILD | WS_VISIBLE | style);
        bytes_.push_back(cls);
        String(text);
        bytes_.push_back(0);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    // Low byte first, whatever the machine's own order: 9216, which is 0x2400, becomes 00 24.
    void Word(int v) {
        bytes_.push_back(uint8_t(v & 0xFF));
        bytes_.push_back(uint8_t((v >> 8) & 0xFF));
    }
    void Dword(DWORD v) {
        Word(int(v & 0xFFFF));
        Word(int(v >> 16));
    }
    // The terminating zero belongs to the format, so an empty string still takes one byte.
    void String(const char* s) {
        while (*s) bytes_.push_back(uint8_t(*s++));
        bytes_.push_back(0);
    }
    std::vector<uint8_t> bytes_;
};

// One-byte codes that a Win16 template may hold in place of a class name.
constexpr uint8_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kScrollBar = 0x84;
constexpr int kEditId = 203, kCheckId = 9216, kBarId = 8448;

// The order of the items is also the Tab order. The edit is the first item with WS_TABSTOP and so
// gets the focus at the start; the check box, Ok and Cancel follow, and the scroll bar is passed
// over. Positions and sizes are in dialog units, which scale with the font, not in pixels.
std::vector<uint8_t> PromptTemplate() {
    TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 20, 20, 162, 110, "Controls Dialog", 7);
    t.Item(4, 5, 156, 20, -1, SS_LEFT | WS_GROUP, kStatic, "Type the password, then press Enter.");
    t.Item(19, 30, 40, 12, -1, SS_LEFT | WS_GROUP, kStatic, "Password:");
    t.Item(59, 28, 80, 12, kEditId, WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, kEdit, "");
    t.Item(15, 48, 90, 10, kCheckId, WS_TABSTOP | BS_AUTOCHECKBOX, kButton, "&Password Protected");
    t.Item(15, 64, 35, 10, kBarId, SBS_HORZ, kScrollBar, "");
    t.Item(34, 88, 40, 14, IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, kButton, "&Ok");
    t.Item(88, 88, 40, 14, IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, kButton, "&Cancel");
    return t.Bytes();
}

// What the dialog saw when it closed.
struct Seen {
    std::string text;
    DWORD selAtTab = 0;
    // Starts at -1 so that a dialog that never reported is not mistaken for an unchecked box,
    // which gives 0.
    LRESULT check = -1;
    std::vector<WORD> editCodes;
};
// Global because a dialog procedure is a plain function with no access to the fixture; SetUp
// resets it for each test.
Seen g_seen;

BOOL CALLBACK PromptProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            SendDlgItemMessage(hDlg, kEditId, EM_LIMITTEXT, 20, 0);
            return TRUE;
        case WM_COMMAND:
            // Collected from the moment the dialog exists, so the focus notification sent while it
            // opens is included.
            if (wParam == kEditId) g_seen.editCodes.push_back(HIWORD(lParam));
            if (wParam == IDOK || wParam == IDCANCEL) {
                char buf[64] = {};
                // Twenty characters, the limit set in WM_INITDIALOG, plus the terminating zero.
                // Cancel takes the same path as Ok, so a test that ends with Escape can still
                // check the text.
                GetDlgItemText(hDlg, kEditId, buf, 21);
                g_seen.text = buf;
                g_seen.check = SendDlgItemMessage(hDlg, kCheckId, BM_GETCHECK, 0, 0);
                EndDialog(hDlg, wParam);
            }
            return TRUE;
        default: return FALSE;
    }
}

class DialogTest : public ControlTest {
protected:
    void SetUp() override {
        // The resource entry points into tmpl_ and the module into entries_, so all three are
        // members that must stay unchanged while the module is installed. The entry's 300 is the
        // number the tests hand to DialogBox.
        tmpl_ = PromptTemplate();
        entries_[0] = kernel::ResourceEntry{5, nullptr, 300, nullptr, tmpl_.data(), uint32_t(tmpl_.size())};
        module_ = kernel::ResourceModule{"Test", "Test", nullptr, 0, 1024, 8192, entries_, 1};
        previous_ = kernel::CurrentResourceModule();
        kernel::SetResourceModule(&module_);
        g_seen = Seen{};
        ControlTest::SetUp();
    }
    void TearDown() override {
        ControlTest::TearDown();
        // module_ goes away with the fixture, so the earlier module must be current again before
        // that; it is switched only after the windows are gone.
        kernel::SetResourceModule(previous_);
    }
    // Queues a character with the fake host. Nothing happens until a message loop polls the host,
    // so a test can line up its whole input before DialogBox blocks.
    void Char(char c) {
        host::InputEvent ev;
        ev.type = host::InputEvent::Type::Char;
        ev.ch = uint8_t(c);
        host_.events.push_back(ev);
    }
    // Hides the fixture's Key(HWND, WPARAM), which sends to one window directly. This one goes in
    // at the host, so the dialog manager sees the key first and can act on Tab, Enter, Escape and
    // mnemonics.
    void Key(uint16_t vk, bool down) {
        host::InputEvent ev;
        ev.type = down ? host::InputEvent::Type::KeyDown : host::InputEvent::Type::KeyUp;
        ev.vk = vk;
        host_.events.push_back(ev);
    }
    void Press(uint16_t vk) {
        Key(vk, true);
        Key(vk, false);
    }
    std::vector<uint8_t> tmpl_;
    kernel::ResourceEntry entries_[1]{};
    kernel::ResourceModule module_{};
    const kernel::ResourceModule* previous_ = nullptr;
};

TEST_F(DialogTest, TypingTabbingMnemonicsAndEnterWorkThroughTheDialogManager) {
    for (char c : std::string("abcdefghijklmnopqrstuvwxyz")) Char(c);  // 26 typed, 20 kept
    Key(VK_MENU, true);
    Press('P');  // Alt+P: the check box
    Key(VK_MENU, false);
    Press(VK_RETURN);
    // Returns only when PromptProc calls EndDialog, which the queued Enter brings about through
    // the default button.
    INT result = DialogBox(0, MAKEINTRESOURCE(300), parent_, PromptProc);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(g_seen.text, "abcdefghijklmnopqrst");
    EXPECT_EQ(g_seen.check, 1);
    ASSERT_FALSE(g_seen.editCodes.empty());
    EXPECT_EQ(g_seen.editCodes.front(), EN_SETFOCUS) << "the first tab stop has the focus";
    // The six letters from u to z went over the limit; one refusal among the codes is enough here.
    EXPECT_NE(std::find(g_seen.editCodes.begin(), g_seen.editCodes.end(), EN_MAXTEXT), g_seen.editCodes.end());
    // The trace must not reveal what was typed into a password field.
    EXPECT_EQ(trace::Captured().find("abcdef"), std::string::npos);
}

TEST_F(DialogTest, TabbingIntoTheEditSelectsItsTextSoTypingReplacesIt) {
    for (char c : std::string("old")) Char(c);
    Press(VK_TAB);  // to the check box
    // The hook captures this local by reference. That holds because the modal loop ends before the
    // test returns, and TearDown clears the hook before it destroys the parent window.
    int step = 0;
    // Shift stays down until the dialog has handled Shift+Tab.
    IdleHook() = [&](HWND) {
        if (step == 0) {
            Key(VK_SHIFT, true);
            Press(VK_TAB);  // back: all of "old" selected
        } else if (step == 1) {
            Key(VK_SHIFT, false);
            for (char c : std::string("new")) Char(c);
            Press(VK_ESCAPE);
        }
        ++step;
    };
    EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(300), parent_, PromptProc), IDCANCEL);
    // Had Shift+Tab only moved the focus, the old letters would still be there beside the new
    // ones.
    EXPECT_EQ(g_seen.text, "new");
    // Tab passed through the check box without toggling it.
    EXPECT_EQ(g_seen.check, 0);
}

TEST_F(DialogTest, TheDialogOnTheScreen) {
    // Written for review beside the golden control image, not compared: the
    // frame and caption belong to the window manager.
    bool typed = false;
    HWND seenDialog = 0;
    IdleHook() = [&](HWND hDlg) {
        if (!typed) {
            // Typed once the dialog has painted, as a user would.
            for (char c : std::string("pw")) Char(c);
            typed = true;
        }
        // The hook runs on every idle, so it waits until both letters have reached the edit, and
        // seenDialog then keeps it from taking a second picture or queuing another Escape.
        if (seenDialog || GetWindowTextLength(GetDlgItem(hDlg, kEditId)) < 2) return;
        seenDialog = hDlg;
        // Taken from inside the hook because the dialog is on the screen only while DialogBox
        // runs.
        EXPECT_TRUE(gdi::WriteScreenPng(std::string(VT_BINARY_DIR) + "/ctl_dialog_screen.png"));
        Press(VK_ESCAPE);
    };
    EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(300), parent_, PromptProc), IDCANCEL);
    EXPECT_NE(seenDialog, 0);
    EXPECT_EQ(g_seen.text, "pw");
}

}  // namespace
}  // namespace vt::user::test
