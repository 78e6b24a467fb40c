/*
 * Feeds small command lines to ParseCommandLine and checks the action it returns, its error text
 * and the Options it fills in. Most tests walk a table of rows, and each parsed row gets a fresh
 * Options, so no setting carries over from the row before. Good rows must return Run before their
 * options are looked at; bad rows must return Error with the exact message. The later tests cover
 * the XScreenSaver mode, where the order matters: the line is parsed first, then
 * ApplyXScreenSaverWindow decides from the filled Options whether the environment's window counts.
 */
#include "platform/base/cmdline.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vt::host {
namespace {

// Cuts at runs of whitespace and knows no quoting, so a table row can't hold an argument with a
// blank in it; tests that need one pass the vector themselves. An empty line gives an empty
// vector, which stands for a start without arguments.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream ss(line);
    for (std::string w; ss >> w;) out.push_back(w);
    return out;
}

// The check is a plain function pointer, so a row's lambda can't capture anything; it sees only
// the Options it is handed.
struct GoodCase {
    const char* line;
    void (*check)(const Options&);
};

TEST(CommandLine, GoodLinesFillTheOptions) {
    const GoodCase cases[] = {
        {"", [](const Options& o) {
             EXPECT_FALSE(o.headless);
             EXPECT_EQ(o.cx, 640);
             EXPECT_EQ(o.cy, 480);
             // Tells the default 640 by 480 apart from a size that was asked for, which cx and cy
             // alone can't do.
             EXPECT_FALSE(o.sizeGiven);
             EXPECT_EQ(o.depth, 32);
             EXPECT_EQ(o.untilMs, 600000u);
             EXPECT_EQ(o.cpu, 486);
             EXPECT_EQ(o.winverMajor, 3);
             EXPECT_EQ(o.winverMinor, 10);
             EXPECT_EQ(o.commandLine, "");
         }},
        {"--headless --size 800x600 --depth 8 /s", [](const Options& o) {
             EXPECT_TRUE(o.headless);
             EXPECT_EQ(o.cx, 800);
             EXPECT_EQ(o.cy, 600);
             EXPECT_TRUE(o.sizeGiven);
             EXPECT_EQ(o.depth, 8);
             EXPECT_EQ(o.commandLine, "/s");
         }},
        {"--window --seed 4294967295 --frames 7 --until 0", [](const Options& o) {
             EXPECT_TRUE(o.window);
             // The largest value 32 bits hold, so a parser that went through a signed int would
             // fail here.
             EXPECT_EQ(o.seed, 4294967295u);
             EXPECT_EQ(o.frames, 7u);
             // An explicit zero stays zero even though --frames is given too; only a missing
             // --until is replaced when frames are counted.
             EXPECT_EQ(o.untilMs, 0u);
         }},
        {"--script s.txt --screenshot a.png --record r.gif --trace t.jsonl --windir /tmp/w",
         [](const Options& o) {
             EXPECT_EQ(o.script, "s.txt");
             EXPECT_EQ(o.screenshot, "a.png");
             EXPECT_EQ(o.record, "r.gif");
             EXPECT_EQ(o.trace, "t.jsonl");
             EXPECT_EQ(o.windir, "/tmp/w");
         }},
        {"--cpu 286 --winver 3.95 --free-memory 524288 --free-gdi 24", [](const Options& o) {
             EXPECT_EQ(o.cpu, 286);
             EXPECT_EQ(o.winverMajor, 3);
             // Two digits after the point are taken as they stand, so 3.95 gives minor 95.
             EXPECT_EQ(o.winverMinor, 95);
             EXPECT_EQ(o.freeMemory, 524288u);
             EXPECT_EQ(o.freeGdi, 24u);
         }},
        // One digit after the point is tenths: 3.1 is 3.10.
        {"--winver 3.1", [](const Options& o) { EXPECT_EQ(o.winverMinor, 10); }},
        {"--size=320x200 --depth=8", [](const Options& o) {
             EXPECT_EQ(o.cx, 320);
             EXPECT_EQ(o.cy, 200);
             EXPECT_EQ(o.depth, 8);
         }},
        // The first argument that is no option starts the Win16 command line.
        {"--headless /s --frames 3", [](const Options& o) {
             EXPECT_TRUE(o.headless);
             // The --frames after /s is text for the Win16 program, so the option must stay unset
             // rather than become 3.
             EXPECT_FALSE(o.frames.has_value());
             EXPECT_EQ(o.commandLine, "/s --frames 3");
         }},
        {"--headless -- --frames 3", [](const Options& o) {
             EXPECT_FALSE(o.frames.has_value());
             // The bare -- ends the options and is itself dropped; without it --frames 3 would
             // have been parsed.
             EXPECT_EQ(o.commandLine, "--frames 3");
         }},
        {"-s", [](const Options& o) { EXPECT_EQ(o.commandLine, "-s"); }},
        // Regression: --frames 60000 alone stopped at frame 11 111, when the
        // default --until's ten minutes ran out.
        {"--headless --frames 60000 /s", [](const Options& o) {
             EXPECT_EQ(o.frames, 60000u);
             // With --frames and no --until the time limit is lifted to the largest 32-bit value,
             // leaving the frame count to end the run.
             EXPECT_EQ(o.untilMs, UINT32_MAX);
         }},
        {"--headless --until 5000 --frames 60000 /s", [](const Options& o) {
             // An --until on the line is kept as given, even if the time may run out before the
             // frames do.
             EXPECT_EQ(o.untilMs, 5000u);
         }},
        {"--headless /s", [](const Options& o) { EXPECT_EQ(o.untilMs, 600000u); }},
        {"--fps /s", [](const Options& o) {
             EXPECT_TRUE(o.fps);
             EXPECT_EQ(o.commandLine, "/s");
         }},
        {"/s", [](const Options& o) { EXPECT_FALSE(o.fps); }},
        {"-fps --headless /s", [](const Options& o) {
             EXPECT_TRUE(o.fps);
             EXPECT_TRUE(o.headless);
         }},
        {"--fail LoadIcon#2,SetTimer", [](const Options& o) {
             // The list is stored as written, with its comma and #2; parsing the command line
             // doesn't split it.
             EXPECT_EQ(o.faults, "LoadIcon#2,SetTimer");
         }},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.line);
        Options o;
        ParsedCommandLine r = ParseCommandLine(Split(c.line), o, nullptr);
        // Fatal, because checking options after a failed parse would only add misleading failures.
        // It leaves the whole test, so the rows after a failing one don't run.
        ASSERT_EQ(r.action, ParsedCommandLine::Action::Run) << r.error;
        c.check(o);
    }
}

TEST(CommandLine, BlanksInsideArgumentsAreKeptAndArgumentsJoinedByOne) {
    Options o;
    // Given as a vector because Split would break "a  b" in two. The two blanks inside it survive,
    // and single blanks join /s, a  b and c.
    ParseCommandLine({"--headless", "/s", "a  b", "c"}, o, nullptr);
    EXPECT_EQ(o.commandLine, "/s a  b c");
}

// The third argument is the fault list from the environment. A --fail on the line replaces it and
// is not merged with it: b ends with SetTimer alone.
TEST(CommandLine, FaultsComeFromTheEnvironmentOnlyWithoutFail) {
    Options a, b;
    ParseCommandLine({"/s"}, a, "RegisterClass");
    EXPECT_EQ(a.faults, "RegisterClass");
    ParseCommandLine({"--fail", "SetTimer", "/s"}, b, "RegisterClass");
    EXPECT_EQ(b.faults, "SetTimer");
}

// When several of these options are given, help beats version and version beats module info,
// wherever they stand on the line. One Options serves all the calls, since only the returned
// action is checked.
TEST(CommandLine, HelpAndModuleInfo) {
    Options o;
    EXPECT_EQ(ParseCommandLine({"--help"}, o, nullptr).action, ParsedCommandLine::Action::Help);
    EXPECT_EQ(ParseCommandLine({"--version"}, o, nullptr).action, ParsedCommandLine::Action::Version);
    EXPECT_EQ(ParseCommandLine({"--version", "--help"}, o, nullptr).action,
              ParsedCommandLine::Action::Help);
    EXPECT_EQ(ParseCommandLine({"--module-info", "--version"}, o, nullptr).action,
              ParsedCommandLine::Action::Version);
    // A switch that takes no value is refused when it gets one, rather than having the value
    // ignored.
    EXPECT_EQ(ParseCommandLine({"--version=1"}, o, nullptr).action, ParsedCommandLine::Action::Error);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the program's name and a blank.
    EXPECT_EQ(std::string(VersionText()).rfind("vantrel ", 0), 0u);
    EXPECT_NE(std::string(UsageText()).find("--version"), std::string::npos);
    EXPECT_NE(std::string(UsageText()).find("--fps"), std::string::npos);
    EXPECT_EQ(ParseCommandLine({"--module-info"}, o, nullptr).action,
              ParsedCommandLine::Action::ModuleInfo);
    EXPECT_NE(std::string(UsageText()).find("--free-gdi"), std::string::npos);
}

// XScreenSaver's own one-dash spellings are taken, and --help and the manual
// page name each of them.
TEST(CommandLine, TheOneDashSpellingsRunAndAreDocumented) {
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/docs/vantrel.6");
    std::stringstream page;
    page << in.rdbuf();
    // A page that can't be opened reads as empty text; stopping here keeps that from looking like
    // three undocumented options.
    ASSERT_FALSE(page.str().empty());
    const std::string usage = UsageText();
    for (const char* spelling : {"-root", "-window-id", "-fps"}) {
        SCOPED_TRACE(spelling);
        Options o;
        std::vector<std::string> args{spelling};
        // This is the one spelling of the three that needs a value; without it the parse would end
        // in an error instead of Run.
        if (std::string(spelling) == "-window-id") args.push_back("0x1");
        EXPECT_EQ(ParseCommandLine(args, o, nullptr).action, ParsedCommandLine::Action::Run);
        // The comma and blank in front demand a listing of its own after another spelling; a bare
        // search for -root would also be satisfied by the tail of --root.
        EXPECT_NE(usage.find(std::string(", ") + spelling), std::string::npos) << "not in --help";
        std::string troff = std::string("\\") + spelling;
        // The manual page writes each dash as backslash dash. The first is already escaped, so the
        // search starts at index 2, and adding 2 after a replacement steps over the pair just
        // written. For -window-id the next dash is found at 8, giving \-window\-id, and the search
        // from 10 ends the loop.
        for (size_t at = 0; (at = troff.find("-", at + 2)) != std::string::npos;) troff.replace(at, 1, "\\-");
        EXPECT_NE(page.str().find(" " + troff), std::string::npos) << "not in the manual page: " << troff;
    }
}

// Shared with the bad lines of the XScreenSaver tests below. The message is compared whole, so a
// change of wording in the parser must be made here as well.
struct BadCase {
    const char* line;
    const char* message;
};

TEST(CommandLine, BadLinesGiveOneLineNamingTheOption) {
    // Several rows sit just past a limit: 4294967296 is one more than 32 bits hold, and 101 is one
    // over a full percentage. 0x480 is no hexadecimal number here but a width of 0 and a height of
    // 480, and 64ox480 has a letter o among its digits.
    const BadCase cases[] = {
        {"--bogus", "unknown option --bogus (try --help)"},
        {"--size", "option --size needs a value"},
        {"--size 640", "option --size: expected WxH with sides 1 to 8192, got '640'"},
        {"--size 0x480", "option --size: expected WxH with sides 1 to 8192, got '0x480'"},
        {"--size 9000x10", "option --size: expected WxH with sides 1 to 8192, got '9000x10'"},
        {"--size 64ox480", "option --size: expected WxH with sides 1 to 8192, got '64ox480'"},
        {"--depth 16", "option --depth: expected 8 or 32, got '16'"},
        {"--seed -1", "option --seed: expected a number from 0 to 4294967295, got '-1'"},
        {"--seed 4294967296", "option --seed: expected a number from 0 to 4294967295, got '4294967296'"},
        {"--frames 0", "option --frames: expected a positive number of frames, got '0'"},
        {"--until 1s", "option --until: expected milliseconds, got '1s'"},
        {"--cpu 586", "option --cpu: expected 286, 386 or 486, got '586'"},
        {"--winver 3", "option --winver: expected a version X.YY such as 3.10, got '3'"},
        {"--winver 3.100", "option --winver: expected a version X.YY such as 3.10, got '3.100'"},
        {"--free-gdi 101", "option --free-gdi: expected a percentage from 0 to 100, got '101'"},
        {"--free-memory lots", "option --free-memory: expected bytes from 0 to 4294967295, got 'lots'"},
        {"--windir=", "option --windir: needs a non-empty value"},
        {"--headless=yes", "option --headless takes no value"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.line);
        Options o;
        ParsedCommandLine r = ParseCommandLine(Split(c.line), o, nullptr);
        EXPECT_EQ(r.action, ParsedCommandLine::Action::Error);
        EXPECT_EQ(r.error, c.message);
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

}  // namespace
}  // namespace vt::host

namespace vt::host {
namespace {

using Overrides = std::vector<std::pair<std::string, std::string>>;

// XScreenSaver's command lines, with one dash or two, select its mode.
TEST(XScreenSaverCommandLine, OptionsSelectTheModeAndFillTheOptions) {
    // An empty window means that no id was given. The overrides are compared in order and as text,
    // so a row must list them as the parser stores them.
    struct Case {
        const char* line;
        bool root;
        std::optional<uint64_t> window;
        Overrides overrides;
    };
    // 0x1a00004 and 27262980 are the same id in two notations, and 0XFF shows that a capital X is
    // taken too. The scrolling switch has no value of its own: it is stored as 1, or 0 in its
    // --no- form. Bears given as 2 and then 4 leaves a single entry with 4, not two entries.
    const Case cases[] = {
        {"--root", true, std::nullopt, {}},
        {"-root", true, std::nullopt, {}},
        {"--window-id 0x1a00004", false, 0x1a00004, {}},
        {"-window-id 27262980", false, 27262980, {}},
        {"--root --window-id=0XFF", true, 0xFF, {}},
        {"--root --setting-bears 25 --setting-bear-step 1 --setting-bear-rate 0", true, std::nullopt,
         {{"Bears", "25"}, {"Bear Max Step Size", "1"}, {"Bear Frame Rate", "0"}}},
        {"--setting-snows 3 --setting-snow-step 99 --setting-snow-rate 10 --no-setting-scrolling",
         false, std::nullopt,
         {{"Snows", "3"}, {"Snow Max Step Size", "99"}, {"Snow Frame Rate", "10"}, {"Mountains Scrolling", "0"}}},
        // A later value of the same setting wins.
        {"--setting-bears 2 --setting-bears 4 --setting-scrolling", false, std::nullopt,
         {{"Bears", "4"}, {"Mountains Scrolling", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Options o;
        ParsedCommandLine r = ParseCommandLine(Split(c.line), o, nullptr);
        ASSERT_EQ(r.action, ParsedCommandLine::Action::Run) << r.error;
        // A root, window or setting option is each enough to select the mode; the rows with
        // settings alone have neither a root nor a window.
        EXPECT_TRUE(o.xscreensaverMode);
        EXPECT_EQ(o.xscreensaverRoot, c.root);
        EXPECT_EQ(o.windowId, c.window);
        EXPECT_EQ(o.settingOverrides, c.overrides);
        EXPECT_EQ(o.commandLine, "");
    }
}

// An argument that is no option, such as -s, or a bare -- ends option parsing, so the -root behind
// it is kept as text and must not switch the mode on.
TEST(XScreenSaverCommandLine, TheWin16CommandLineKeepsItsRules) {
    Options o;
    ASSERT_EQ(ParseCommandLine({"-s", "-root"}, o, nullptr).action, ParsedCommandLine::Action::Run);
    EXPECT_FALSE(o.xscreensaverMode);
    EXPECT_EQ(o.commandLine, "-s -root");
    Options p;
    ParseCommandLine({"--", "-root"}, p, nullptr);
    EXPECT_FALSE(p.xscreensaverMode);
    EXPECT_EQ(p.commandLine, "-root");
}

TEST(XScreenSaverCommandLine, BadLinesNameTheProblem) {
    // An id must have digits after 0x, be above zero and fit in 32 bits, although the field that
    // holds it is wider: 0x100000000 is the first value too large. The last two rows are made of
    // valid parts that can't be combined with the mode.
    const BadCase cases[] = {
        {"--window-id 0x", "option --window-id: expected an X window id (0x1a00004 or decimal), got '0x'"},
        {"--window-id 0", "option --window-id: expected an X window id (0x1a00004 or decimal), got '0'"},
        {"-window-id 0x1g", "option --window-id: expected an X window id (0x1a00004 or decimal), got '0x1g'"},
        {"--window-id 0x100000000", "option --window-id: expected an X window id (0x1a00004 or decimal), got '0x100000000'"},
        {"--setting-bears 0", "option --setting-bears: expected a number from 1 to 25, got '0'"},
        {"--setting-bear-step 100", "option --setting-bear-step: expected a number from 1 to 99, got '100'"},
        {"--setting-snow-rate 11", "option --setting-snow-rate: expected a number from 0 to 10, got '11'"},
        {"--no-setting-scrolling=1", "option --no-setting-scrolling takes no value"},
        {"--scale 0", "option --scale: expected a whole number from 1 to 8, got '0'"},
        {"--scale 9", "option --scale: expected a whole number from 1 to 8, got '9'"},
        {"--window --root", "--window is not for the XScreenSaver mode (--root, --window-id, --setting-*)"},
        {"--root /s", "the XScreenSaver mode (--root, --window-id, --setting-*) runs the saver and takes "
                      "no command line, got '/s'"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.line);
        Options o;
        ParsedCommandLine r = ParseCommandLine(Split(c.line), o, nullptr);
        EXPECT_EQ(r.action, ParsedCommandLine::Action::Error);
        EXPECT_EQ(r.error, c.message);
    }
}

// The variable counts only if the line is empty or already selects the mode, and an id on the line
// goes before it. An empty variable is treated like one that isn't set. 0x400001 and 4194305 are
// the same window.
TEST(XScreenSaverCommandLine, TheEnvironmentsWindow) {
    struct Case {
        const char* line;
        const char* env;
        bool xscreensaverMode;
        std::optional<uint64_t> window;
    };
    const Case cases[] = {
        {"", "0x400001", true, 0x400001},            // alone it selects the mode
        {"--root", "4194305", true, 4194305},        // --root draws into it
        {"--window-id 0x10 --root", "0x400001", true, 0x10},  // --window-id wins
        {"/s", "0x400001", false, std::nullopt},     // a Win16 command line keeps its meaning
        {"--headless", "0x400001", false, std::nullopt},
        {"--root", "", true, std::nullopt},          // the real root window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " with " + c.env);
        Options o;
        ASSERT_EQ(ParseCommandLine(Split(c.line), o, nullptr).action, ParsedCommandLine::Action::Run);
        std::string error;
        // Returns true also when the window is left unused, as with /s; false is for a value that
        // can't be read.
        EXPECT_TRUE(ApplyXScreenSaverWindow(o, c.env, error)) << error;
        EXPECT_EQ(o.xscreensaverMode, c.xscreensaverMode);
        EXPECT_EQ(o.windowId, c.window);
    }
    // Default options look like an empty command line, the case in which the variable is used, so
    // its bad text is reported under the variable's name and not an option's.
    Options o;
    std::string error;
    EXPECT_FALSE(ApplyXScreenSaverWindow(o, "window", error));
    EXPECT_EQ(error, "XSCREENSAVER_WINDOW: expected an X window id (0x1a00004 or decimal), got 'window'");
}

// The pairs 1024 and 1025, and 1600 and 1601, pin both sides of a step. From 1025 on, the rows
// agree with the width divided by 800 and rounded up: 1920 gives 2.4, so 3. The result stops at 8,
// the largest value --scale takes, where 7680 would otherwise give 10.
TEST(XScreenSaverCommandLine, DefaultScaleGrowsWithTheWidth) {
    const std::pair<int, int> cases[] = {{640, 1},  {1024, 1}, {1025, 2}, {1366, 2}, {1600, 2},
                                         {1601, 3}, {1920, 3}, {2560, 4}, {3840, 5}, {7680, 8},
                                         {20000, 8}};
    for (auto [width, scale] : cases) EXPECT_EQ(DefaultScale(width), scale) << width;
}

}  // namespace
}  // namespace vt::host
