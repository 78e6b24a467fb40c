#include "platform/host/cmdline.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vt::host {
namespace {

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream ss(line);
    for (std::string w; ss >> w;) out.push_back(w);
    return out;
}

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
             EXPECT_EQ(o.seed, 4294967295u);
             EXPECT_EQ(o.frames, 7u);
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
             EXPECT_FALSE(o.frames.has_value());
             EXPECT_EQ(o.commandLine, "/s --frames 3");
         }},
        {"--headless -- --frames 3", [](const Options& o) {
             EXPECT_FALSE(o.frames.has_value());
             EXPECT_EQ(o.commandLine, "--frames 3");
         }},
        {"-s", [](const Options& o) { EXPECT_EQ(o.commandLine, "-s"); }},
        {"--fail LoadIcon#2,SetTimer", [](const Options& o) {
             EXPECT_EQ(o.faults, "LoadIcon#2,SetTimer");
         }},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.line);
        Options o;
        ParsedCommandLine r = ParseCommandLine(Split(c.line), o, nullptr);
        ASSERT_EQ(r.action, ParsedCommandLine::Action::Run) << r.error;
        c.check(o);
    }
}

TEST(CommandLine, BlanksInsideArgumentsAreKeptAndArgumentsJoinedByOne) {
    Options o;
    ParseCommandLine({"--headless", "/s", "a  b", "c"}, o, nullptr);
    EXPECT_EQ(o.commandLine, "/s a  b c");
}

TEST(CommandLine, FaultsComeFromTheEnvironmentOnlyWithoutFail) {
    Options a, b;
    ParseCommandLine({"/s"}, a, "RegisterClass");
    EXPECT_EQ(a.faults, "RegisterClass");
    ParseCommandLine({"--fail", "SetTimer", "/s"}, b, "RegisterClass");
    EXPECT_EQ(b.faults, "SetTimer");
}

TEST(CommandLine, HelpAndModuleInfo) {
    Options o;
    EXPECT_EQ(ParseCommandLine({"--help"}, o, nullptr).action, ParsedCommandLine::Action::Help);
    EXPECT_EQ(ParseCommandLine({"--module-info"}, o, nullptr).action,
              ParsedCommandLine::Action::ModuleInfo);
    EXPECT_NE(std::string(UsageText()).find("--free-gdi"), std::string::npos);
}

struct BadCase {
    const char* line;
    const char* message;
};

TEST(CommandLine, BadLinesGiveOneLineNamingTheOption) {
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
