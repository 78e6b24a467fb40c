// The commands and scripts the README and the manual page give run as
// written: each is taken from the document's own text, run through the
// shell with the built vantrel first on PATH, in a folder of its own, and
// its result checked.  A document changed so that its example fails (the
// password script that ended with status 3, a link to a file that is not
// there) fails here.
#include <gtest/gtest.h>

#include <regex>

#include "tests/scenario/run.h"
#include "tests/scenario/shell_util.h"

namespace vt::scenario {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = VT_SOURCE_DIR;
using program::IniValue;

std::string Document(const char* name) { return detail::Slurp(kSource / name); }

// The fenced block that follows the first occurrence of `after`.
std::string FencedBlockAfter(const std::string& doc, const std::string& after) {
    size_t at = doc.find(after);
    if (at == std::string::npos) return {};
    size_t open = doc.find("```\n", at);
    if (open == std::string::npos) return {};
    open += 4;
    size_t close = doc.find("```", open);
    return close == std::string::npos ? std::string() : doc.substr(open, close - open);
}

// Troff text as the reader sees it: ".B " dropped, "\-" a dash, "\(rg" ®.
std::string Untroff(std::string line) {
    if (line.rfind(".B ", 0) == 0) line = line.substr(3);
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(\\\(rg)"), "\xC2\xAE");
    return line;
}

// Runs `script` with sh -e in the sandbox, the build's vantrel first on PATH.
int RunShell(const Sandbox& box, const std::string& script, std::string* out = nullptr) {
    box.WriteFile("doc.sh", script);
    std::string path = fs::path(VT_VANTREL).parent_path().string() + ":" + std::getenv("PATH");
    std::string log;
    int status = RunCommand({"sh", "-ec", "cd \"$0\" && sh -e ./doc.sh", box.Dir().string()},
                            {{"PATH", path}}, &log, 300);
    if (out) *out = log;
    return status;
}

// Regression: the recording example called `vantrel` where `make build`
// leaves `build/vantrel`, wrote over the tracked docs/scene.gif, and left
// the recording readable by its owner alone.  It runs as written from a
// folder whose `build` is this build.
TEST(Readme, TheRecordingCommandsRunAsWritten) {
    std::string block = FencedBlockAfter(Document("README.md"), "recorded without a display");
    ASSERT_NE(block.find("build/vantrel "), std::string::npos) << block;
    ASSERT_EQ(block.find("docs/"), std::string::npos) << "the example must not write into the tree";
    Sandbox box;
    fs::create_directory_symlink(fs::path(VT_VANTREL).parent_path(), box.Path("build"));
    std::string log;
    ASSERT_EQ(RunShell(box, "umask 022\n" + block, &log), 0) << block << log;
    ASSERT_GT(fs::file_size(box.Path("scene.gif")), 1000u);
    EXPECT_EQ(fs::status(box.Path("scene.gif")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// Regression: the manual page's password script ended with status 3, since
// Set Password stays greyed until Password Protected is on.
TEST(Readme, ThePasswordExampleSetsThePassword) {
    std::string page = Document("docs/vantrel.6");
    size_t example = page.find("Set a password from a script");
    ASSERT_NE(example, std::string::npos);
    size_t nf = page.find("\n.nf\n", example), fi = page.find("\n.fi\n", example);
    ASSERT_TRUE(nf != std::string::npos && fi != std::string::npos && nf < fi);
    std::string manScript;
    std::istringstream lines(page.substr(nf + 5, fi - nf - 5));
    for (std::string line; std::getline(lines, line);) manScript += Untroff(line) + "\n";
    ASSERT_NE(manScript.find("Change Password"), std::string::npos) << manScript;

    std::error_code ec;
    fs::remove("/tmp/vt-pw/Control.Ini", ec);
    Sandbox box;
    std::string log;
    EXPECT_EQ(RunShell(box, manScript, &log), 0) << manScript << log;
    std::string ini = detail::Slurp("/tmp/vt-pw/Control.Ini");
    EXPECT_EQ(IniValue(ini, "Screen Saver.Vantrel", "PWProtected"), "1") << ini;
    EXPECT_FALSE(IniValue(ini, "ScreenSaver", "Password").empty()) << ini;
}

// Every headless command line of the manual page's examples, and every one
// in the README's blocks that needs no file of its own, ends with status 0.
TEST(Readme, EveryHeadlessExampleRuns) {
    std::vector<std::string> commands;
    std::istringstream page(Document("docs/vantrel.6"));
    for (std::string line; std::getline(page, line);)
        if (line.rfind(".B vantrel \\-\\-headless", 0) == 0 && line.find("--script") == std::string::npos &&
            line.find("\\-\\-script") == std::string::npos)
            commands.push_back(Untroff(line));
    std::istringstream readme(Document("README.md"));
    bool fenced = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced && line.rfind("vantrel --headless", 0) == 0 && line.find('[') == std::string::npos &&
            line.find("--script") == std::string::npos && line.find("--windir /tmp/vt ") == std::string::npos)
            commands.push_back(line);
    }
    EXPECT_GE(commands.size(), 2u);
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        Sandbox box;
        std::string log;
        EXPECT_EQ(RunShell(box, command + "\n", &log), 0) << log;
    }
}

TEST(Readme, VersionAndHelpRun) {
    Sandbox box;
    std::string out;
    ASSERT_EQ(RunShell(box, "vantrel --version\n", &out), 0);
    EXPECT_TRUE(std::regex_match(out, std::regex("vantrel [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out;
    // The same number as the Debian package's.
    std::string changelog = Document("debian/changelog");
    EXPECT_EQ(changelog.rfind("vantrel (" + out.substr(8, out.size() - 9) + ")", 0), 0u) << changelog;
}

// The icon cache line: as written it refused a folder without an index
// theme file; run on a copy of the installed icon folder.
TEST(Readme, TheIconCacheLineRuns) {
    std::smatch m;
    std::string readme = Document("README.md");
    ASSERT_TRUE(std::regex_search(readme, m, std::regex("`(gtk-update-icon-cache [^`]+)`")));
    std::string line = m[1];
    if (RunCommand({"sh", "-c", "command -v gtk-update-icon-cache"}) != 0)
        GTEST_SKIP() << "gtk-update-icon-cache is not installed";
    Sandbox box;
    fs::create_directories(box.Path("hicolor/32x32/apps"));
    fs::copy_file(kSource / "resources/icons/vantrel_32.png", box.Path("hicolor/32x32/apps/vantrel.png"));
    line = std::regex_replace(line, std::regex("/usr/local/share/icons/hicolor"), box.Path("hicolor").string());
    std::string log;
    EXPECT_EQ(RunShell(box, line + "\n", &log), 0) << line << log;
    EXPECT_TRUE(box.Exists("hicolor/icon-theme.cache"));
}

// "To run one test": both lines, from the source folder, with this build's
// folder standing for `build`.
TEST(Readme, TheOneTestCommandsRun) {
    std::string block = FencedBlockAfter(Document("README.md"), "To run one test:");
    ASSERT_NE(block.find("ctest -R"), std::string::npos) << block;
    std::string script;
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find(" #"));  // the comments after the commands
        line = std::regex_replace(line, std::regex(R"(\bbuild\b)"), VT_BINARY_DIR);
        script += "(cd '" + kSource.string() + "' && " + line + ")\n";
    }
    Sandbox box;
    std::string log;
    EXPECT_EQ(RunShell(box, script, &log), 0) << script << log;
    EXPECT_NE(log.find("ProfileRead"), std::string::npos) << log;
    EXPECT_NE(log.find("PASSED"), std::string::npos) << log;
}

// Regression: the README linked to a hosts.md that did not exist.  Every
// relative link of the README and of the documents it leads to resolves
// from the linking file's own folder.
TEST(Readme, EveryRelativeLinkLeadsToAFile) {
    const char* documents[] = {"README.md", "docs/hosts.md", "docs/settings.md", "docs/xscreensaver.md",
                               "docs/testing.md", "docs/help-files.md", "docs/wayland.md", "docs/web.md", "docs/damage.md", "docs/session-lock-tests.md", "bench/README.md"};
    std::regex link(R"(\]\(([^)#:]+)\))");
    size_t links = 0;
    for (const char* name : documents) {
        std::string doc = Document(name);
        EXPECT_FALSE(doc.empty()) << name;
        fs::path folder = (kSource / name).parent_path();
        for (std::sregex_iterator it(doc.begin(), doc.end(), link), end; it != end; ++it, ++links)
            EXPECT_TRUE(fs::exists(folder / (*it)[1].str())) << name << ": " << (*it)[1];
    }
    EXPECT_GE(links, 8u);
}

}  // namespace
}  // namespace vt::scenario
