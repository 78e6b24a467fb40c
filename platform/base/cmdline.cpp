/*
 * Turns the argument strings into an Options record and an action for the caller. ParseCommandLine
 * handles plain flags itself and sends options with a value through a table of setters, which
 * check the text and either store it or give a reason that ends up in the error line. What follows
 * the host options is joined into the Win16 command line, and only then is the combination of
 * options checked. ApplyXScreenSaverWindow reads fields that parsing has filled in, so it belongs
 * after ParseCommandLine. The usage and version texts are here too.
 */
#include "platform/base/cmdline.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/base/exit_status.h"
#include "platform/base/saver_settings.h"

namespace vt::host {
namespace {

// The largest screen side we accept: Win16 coordinates are 16-bit, and a
// bigger surface would only exhaust memory.
constexpr int kMaxSide = 8192;

// The whole text must be decimal digits: from_chars takes no sign, blank or "0x" for an unsigned
// type and reports overflow through ec. The end test refuses "12x", but by then out already holds
// 12, so a caller must not use out after false.
bool ParseU32(std::string_view s, uint32_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Splits at the first x, so in "640x480x2" the height text is "480x2" and ParseU32 refuses it. cx
// and cy are written only once both sides pass, which leaves the earlier size in place after a bad
// value.
bool ParseSize(std::string_view s, int& cx, int& cy) {
    size_t x = s.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    uint32_t w, h;
    if (!ParseU32(s.substr(0, x), w) || !ParseU32(s.substr(x + 1), h)) return false;
    // The range is tested while the sides are still unsigned; after the cast a side such as
    // 4294967295 would be negative. w and h have no initial value, and the return above keeps them
    // from being read unless both were parsed.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
    cx = static_cast<int>(w);
    cy = static_cast<int>(h);
    return true;
}

// "X.YY": the minor version is the decimal fraction, so 3.1 is 3.10.
bool ParseWinver(std::string_view s, int& major, int& minor) {
    size_t dot = s.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view a = s.substr(0, dot), b = s.substr(dot + 1);
    uint32_t ma, mi;
    // At most two digits are allowed after the dot, so mi is 99 at most. A second dot falls into b
    // and fails there: "3.1.1" is refused for its length, "3.1." by ParseU32.
    if (b.size() < 1 || b.size() > 2 || !ParseU32(a, ma) || !ParseU32(b, mi) || ma > 255)
        return false;
    // The number of digits decides, not the value: "3.5" gives minor 50, while "3.05" gives 5 and
    // "3.10" gives 10.
    if (b.size() == 1) mi *= 10;
    major = static_cast<int>(ma);
    minor = static_cast<int>(mi);
    return true;
}

// An X window id: hexadecimal after "0x" (as XScreenSaver writes it) or
// decimal; X ids are nonzero 32-bit numbers.
bool ParseWindowIdText(std::string_view s, uint64_t& id) {
    int base = 10;
    // from_chars does not accept a "0x" prefix even in base 16, so it is cut off first. A bare
    // "0x" is too short for this branch, stays decimal and fails because parsing stops at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    if (s.empty()) return false;
    // Parsed into 64 bits so that a value just too large is seen by the range test: 0x100000000
    // parses and is then refused. Longer numbers that overflow 64 bits come back as an error in
    // ec.
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size() || v == 0 || v > 0xFFFFFFFFu) return false;
    id = v;
    return true;
}

// A later override of the same key replaces the earlier one.
void Override(Options& o, const std::string& key, const std::string& value) {
    // Any setting override selects the XScreenSaver mode by itself, so CheckCombination applies to
    // it as it does to --root. The list keeps one entry for a key that is overridden twice, at the
    // place where it first appeared.
    o.xscreensaverMode = true;
    for (auto& kv : o.settingOverrides)
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    o.settingOverrides.emplace_back(key, value);
}

// An option that takes a value: parses it into the options or says why not.
using ValueSetter = std::function<bool(std::string_view, Options&, std::string&)>;

// Shared by the options that take a path or a list, so "--trace=" is refused here. The reason does
// not name the option; ParseCommandLine puts the name in front.
bool NonEmpty(std::string_view v, std::string& out, std::string& why) {
    if (v.empty()) {
        why = "needs a non-empty value";
        return false;
    }
    out = std::string(v);
    return true;
}

// The table is built on the first call and then kept. std::less<> lets it be searched with a
// string_view without building a string. A setter that returns false has set why and left the
// options alone; ParseCommandLine relies on why for its message.
std::map<std::string, ValueSetter, std::less<>>& ValueOptions() {
    static std::map<std::string, ValueSetter, std::less<>> table = {
        {"--size",
         [](std::string_view v, Options& o, std::string& why) {
             if (!ParseSize(v, o.cx, o.cy)) {
                 // The 8192 in this text is typed by hand and has to follow kMaxSide.
                 why = "expected WxH with sides 1 to 8192, got '" + std::string(v) + "'";
                 return false;
             }
             o.sizeGiven = true;
             return true;
         }},
        {"--depth",
         [](std::string_view v, Options& o, std::string& why) {
             // The text itself is compared, not a number, so "08" is refused.
             if (v != "8" && v != "32") {
                 why = "expected 8 or 32, got '" + std::string(v) + "'";
                 return false;
             }
             o.depth = v == "8" ? 8 : 32;
             return true;
         }},
        {"--windir",
         [](std::string_view v, Options& o, std::string& why) { return NonEmpty(v, o.windir, why); }},
        {"--seed",
         [](std::string_view v, Options& o, std::string& why) {
             uint32_t n;
             if (!ParseU32(v, n)) {
                 why = "expected a number from 0 to 4294967295, got '" + std::string(v) + "'";
                 return false;
             }
             o.seed = n;
             return true;
         }},
        {"--frames",
         [](std::string_view v, Options& o, std::string& why) {
             uint32_t n;
             if (!ParseU32(v, n) || n == 0) {
                 why = "expected a positive number of frames, got '" + std::string(v) + "'";
                 return false;
             }
             o.frames = n;
             return true;
         }},
        {"--until",
         [](std::string_view v, Options& o, std::string& why) {
             uint32_t n;
             // Zero is accepted here, unlike for --frames. The largest value, 4294967295, is the
             // same one ParseCommandLine stores when --frames is given without --until.
             if (!ParseU32(v, n)) {
                 why = "expected milliseconds, got '" + std::string(v) + "'";
                 return false;
             }
             o.untilMs = n;
             return true;
         }},
        {"--script",
         [](std::string_view v, Options& o, std::string& why) { return NonEmpty(v, o.script, why); }},
        {"--screenshot",
         [](std::string_view v, Options& o, std::string& why) {
             return NonEmpty(v, o.screenshot, why);
         }},
        {"--record",
         [](std::string_view v, Options& o, std::string& why) { return NonEmpty(v, o.record, why); }},
        {"--trace",
         [](std::string_view v, Options& o, std::string& why) { return NonEmpty(v, o.trace, why); }},
        {"--fail",
         [](std::string_view v, Options& o, std::string& why) { return NonEmpty(v, o.faults, why); }},
        {"--cpu",
         [](std::string_view v, Options& o, std::string& why) {
             if (v != "286" && v != "386" && v != "486") {
                 why = "expected 286, 386 or 486, got '" + std::string(v) + "'";
                 return false;
             }
             // Only the three accepted texts get this far, so the last branch can only mean 486.
             o.cpu = v == "286" ? 286 : v == "386" ? 386 : 486;
             return true;
         }},
        {"--winver",
         [](std::string_view v, Options& o, std::string& why) {
             if (!ParseWinver(v, o.winverMajor, o.winverMinor)) {
                 why = "expected a version X.YY such as 3.10, got '" + std::string(v) + "'";
                 return false;
             }
             return true;
         }},
        {"--free-memory",
         [](std::string_view v, Options& o, std::string& why) {
             uint32_t n;
             if (!ParseU32(v, n)) {
                 why = "expected bytes from 0 to 4294967295, got '" + std::string(v) + "'";
                 return false;
             }
             o.freeMemory = n;
             return true;
         }},
        {"--free-gdi",
         [](std::string_view v, Options& o, std::string& why) {
             uint32_t n;
             if (!ParseU32(v, n) || n > 100) {
                 why = "expected a percentage from 0 to 100, got '" + std::string(v) + "'";
                 return false;
             }
             o.freeGdi = n;
             return true;
         }},
        {"--window-id",
         [](std::string_view v, Options& o, std::string& why) {
             uint64_t id;
             if (!ParseWindowIdText(v, id)) {
                 why = "expected an X window id (0x1a00004 or decimal), got '" + std::string(v) + "'";
                 return false;
             }
             // The id alone is enough to select the mode; xscreensaverRoot is left as it was,
             // since only --root sets it.
             o.windowId = id;
             o.xscreensaverMode = true;
             return true;
         }},
        {"--scale",
         [](std::string_view v, Options& o, std::string& why) {
             uint32_t n;
             // The upper limit of 8 is also the cap in DefaultScale.
             if (!ParseU32(v, n) || n < 1 || n > 8) {
                 why = "expected a whole number from 1 to 8, got '" + std::string(v) + "'";
                 return false;
             }
             o.scale = static_cast<int>(n);
             return true;
         }},
    };
    // A second static runs this loop once, after table has been constructed, so the saver's
    // settings join the fixed options. emplace does not replace an entry: a setting whose option
    // is already in the table would be ignored.
    static const bool settingsAdded = [] {
        for (const SaverSetting& s : SaverSettings()) {
            // The setting is captured by copy because the setter is called long after the loop's
            // reference s is gone.
            table.emplace(s.option, [s](std::string_view v, Options& o, std::string& why) {
                uint32_t n;
                // low and high are compared as unsigned numbers, so they must not be negative: a
                // low of -1 would turn into 4294967295 and refuse nearly every value.
                if (!ParseU32(v, n) || n < uint32_t(s.low) || n > uint32_t(s.high)) {
                    why = "expected a number from " + std::to_string(s.low) + " to " +
                          std::to_string(s.high) + ", got '" + std::string(v) + "'";
                    return false;
                }
                // The number is written out again instead of keeping the typed text, so "007" is
                // stored as "7".
                Override(o, s.key, std::to_string(n));
                return true;
            });
        }
        return true;
    }();
    (void)settingsAdded;
    return table;
}

// Starts from a fresh result, so an action found earlier is dropped: "--help --bogus" ends as an
// error, not as help.
ParsedCommandLine Fail(std::string message) {
    ParsedCommandLine r;
    r.action = ParsedCommandLine::Action::Error;
    r.error = std::move(message);
    return r;
}

// XScreenSaver's own spellings, with one dash, are host options too.
std::string_view CanonicalName(std::string_view arg) {
    // Only the exact spellings match. "-window-id=5" is returned unchanged, and with its single
    // dash ParseCommandLine takes it as the start of the Win16 command line. Error messages show
    // the form with two dashes, because they use the name returned here.
    if (arg == "-root") return "--root";
    if (arg == "-window-id") return "--window-id";
    if (arg == "-fps") return "--fps";  // what XScreenSaver adds for "Show frame rate"
    return arg;
}

// The options that go together, once all are read.
std::string CheckCombination(const Options& o) {
    // An empty result means the options fit together. commandLine must already be set, so this
    // runs after the remaining arguments have been joined.
    if (o.xscreensaverMode) {
        if (o.window) return "--window is not for the XScreenSaver mode (--root, --window-id, --setting-*)";
        if (!o.commandLine.empty())
            return "the XScreenSaver mode (--root, --window-id, --setting-*) runs the saver and takes "
                   "no command line, got '" + o.commandLine + "'";
    }
    return {};
}

}  // namespace

// Both loops share i: the first stops where the host options end, the second joins everything from
// there. Options are stored as they are read, so a repeated one takes its last value, and after an
// error those before the bad argument have already been changed.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, Options& options,
                                   const char* faultsEnv) {
    ParsedCommandLine result;
    // These remember what was typed, which the stored values cannot show because untilMs and
    // faults can hold a value without the option.
    bool failGiven = false, untilGiven = false;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // This test has to come before the length test below, which would also stop at "--" but
        // leave it in the Win16 command line.
        if (arg == "--") {
            ++i;
            break;
        }
        arg = CanonicalName(arg);
        if (arg.size() < 3 || arg.substr(0, 2) != "--") break;  // the Win16 command line
        std::string_view name = arg, value;
        bool inlineValue = false;
        // Only the first '=' splits, so "--trace=a=b" has the value "a=b".
        if (size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        if (name == "--headless" || name == "--window" || name == "--help" ||
            name == "--version" || name == "--module-info" || name == "--root" ||
            name == kScrollingOff || name == kScrollingOn || name == "--fps") {
            // The '=' alone counts as a value, so "--fps=" is refused as well as "--fps=1".
            if (inlineValue) return Fail("option " + std::string(name) + " takes no value");
            if (name == "--root") options.xscreensaverMode = options.xscreensaverRoot = true;
            if (name == kScrollingOff) Override(options, kScrollingKey, "0");
            if (name == kScrollingOn) Override(options, kScrollingKey, "1");
            if (name == "--headless") options.headless = true;
            if (name == "--window") options.window = true;
            if (name == "--fps") options.fps = true;
            // --help wins over --version, which wins over --module-info.
            using A = ParsedCommandLine::Action;
            if (name == "--help") result.action = A::Help;
            // Each test replaces only a weaker action, so the order typed does not matter:
            // "--version --help" and "--help --version" both give Help.
            if (name == "--version" && result.action != A::Help) result.action = A::Version;
            if (name == "--module-info" && result.action == A::Run) result.action = A::ModuleInfo;
            continue;
        }
        auto it = ValueOptions().find(name);
        if (it == ValueOptions().end())
            return Fail("unknown option " + std::string(name) + " (try --help)");
        // The next argument is taken as the value whatever it looks like, so "--trace --fps"
        // traces to a file named "--fps". An inline value that is empty, as in "--script=", does
        // not use up the next argument; the setter refuses it.
        if (!inlineValue) {
            if (i + 1 >= args.size()) return Fail("option " + std::string(name) + " needs a value");
            value = args[++i];
        }
        std::string why;
        if (!it->second(value, options, why)) return Fail("option " + std::string(name) + ": " + why);
        if (name == "--fail") failGiven = true;
        if (name == "--until") untilGiven = true;
    }
    // --frames N alone means N frames: the ten minutes of --until's default
    // would cut a long run short.
    if (options.frames && !untilGiven) options.untilMs = UINT32_MAX;
    std::string line;
    for (; i < args.size(); ++i) {
        // The blank is added only once there is text, so empty arguments at the front leave no
        // trace. The borders between arguments are lost: "/s" and "a b" become "/s a b".
        if (!line.empty()) line += ' ';
        line += args[i];
    }
    options.commandLine = std::move(line);
    // --fail wins over the variable, and an empty variable counts as none. The list is only stored
    // here, not checked; the flag tells the caller where a bad one came from.
    if (!failGiven && faultsEnv && *faultsEnv) {
        options.faults = faultsEnv;
        result.faultsFromEnvironment = true;
    }
    // Checked only for a run, so "--help --root --window" still gives the help.
    if (result.action == ParsedCommandLine::Action::Run) {
        if (std::string why = CheckCombination(options); !why.empty()) return Fail(why);
    }
    return result;
}

bool ParseWindowId(std::string_view text, uint64_t& id) { return ParseWindowIdText(text, id); }

// Each early return is a success that leaves the options alone and does not look at the id, so a
// malformed variable is an error only when it would be used.
bool ApplyXScreenSaverWindow(Options& options, const char* xssWindow, std::string& error) {
    if (!xssWindow || !*xssWindow || options.headless || options.windowId) return true;
    // Without a Win16 command line the variable alone selects the mode; with
    // one (a user's own `vantrel /s` in the same session) it is left alone.
    if (!options.xscreensaverMode && !options.commandLine.empty()) return true;
    // CheckCombination has already run when the mode is switched on below. This test and the one
    // before it keep its rule: the variable does not turn the mode on beside --window or a command
    // line.
    if (!options.xscreensaverMode && options.window) return true;
    uint64_t id;
    if (!ParseWindowIdText(xssWindow, id)) {
        error = "XSCREENSAVER_WINDOW: expected an X window id (0x1a00004 or decimal), got '" +
                std::string(xssWindow) + "'";
        return false;
    }
    options.windowId = id;
    options.xscreensaverMode = true;
    return true;
}

// The division rounds up: 1600 gives 2399 / 800 = 2 and 1601 gives 2400 / 800 = 3. The early
// return matters for widths from 801 to 1024, which the formula would enlarge twice. The cap takes
// effect above 6400.
int DefaultScale(int width) {
    // The displays of the program's own day keep their pixels as they were.
    if (width <= kNativeWidth) return 1;
    // The bear's path rises and falls again within about 850 pixels; wider,
    // its right end drops out of the bottom of the screen.
    return std::min(8, (width + kSceneWidth - 1) / kSceneWidth);
}

namespace {

// The ranges and defaults are typed by hand, so a change to a setter or to DefaultScale has to be
// repeated here. Only the exit statuses are generated, and UsageText appends them.
const char* kUsage =
           "usage: vantrel [host options] [--] [COMMAND LINE]\n"
           "\n"
           "The command line goes to the screen saver: /s runs it, /l runs it with the\n"
           "low-resource notice, anything else (or nothing) opens the setup dialog.\n"
           "\n"
           "Host options:\n"
           "  --headless            no display: a virtual screen and a virtual clock\n"
           "  --size WxH            screen size (headless, windowed or setup; default 640x480)\n"
           "  --depth 8|32          8-bit palette device or true colour (default 32)\n"
           "  --window              saver in a window of --size instead of full screen\n"
           "  --windir DIR          the Windows directory (default $VANTREL_WINDIR or\n"
           "                        $XDG_CONFIG_HOME/vantrel)\n"
           "  --seed N              fixed seed for the random generator\n"
           "  --frames N            stop after N frame ticks\n"
           "  --until MS            headless: stop when the virtual clock reaches MS\n"
           "                        (default 600000, none with --frames)\n"
           "  --script FILE         headless: drive the run from a script\n"
           "  --screenshot FILE.png the screen at the end of the run\n"
           "  --record FILE.gif     an animated GIF of the run\n"
           "  --trace FILE          JSON lines of the run's events\n"
           "  --fail CALL[#N],...   the Nth program call of CALL fails (default\n"
           "                        $VANTREL_FAULTS)\n"
           "  --cpu 286|386|486     the processor reported (default 486)\n"
           "  --winver X.YY         the Windows version reported (default 3.10)\n"
           "  --free-memory BYTES   free global memory reported\n"
           "  --free-gdi PERCENT    free GDI resources reported\n"
           "  --scale N             show the screen enlarged N times (1 to 8; default 1\n"
           "                        up to 1024 pixels wide, else the smallest N that\n"
           "                        brings the width to 800 or less)\n"
           "  --fps, -fps           draw the frame rate and the process's load in a corner\n"
           "\n"
           "XScreenSaver mode (no command line; input is left to XScreenSaver):\n"
           "  --root, -root         draw into $XSCREENSAVER_WINDOW, else the root window\n"
           "  --window-id ID, -window-id ID\n"
           "                        draw into the X window ID (0x... or decimal)\n"
           "  --setting-bears N     bears, 1 to 25, instead of Control.Ini's\n"
           "  --setting-bear-step N bear speed, 1 to 99\n"
           "  --setting-bear-rate N bear animation, 0 to 10\n"
           "  --setting-snows N     snowflakes, 1 to 25\n"
           "  --setting-snow-step N snowflake speed, 1 to 99\n"
           "  --setting-snow-rate N snowflake animation, 0 to 10\n"
           "  --no-setting-scrolling, --setting-scrolling\n"
           "                        the mountains stand still, or scroll\n"
           "\n"
           "  --module-info         print the module's name, description and exports\n"
           "  --version             print the version\n"
           "  --help                this text\n";

// "Exit status:" and one line for each, from the one list of them.
std::string ExitStatusText() {
    std::string text = "\nExit status:\n";
    for (const ExitStatusMeaning& e : kExitStatuses) {
        std::string number = std::to_string(static_cast<int>(e.status));
        // Pads the number to five characters so that the meanings line up: "2" gets four blanks,
        // "255" gets two. A status must not be longer than five characters, since the subtraction
        // is unsigned.
        text += "  " + number + std::string(5 - number.size(), ' ') + e.meaning + "\n";
    }
    return text;
}

}  // namespace

const char* UsageText() {
    // Static so that the returned pointer stays valid after the call; the text is put together
    // once.
    static const std::string text = kUsage + ExitStatusText();
    return text.c_str();
}

#ifndef VT_VERSION
#error "VT_VERSION (the project's version) must be defined"
#endif

// The literals are joined at compile time, so VT_VERSION must itself be a quoted string.
const char* VersionText() { return "vantrel " VT_VERSION "\n"; }

}  // namespace vt::host
