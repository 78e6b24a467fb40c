// The host's command line: bad options and bad scripts are refused with one
// line naming them and their own exit statuses, before the program starts.
#include <gtest/gtest.h>

#include "tests/scenario/run.h"

namespace vt::scenario {
namespace {

// Runs the program through its host with unusable or purely informative command lines and checks
// the exit status together with what reached stderr or stdout. A Sandbox is built for each run,
// RunOptions describes the surroundings, and RunResult brings back status, output and trace
// events. Status 2 covers options, fault lists and displays, status 3 covers scripts, and 0 goes
// with --help and --module-info. The newline counter below backs the checks that a refusal is a
// single line.
size_t Lines(const std::string& s) {
    size_t n = 0;
    // The comparison adds 0 or 1, so newlines are counted, not pieces of text: "a\nb" gives 1, and
    // a message lacking its final newline gives 0.
    for (char c : s) n += c == '\n';
    return n;
}

struct BadOption {
    std::vector<std::string> args;
    // The whole expected stderr text, final newline included, because it is compared for equality.
    const char* message;
};

TEST(HostCommandLine, BadOptionsExitWithStatus2AndOneLine) {
    // The --frames row puts the option last, so nothing follows that could serve as its value. The
    // --trace row is well formed and fails only because the file cannot be created, yet it still
    // counts as a bad option.
    const BadOption cases[] = {
        {{"--bogus", "/s"}, "vantrel: unknown option --bogus (try --help)\n"},
        {{"--size", "wide", "/s"}, "vantrel: option --size: expected WxH with sides 1 to 8192, got 'wide'\n"},
        {{"--depth", "24"}, "vantrel: option --depth: expected 8 or 32, got '24'\n"},
        {{"--frames"}, "vantrel: option --frames needs a value\n"},
        {{"--fail", "SetTimer#0", "/s"}, "vantrel: option --fail: bad call number in 'SetTimer#0'\n"},
        {{"--trace", "/nonexistent/dir/t.jsonl", "/s"}, "vantrel: --trace: cannot write '/nonexistent/dir/t.jsonl'\n"},
    };
    for (const BadOption& c : cases) {
        SCOPED_TRACE(c.message);
        Sandbox box;
        RunResult r = box.Run(c.args, RunOptions().Trace(false));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(Lines(r.err), 1u);
    }
}

TEST(HostCommandLine, BadFaultListFromTheEnvironmentIsNamedSo) {
    Sandbox box;
    // "#3" has a call number but no name before the '#'. The message must start with the variable,
    // not with --fail, so the user knows where the bad list came from.
    RunResult r = box.Run({"/s"}, RunOptions().Env("VANTREL_FAULTS", "#3"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vantrel: VANTREL_FAULTS: empty call name in fault list\n");
}

TEST(HostCommandLine, BadScriptExitsWithStatus3NamingTheLineBeforeTheProgramRuns) {
    Sandbox box;
    RunResult r = box.Run({"/s"}, RunOptions().Script("wait 10\n# fine\nkey Hyper+Q\n"));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("line 3: unknown key 'Hyper+Q'"), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1u);
    EXPECT_TRUE(r.trace.empty()) << "nothing ran";
}

TEST(HostCommandLine, MissingScriptFileIsReported) {
    Sandbox box;
    RunResult r = box.Run({"--script", "absent.txt", "/s"});
    // The option itself is well formed, so this falls under the script status 3 and not the option
    // status 2.
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("cannot read 'absent.txt'"), std::string::npos) << r.err;
}

TEST(HostCommandLine, HelpListsTheOptions) {
    Sandbox box;
    // Help is an answer and not a refusal, so it is looked for on stdout and ends with 0.
    RunResult r = box.Run({"--help"}, RunOptions().Trace(false));
    EXPECT_EQ(r.status, 0);
    for (const char* opt : {"--headless", "--size", "--depth", "--window", "--windir", "--seed",
                            "--frames", "--until", "--script", "--screenshot", "--record",
                            "--trace", "--fail", "--cpu", "--winver", "--free-memory", "--free-gdi",
                            "--module-info"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

TEST(HostCommandLine, ModuleInfoShowsTheDescription) {
    Sandbox box;
    RunResult r = box.Run({"--module-info"}, RunOptions().Trace(false));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("SCRNSAVE : Vantrel"), std::string::npos) << r.out;
}

TEST(HostCommandLine, NoDisplayGivesOneLineSuggestingHeadless) {
    Sandbox box;
    RunResult r = box.Run({"/s"}, RunOptions()
                                      .Headless(false)
                                      .Env("DISPLAY", "")
                                      .Env("WAYLAND_DISPLAY", "")
                                      .Env("XDG_SESSION_TYPE", "")
                                      .Env("VANTREL_HOST", ""));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
}

TEST(HostCommandLine, ScriptsNeedTheHeadlessHost) {
    Sandbox box;
    RunResult r = box.Run({"/s"}, RunOptions().Headless(false).Env("VANTREL_HOST", "x11").Script("wait 1\n"));
    // The script is valid, so this is a clash of options: 2, not 3. No DISPLAY is set up here, so
    // the script message has to come before any complaint about the display.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vantrel: --script needs --headless\n");
}

// No display in every mode and by every route to it: status 2 with the
// message, never a run on some stand-in that holds the instance lock unseen.
TEST(HostCommandLine, NoDisplayIsStatusTwoInEveryMode) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        // Only a fragment of the expected stderr text, unlike BadOption, since it is searched for
        // and not compared whole.
        const char* message;
    };
    // No compositor's socket either where a session would keep it.
    const std::map<std::string, std::string> none = {
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", ""}, {"XDG_RUNTIME_DIR", "/nonexistent"}};
    // Map insert leaves keys that are already there alone, so a row's own value wins over the one
    // in none: with DISPLAY=":9997" that value stays and the other three are filled in.
    auto with = [&](std::map<std::string, std::string> more) {
        more.insert(none.begin(), none.end());
        return more;
    };
    const Case cases[] = {
        {"nothing set", none, "cannot open a display (neither WAYLAND_DISPLAY nor DISPLAY is set)"},
        {"DISPLAY nowhere", with({{"DISPLAY", ":9997"}}), "cannot open a display (the X display :9997"},
        {"WAYLAND_DISPLAY nowhere", with({{"WAYLAND_DISPLAY", "vantrel-nowhere"}}),
         "cannot open a display (the Wayland display vantrel-nowhere"},
        {"a Wayland session without its socket", with({{"XDG_SESSION_TYPE", "wayland"}}),
         "cannot open a display (the Wayland display wayland-0"},
        {"Wayland named, no compositor", with({{"VANTREL_HOST", "wayland"}}), "cannot open a display"},
        {"X11 named, no display", with({{"VANTREL_HOST", "x11"}}), "cannot open a display (DISPLAY is not set)"},
        {"unknown host", {{"VANTREL_HOST", "gtk"}}, "VANTREL_HOST: no display host 'gtk'"},
        {"the old SDL host", {{"VANTREL_HOST", "sdl"}}, "VANTREL_HOST: no display host 'sdl' (wayland or x11)"},
    };
    for (const Case& c : cases)
        for (const char* line : {"/s", ""}) {
            SCOPED_TRACE(std::string(c.name) + " with '" + line + "'");
            Sandbox box;
            // The time limit matters because a run that did find a display would have no --frames
            // or --until to stop it.
            RunOptions how = RunOptions().Headless(false).Timeout(20);
            for (const auto& [k, v] : c.env) how.Env(k, v);
            std::vector<std::string> args;
            // An empty string stands for no argument at all, which is the setup dialog mode;
            // pushing it would pass an empty argument instead.
            if (*line) args.push_back(line);
            RunResult r = box.Run(args, how);
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("\n"), std::string::npos);
            // Refusal must come before the program creates its window, so the trace may not hold
            // one.
            EXPECT_EQ(r.Count("window"), 0u);
        }
}

}  // namespace
}  // namespace vt::scenario
