// The host's command line: bad options and bad scripts are refused with one
// line naming them and their own exit statuses, before the program starts.
#include <gtest/gtest.h>

#include "tests/scenario/run.h"

namespace vt::scenario {
namespace {

size_t Lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

struct BadOption {
    std::vector<std::string> args;
    const char* message;
};

TEST(HostCommandLine, BadOptionsExitWithStatus2AndOneLine) {
    const BadOption cases[] = {
        {{"--bogus", "/s"}, "vantrel: unknown option --bogus (try --help)\n"},
        {{"--size", "wide", "/s"}, "vantrel: option --size: expected WxH with sides 1 to 8192, got 'wide'\n"},
        {{"--depth", "24"}, "vantrel: option --depth: expected 8 or 32, got '24'\n"},
        {{"--frames"}, "vantrel: option --frames needs a value\n"},
        {{"--fail", "SetTimer#0", "/s"}, "vantrel: option --fail: bad call number in 'SetTimer#0'\n"},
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
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("cannot read 'absent.txt'"), std::string::npos) << r.err;
}

TEST(HostCommandLine, HelpListsTheOptions) {
    Sandbox box;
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
    RunResult r = box.Run({"/s"}, RunOptions().Headless(false).Env("SDL_VIDEODRIVER", "no-such-driver"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
}

}  // namespace
}  // namespace vt::scenario
