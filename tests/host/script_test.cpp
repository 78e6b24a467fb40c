/*
 * Checks the text format that drives scripted input, from whole scripts down to single keys. The
 * script tests feed text to ParseScript and read back the ordered command list, where each command
 * keeps the number of its source line, or the error message when a line is bad. The key tests call
 * the lookups directly: name to virtual key, chord text to key plus modifiers, and character to
 * the chord that types it. No input is delivered and no window is opened, so the tests share no
 * state and can run in any order.
 */
#include "platform/hosts/script.h"

#include <gtest/gtest.h>

#include "platform/hosts/keys.h"
#include "platform/win16.h"

namespace vt::host {
namespace {

using Kind = ScriptCommand::Kind;

// For scripts that must parse. A failure here is recorded but does not end the calling test, so
// callers assert the command count before they index the list.
Script Parse(const std::string& text) {
    Script s;
    std::string error;
    EXPECT_TRUE(ParseScript(text, s, error)) << error;
    return s;
}

TEST(Script, EveryCommandParses) {
    Script s = Parse(
        "# a comment\n"
        "\n"
        "wait 250\n"
        "frames 3\n"
        "window \"Screen Saver Password\"\n"
        "key Shift+Tab\n"
        "keydown Control\n"
        "keyup ctrl\n"
        "type Hello, World #1\n"
        "move 10 20\n"
        "click right 5 6\n"
        "click left\n"
        "down middle\n"
        "up middle\n"
        "answer Yes\n"
        "close\n"
        "screenshot out/shot one.png\n");
    ASSERT_EQ(s.commands.size(), 15u);
    const auto& c = s.commands;
    EXPECT_EQ(c[0].kind, Kind::Wait);
    EXPECT_EQ(c[0].n, 250u);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].kind, Kind::Frames);
    EXPECT_EQ(c[1].n, 3u);
    EXPECT_EQ(c[2].kind, Kind::Window);
    EXPECT_EQ(c[2].text, "Screen Saver Password");
    EXPECT_EQ(c[3].kind, Kind::Key);
    // The flags after the key are Shift, Control and Alt, in that order.
    EXPECT_EQ(c[3].chord, (KeyChord{VK_TAB, true, false, false}));
    EXPECT_EQ(c[4].kind, Kind::KeyDown);
    EXPECT_EQ(c[4].chord.vk, VK_CONTROL);
    EXPECT_EQ(c[5].kind, Kind::KeyUp);
    EXPECT_EQ(c[5].chord.vk, VK_CONTROL);
    EXPECT_EQ(c[6].kind, Kind::Type);
    // The text of a type command runs to the end of the line, so the # in it is typed and starts
    // no comment.
    EXPECT_EQ(c[6].text, "Hello, World #1");
    EXPECT_EQ(c[7].kind, Kind::Move);
    EXPECT_EQ(c[7].x, 10);
    EXPECT_EQ(c[7].y, 20);
    EXPECT_EQ(c[8].kind, Kind::Click);
    // Buttons are numbered 0 for left, 1 for right and 2 for middle.
    EXPECT_EQ(c[8].button, 1);
    EXPECT_TRUE(c[8].hasPos);
    EXPECT_EQ(c[8].x, 5);
    EXPECT_EQ(c[8].y, 6);
    EXPECT_EQ(c[9].button, 0);
    EXPECT_FALSE(c[9].hasPos);
    EXPECT_EQ(c[10].kind, Kind::Down);
    EXPECT_EQ(c[10].button, 2);
    EXPECT_EQ(c[11].kind, Kind::Up);
    EXPECT_EQ(c[12].kind, Kind::Answer);
    EXPECT_EQ(c[12].n, 6u);  // IDYES
    EXPECT_EQ(c[13].kind, Kind::Close);
    EXPECT_EQ(c[14].kind, Kind::Screenshot);
    EXPECT_EQ(c[14].text, "out/shot one.png");
    EXPECT_EQ(c[14].line, 17);
}

TEST(Script, TextAndCaptionsAreConvertedToCodePage1252) {
    // The input is UTF-8 with a byte order mark, which must be skipped for the first word to read
    // as a command. C2 AE becomes the single byte AE, E2 82 AC becomes 80, a backslash keeps a
    // quote inside the caption, and the carriage return is not part of the typed text.
    Script s = Parse("\xEF\xBB\xBFwindow \"Vantrel\xC2\xAE \\\"Setup\\\"\"\ntype caf\xC3\xA9 \xE2\x82\xAC\r\n");
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[0].text, "Vantrel\xAE \"Setup\"");
    EXPECT_EQ(s.commands[1].text, "caf\xE9 \x80");
}

TEST(Script, TrailingCommentsAndCaseAreAccepted) {
    Script s = Parse("WAIT 5   # settle\nAnswer cancel\n  key f12 # last\n");
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[0].n, 5u);
    EXPECT_EQ(s.commands[1].n, 2u);  // IDCANCEL
    EXPECT_EQ(s.commands[2].chord.vk, VK_F12);
}

TEST(Script, BadLinesNameTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Messages are compared whole. A lone modifier is refused for key, though keydown accepts one,
    // and -1 gets the range message, not the one for text that is no number.
    const Case cases[] = {
        {"jump 3\n", "line 1: unknown command 'jump'"},
        {"wait\n", "line 1: expected 'wait MS'"},
        {"# c\nwait ten\n", "line 2: 'ten' is not a number"},
        {"frames 1 2\n", "line 1: expected 'frames N'"},
        {"window Vantrel\n", "line 1: expected 'window \"CAPTION\"'"},
        {"window \"Vantrel\" x\n", "line 1: expected 'window \"CAPTION\"'"},
        {"key\n", "line 1: expected one key name"},
        {"key Hyper+A\n", "line 1: unknown key 'Hyper+A'"},
        {"key Shift\n", "line 1: unknown key 'Shift'"},
        {"key F13\n", "line 1: unknown key 'F13'"},
        {"keydown Banana\n", "line 1: unknown key 'Banana'"},
        {"type\n", "line 1: expected 'type TEXT'"},
        {"move 1\n", "line 1: expected 'move X Y'"},
        {"move -1 4\n", "line 1: coordinates must be numbers from 0 to 32767"},
        {"click left 3\n", "line 1: expected 'click BUTTON [X Y]'"},
        {"click thumb\n", "line 1: unknown button 'thumb' (left, right or middle)"},
        {"down\n", "line 1: expected one button (left, right or middle)"},
        {"answer Retry\n", "line 1: unknown button 'Retry' (OK, Cancel, Yes or No)"},
        {"close now\n", "line 1: expected no arguments"},
        {"wait 1\n\n\nscreenshot\n", "line 4: expected 'screenshot FILE.png'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Script s;
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, s, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(s.commands.empty());
    }
}

TEST(Script, MissingFileIsReported) {
    Script s;
    std::string error;
    EXPECT_FALSE(LoadScript("/nonexistent/dir/script.txt", s, error));
    EXPECT_NE(error.find("cannot read '/nonexistent/dir/script.txt'"), std::string::npos);
}

TEST(KeyNames, NamesMapToVirtualKeys) {
    struct Case {
        const char* name;
        uint16_t vk;
    };
    const Case cases[] = {
        {"A", 'A'},           {"z", 'Z'},             {"0", '0'},         {"9", '9'},
        {"Enter", VK_RETURN}, {"escape", VK_ESCAPE},  {"Tab", VK_TAB},    {"Space", VK_SPACE},
        {"Backspace", VK_BACK}, {"Left", VK_LEFT},    {"Right", VK_RIGHT}, {"Up", VK_UP},
        {"Down", VK_DOWN},    {"Home", VK_HOME},      {"End", VK_END},    {"Delete", VK_DELETE},
        {"F1", VK_F1},        {"F10", VK_F10},        {"F12", VK_F12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument says whether modifier names count as keys. With false, Shift has no
        // result; with true it gives VK_SHIFT.
        EXPECT_EQ(KeyNameToVk(c.name, false), c.vk);
    }
    // F keys run from 1 to 12 without a leading zero, and a name of several characters must be a
    // known one.
    for (const char* bad : {"F0", "F01", "F13", "", "AB", "!", "Shift"})
        EXPECT_FALSE(KeyNameToVk(bad, false).has_value()) << bad;
    EXPECT_EQ(KeyNameToVk("Shift", true), VK_SHIFT);
    EXPECT_EQ(KeyNameToVk("Control", true), VK_CONTROL);
    EXPECT_EQ(KeyNameToVk("Ctrl", true), VK_CONTROL);
    EXPECT_EQ(KeyNameToVk("Alt", true), VK_MENU);
}

TEST(KeyNames, ChordsCarryTheirModifiers) {
    EXPECT_EQ(ParseKeyChord("Alt+W"), (KeyChord{'W', false, false, true}));
    EXPECT_EQ(ParseKeyChord("Ctrl+Shift+F1"), (KeyChord{VK_F1, true, true, false}));
    EXPECT_EQ(ParseKeyChord("Control+Enter"), (KeyChord{VK_RETURN, false, true, false}));
    // A chord must end in a key, and an unknown modifier fails the whole chord instead of being
    // dropped.
    EXPECT_FALSE(ParseKeyChord("Shift+").has_value());
    EXPECT_FALSE(ParseKeyChord("Meta+A").has_value());
}

TEST(KeyNames, CharactersTypedByKeys) {
    // Letter keys are named by their capital, so 'a' and 'A' share the key 'A' and only the Shift
    // flag tells them apart.
    EXPECT_EQ(KeyForChar('a'), (KeyChord{'A', false, false, false}));
    EXPECT_EQ(KeyForChar('Q'), (KeyChord{'Q', true, false, false}));
    EXPECT_EQ(KeyForChar('7'), (KeyChord{'7', false, false, false}));
    EXPECT_EQ(KeyForChar(' '), (KeyChord{VK_SPACE, false, false, false}));
    // US punctuation, as USER's TranslateMessage turns the keys back.
    EXPECT_EQ(KeyForChar('!'), (KeyChord{'1', true, false, false}));
    EXPECT_EQ(KeyForChar('('), (KeyChord{'9', true, false, false}));
    EXPECT_EQ(KeyForChar(','), (KeyChord{VK_OEM_COMMA, false, false, false}));
    EXPECT_EQ(KeyForChar('"'), (KeyChord{VK_OEM_7, true, false, false}));
    EXPECT_EQ(KeyForChar('\\'), (KeyChord{VK_OEM_5, false, false, false}));
    // The accented letter, the registered sign, the euro sign and a control character have no US
    // key, so the result is empty.
    for (char c : {'\xE9', '\xAE', '\x80', '\x01'}) EXPECT_FALSE(KeyForChar(c).has_value()) << c;
}

}  // namespace
}  // namespace vt::host
