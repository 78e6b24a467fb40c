// `make install-files` and `make uninstall` into a staging directory
// (DESTDIR), with the build directory of these tests as BUILD so nothing is
// rebuilt: every file lands where the desktop looks for it with its mode,
// the man page, desktop entry and XScreenSaver form are well formed and
// complete, the icons match the program's icon, and uninstall leaves no file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <set>

#include "platform/base/exit_status.h"
#include "platform/base/saver_settings.h"
#include "tests/scenario/run.h"
#include "tests/scenario/xscreen.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using vt::scenario::Sandbox;

struct Command {
    int status = -1;
    std::string out;  // stdout and stderr together
};

// Runs a program found on PATH in `dir`, with make's own settings of any
// make that runs these tests removed so they cannot leak into the child.
Command RunProgram(const std::vector<std::string>& args, const fs::path& dir, const fs::path& log,
                   unsigned timeoutSeconds = 120) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(fd, 1);
        dup2(fd, 2);
        for (const char* v : {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEFILES", "DESTDIR", "PREFIX"})
            unsetenv(v);
        std::vector<char*> cargs;
        for (const std::string& a : args) cargs.push_back(const_cast<char*>(a.c_str()));
        cargs.push_back(nullptr);
        alarm(timeoutSeconds);  // a guard against a hang, not a timing check
        execvp(cargs[0], cargs.data());
        _exit(127);
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    Command c;
    c.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    std::ifstream f(log, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    c.out = ss.str();
    return c;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && access((fs::path(d) / program).c_str(), X_OK) == 0) return true;
    return false;
}

std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Every file or link under `root`, as paths relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory() || e.is_symlink()) found.insert(e.path().lexically_relative(root).string());
    return found;
}

const fs::path kSource = VT_SOURCE_DIR;
constexpr const char* kPrefix = "/usr";

// What install puts under the prefix, the mode each regular file gets and
// the file of the source tree (or the build) it is a copy of.
struct InstalledFile {
    const char* path;
    unsigned mode;
    fs::path from;
};
const std::vector<InstalledFile>& InstalledFiles() {
    static const std::vector<InstalledFile> files{
        {"bin/vantrel", 0755, VT_VANTREL},
        {"share/man/man6/vantrel.6", 0644, kSource / "docs/vantrel.6"},
        {"share/applications/vantrel.desktop", 0644, kSource / "docs/vantrel.desktop"},
        {"share/applications/screensavers/vantrel.desktop", 0644, kSource / "docs/vantrel-screensaver.desktop"},
        {"share/icons/hicolor/32x32/apps/vantrel.png", 0644, kSource / "resources/icons/vantrel_32.png"},
        {"share/icons/hicolor/128x128/apps/vantrel.png", 0644, kSource / "resources/icons/vantrel_128.png"},
        {"share/xscreensaver/config/vantrel.xml", 0644, kSource / "docs/vantrel.xml"},
    };
    return files;
}
constexpr const char* kHackLink = "libexec/xscreensaver/vantrel";

class Installed : public ::testing::Test {
protected:
    Command Make(const std::string& target) const {
        return RunProgram({"make", "-C", kSource.string(), target, "DESTDIR=" + Dest().string(),
                           std::string("PREFIX=") + kPrefix, std::string("BUILD=") + VT_BINARY_DIR},
                          box_.Dir(), box_.Path("make.log"));
    }
    fs::path Dest() const { return box_.Path("dest"); }
    fs::path Under(const std::string& rel) const { return Dest() / (std::string(kPrefix).substr(1) + "/" + rel); }
    void Install() const {
        Command c = Make("install-files");
        ASSERT_EQ(c.status, 0) << c.out;
    }
    Sandbox box_;
};

TEST_F(Installed, EveryFileInPlaceWithItsModeAndContent) {
    ASSERT_NO_FATAL_FAILURE(Install());
    std::set<std::string> expected;
    for (const InstalledFile& f : InstalledFiles()) {
        SCOPED_TRACE(f.path);
        expected.insert(std::string("usr/") + f.path);
        struct stat st {};
        ASSERT_EQ(lstat(Under(f.path).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, f.mode);
        EXPECT_TRUE(ReadText(Under(f.path)) == ReadText(f.from)) << "differs from " << f.from;
    }
    // XScreenSaver runs the program itself through its own directory.
    expected.insert(std::string("usr/") + kHackLink);
    EXPECT_TRUE(fs::is_symlink(Under(kHackLink)));
    EXPECT_EQ(fs::canonical(Under(kHackLink)), fs::canonical(Under("bin/vantrel")));
    // Nothing else, and nothing outside DESTDIR/PREFIX.
    EXPECT_EQ(FilesUnder(Dest()), expected);
}

TEST_F(Installed, InstallFilesNeverBuilds) {
    // A dry run prints the recipe: copies only, no configure or build step.
    Command c = RunProgram({"make", "-n", "-C", kSource.string(), "install-files", "DESTDIR=" + Dest().string(),
                            std::string("PREFIX=") + kPrefix, std::string("BUILD=") + VT_BINARY_DIR},
                           box_.Dir(), box_.Path("dry.log"));
    ASSERT_EQ(c.status, 0) << c.out;
    EXPECT_NE(c.out.find("cmake --install"), std::string::npos) << c.out;
    for (const char* step : {"cmake -S", "cmake --build", "ninja", "deps.sh"})
        EXPECT_EQ(c.out.find(step), std::string::npos) << step << " in\n" << c.out;
    EXPECT_NE(c.out.find(std::string(VT_BINARY_DIR) + "/vantrel"), std::string::npos) << c.out;
}

// `cmake --install --prefix` (no DESTDIR) puts the same files under that
// prefix, and the hack's link there leads to the program installed beside it.
TEST_F(Installed, CmakeInstallToAnotherPrefixKeepsTheLinkInside) {
    const fs::path prefix = box_.Path("elsewhere");
    Command c = RunProgram({"cmake", "--install", VT_BINARY_DIR, "--prefix", prefix.string()}, box_.Dir(),
                           box_.Path("cmake-install.log"));
    ASSERT_EQ(c.status, 0) << c.out;
    std::set<std::string> expected{kHackLink};
    for (const InstalledFile& f : InstalledFiles()) expected.insert(f.path);
    EXPECT_EQ(FilesUnder(prefix), expected);
    ASSERT_TRUE(fs::is_symlink(prefix / kHackLink));
    ASSERT_TRUE(fs::exists(prefix / kHackLink)) << "the link points at nothing: " << fs::read_symlink(prefix / kHackLink);
    EXPECT_EQ(fs::canonical(prefix / kHackLink), fs::canonical(prefix / "bin/vantrel"));
}

TEST_F(Installed, UninstallRemovesEveryFileItInstalled) {
    ASSERT_NO_FATAL_FAILURE(Install());
    // A file of someone else's in a shared directory stays.
    std::ofstream(Under("share/applications/other.desktop")) << "[Desktop Entry]\n";
    Command c = Make("uninstall");
    ASSERT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(FilesUnder(Dest()), std::set<std::string>{"usr/share/applications/other.desktop"});
    // A second uninstall finds nothing to remove and still succeeds.
    EXPECT_EQ(Make("uninstall").status, 0);
}

// The man page source: a title, every section readers look for, and each
// option that `vantrel --help` lists, environment variable and exit status.
TEST(ManPage, HasTitleSectionsAndEveryOption) {
    std::string page = ReadText(kSource / "docs/vantrel.6");
    // Section 6, where every screen saver's page is.
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(^\.TH VANTREL 6 )", std::regex::multiline)));
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT",
                                "EXIT STATUS", "EXAMPLES"})
        EXPECT_NE(page.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << section;

    Sandbox box;
    Command help = RunProgram({VT_VANTREL, "--help"}, box.Dir(), box.Path("help.log"));
    ASSERT_EQ(help.status, 0) << help.out;
    std::regex option(R"(^  (--[a-z-]+))", std::regex::multiline);
    size_t options = 0;
    for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end; ++it, ++options) {
        std::string troff = std::regex_replace((*it)[1].str(), std::regex("-"), "\\-");
        EXPECT_NE(page.find(troff), std::string::npos) << (*it)[1] << " is not in the man page";
    }
    EXPECT_GE(options, 19u) << help.out;

    for (const char* env : {"VANTREL_WINDIR", "VANTREL_FAULTS", "XDG_CONFIG_HOME", "DISPLAY"})
        EXPECT_NE(page.find(std::string(".B ") + env + "\n"), std::string::npos) << env;
    size_t status = page.find("\n.SH EXIT STATUS\n");
    ASSERT_NE(status, std::string::npos);
    std::string statuses = page.substr(status, page.find("\n.SH ", status + 1) - status);
    for (const vt::ExitStatusMeaning& e : vt::kExitStatuses)
        EXPECT_NE(statuses.find("\n.B " + std::to_string(e.status) + "\n"), std::string::npos) << e.status;
    for (const char* name : {"Control.Ini", "vantrel.lock", "~/.config/vantrel"})
        EXPECT_NE(page.find(name), std::string::npos) << name;
    // The page the package installs gives the package's own paths.
    for (const std::string rel : {"share/xscreensaver/config/vantrel.xml", kHackLink})
        EXPECT_NE(page.find("\n.I " + std::string(kPrefix) + "/" + rel + "\n"), std::string::npos) << rel;
}

TEST(ManPage, FormatsWithoutWarnings) {
    if (!OnPath("groff")) GTEST_SKIP() << "groff is not installed";
    Sandbox box;
    Command c = RunProgram({"groff", "-man", "-Tutf8", "-ww", "-z", (kSource / "docs/vantrel.6").string()},
                           box.Dir(), box.Path("groff.log"));
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, "") << "groff warns";
}

// The desktop entry's groups, parsed as the desktop reads them.
using DesktopGroups = std::map<std::string, std::map<std::string, std::string>>;
DesktopGroups ParseDesktopEntry(const std::string& text, std::vector<std::string>& errors) {
    DesktopGroups groups;
    std::string group;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            if (groups.count(group)) errors.push_back("group twice: " + group);
            groups[group];
            continue;
        }
        size_t eq = line.find('=');
        if (group.empty() || eq == std::string::npos) {
            errors.push_back("stray line: " + line);
            continue;
        }
        if (!groups[group].emplace(line.substr(0, eq), line.substr(eq + 1)).second)
            errors.push_back("key twice: " + line);
    }
    return groups;
}

TEST(DesktopEntry, LaunchesSetupAndOffersTheSaver) {
    std::string text = ReadText(kSource / "docs/vantrel.desktop");
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << "the main group comes first";
    std::vector<std::string> errors;
    DesktopGroups g = ParseDesktopEntry(text, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    auto& main = g["Desktop Entry"];
    EXPECT_EQ(main["Type"], "Application");
    EXPECT_EQ(main["Name"], "Vantrel");
    EXPECT_FALSE(main["Comment"].empty());
    EXPECT_EQ(main["Exec"], "vantrel");
    EXPECT_EQ(main["Icon"], "vantrel");
    // "Screensaver" is reserved for entries that start a saver on one desktop
    // (it needs OnlyShowIn), so the setup entry is filed under the settings.
    EXPECT_EQ(main["Categories"], "Settings;DesktopSettings;");
    EXPECT_EQ(main["Actions"], "run-saver;");
    auto& action = g["Desktop Action run-saver"];
    EXPECT_EQ(action["Name"], "Run the saver");
    EXPECT_EQ(action["Exec"], "vantrel /s");
}

// The entry the desktop's screen-saver settings read, as Debian's hacks
// ship theirs in share/applications/screensavers: it starts the saver.
TEST(DesktopEntry, TheScreenSaversEntryRunsTheHack) {
    std::vector<std::string> errors;
    DesktopGroups g = ParseDesktopEntry(ReadText(kSource / "docs/vantrel-screensaver.desktop"), errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    auto& main = g["Desktop Entry"];
    EXPECT_EQ(main["Type"], "Application");
    EXPECT_EQ(main["Name"], "Vantrel");
    EXPECT_EQ(main["Exec"], "vantrel --root");
    EXPECT_EQ(main["TryExec"], "vantrel");
    EXPECT_EQ(main["Categories"], "Screensaver;");
    EXPECT_FALSE(main["OnlyShowIn"].empty()) << "the Screensaver category needs it";
}

TEST(DesktopEntry, PassesTheValidator) {
    if (!OnPath("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
    for (const char* file : {"docs/vantrel.desktop", "docs/vantrel-screensaver.desktop"}) {
        SCOPED_TRACE(file);
        Sandbox box;
        Command c = RunProgram({"desktop-file-validate", (kSource / file).string()}, box.Dir(),
                               box.Path("validate.log"));
        EXPECT_EQ(c.status, 0) << c.out;
        // A hint is no fault: a Screensaver entry has no main category by design.
        std::string faults = std::regex_replace(c.out, std::regex("[^\n]*: hint: [^\n]*\n?"), "");
        EXPECT_EQ(faults, "");
    }
}

// One attribute of an XML element's text, or empty.
std::string Attribute(const std::string& element, const std::string& name) {
    std::smatch m;
    std::regex re("\\s" + name + "=\"([^\"]*)\"");
    return std::regex_search(element, m, re) ? m[1].str() : std::string();
}

TEST(XScreenSaverForm, EveryWidgetMapsToASettingWithTheDialogsRange) {
    std::string xml = ReadText(kSource / "docs/vantrel.xml");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(xml, m, std::regex(R"(<screensaver\s[^>]*>)")));
    EXPECT_EQ(Attribute(m[0], "name"), "vantrel");
    EXPECT_EQ(Attribute(m[0], "_label"), "Vantrel");
    ASSERT_TRUE(std::regex_search(xml, m, std::regex(R"(<command\s[^>]*/>)")));
    EXPECT_EQ(Attribute(m[0], "arg"), "--root");

    // Each number of the form is a row of the XScreenSaver mode's settings
    // (their defaults are checked against the program's table by the
    // settings table's test).
    std::map<std::string, std::string> numbers;  // arg -> element
    std::regex number(R"(<number\s[^>]*/>)");
    std::set<std::string> ids;
    for (std::sregex_iterator it(xml.begin(), xml.end(), number), end; it != end; ++it) {
        numbers[Attribute(it->str(), "arg")] = it->str();
        EXPECT_TRUE(ids.insert(Attribute(it->str(), "id")).second) << "id twice: " << it->str();
    }
    EXPECT_EQ(numbers.size(), vt::host::SaverSettings().size());
    for (const vt::host::SaverSetting& s : vt::host::SaverSettings()) {
        const std::string arg = std::string(s.option) + " %";
        SCOPED_TRACE(arg);
        ASSERT_TRUE(numbers.count(arg));
        EXPECT_EQ(Attribute(numbers[arg], "low"), std::to_string(s.low));
        EXPECT_EQ(Attribute(numbers[arg], "high"), std::to_string(s.high));
    }
    // Scrolling is on by default, so the box passes an argument only when
    // it is cleared.
    ASSERT_TRUE(std::regex_search(xml, m, std::regex(R"(<boolean\s[^>]*/>)")));
    EXPECT_EQ(Attribute(m[0], "arg-unset"), vt::host::kScrollingOff);
    EXPECT_EQ(Attribute(m[0], "arg-set"), "");
}

TEST(XScreenSaverForm, IsWellFormedXml) {
    if (!OnPath("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    Sandbox box;
    Command c = RunProgram({"xmllint", "--noout", (kSource / "docs/vantrel.xml").string()}, box.Dir(),
                           box.Path("xmllint.log"));
    EXPECT_EQ(c.status, 0) << c.out;
}

TEST(DesktopIcons, LargeIconIsTheSmallOneEnlargedWithAClearBackground) {
    auto small = vt::test::ReadPng(kSource / "resources/icons/vantrel_32.png", true);
    auto large = vt::test::ReadPng(kSource / "resources/icons/vantrel_128.png", true);
    ASSERT_TRUE(small && large);
    ASSERT_EQ(small->cx, 32);
    ASSERT_EQ(small->cy, 32);
    ASSERT_EQ(large->cx, 128);
    ASSERT_EQ(large->cy, 128);
    size_t clear = 0, opaque = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(large->At(x, y), small->At(x / 4, y / 4)) << x << "," << y;
    for (uint32_t p : small->pixels) {
        uint32_t alpha = p >> 24;
        EXPECT_TRUE(alpha == 0 || alpha == 255);
        (alpha ? opaque : clear)++;
    }
    EXPECT_GT(clear, 0u) << "the icon's mask leaves its background clear";
    EXPECT_GT(opaque, 0u);
}

// Catches the PNGs falling behind a redrawn resources/vantrel.ico.
TEST(DesktopIcons, MatchTheProgramsIcon) {
    if (!OnPath("python3")) GTEST_SKIP() << "python3 is not installed";
    Sandbox box;
    Command c = RunProgram({"python3", (kSource / "tools/art/icon_png.py").string(), "--check"}, box.Dir(),
                           box.Path("icon.log"));
    EXPECT_EQ(c.status, 0) << c.out;
}

// ---- the Debian package (make deb-test; the build takes minutes) ----

// What the package must hold: the program, the hack link where XScreenSaver
// looks, the settings form, the manual page in section 6, both desktop
// entries, the icons and the copyright.
const char* const kPackageFiles[] = {
    "./usr/bin/vantrel",
    "./usr/share/xscreensaver/config/vantrel.xml",
    "./usr/share/man/man6/vantrel.6.gz",
    "./usr/share/applications/vantrel.desktop",
    "./usr/share/applications/screensavers/vantrel.desktop",
    "./usr/share/icons/hicolor/32x32/apps/vantrel.png",
    "./usr/share/icons/hicolor/128x128/apps/vantrel.png",
    "./usr/share/doc/vantrel/copyright",
};

bool PackageInstalled() {
    std::string out;
    vt::scenario::RunCommand({"dpkg-query", "-W", "-f=${db:Status-Status}", "vantrel"}, {}, &out);
    return out == "installed";
}

TEST(DebianPackage, BuildsInstallsRunsAndRemoves) {
    if (std::getenv("VT_DEB_TEST") == nullptr)
        GTEST_SKIP() << "the package build takes minutes: `make deb-test` runs this test";
    if (!OnPath("dpkg-buildpackage")) GTEST_SKIP() << "dpkg-buildpackage is missing (tools/deps.sh installs it)";
    Sandbox box;
    Command built = RunProgram({(kSource / "debian/make-deb.sh").string(), box.Path("deb").string()}, box.Dir(),
                               box.Path("deb.log"), 3600);
    ASSERT_EQ(built.status, 0) << built.out;
    fs::path deb;
    for (const auto& e : fs::directory_iterator(box.Path("deb")))
        if (e.path().extension() == ".deb" && e.path().filename().string().rfind("vantrel_", 0) == 0) deb = e.path();
    ASSERT_FALSE(deb.empty()) << built.out;
    std::printf("package: %s, %ju bytes\n", deb.filename().c_str(), static_cast<uintmax_t>(fs::file_size(deb)));

    Command contents = RunProgram({"dpkg-deb", "-c", deb.string()}, box.Dir(), box.Path("contents.log"));
    ASSERT_EQ(contents.status, 0) << contents.out;
    for (const char* file : kPackageFiles)
        EXPECT_TRUE(std::regex_search(contents.out, std::regex(" " + std::regex_replace(std::string(file),
                                                                  std::regex(R"([.])"), R"(\.)") + "\n")))
            << file << " is not in the package:\n" << contents.out;
    EXPECT_NE(contents.out.find("./usr/libexec/xscreensaver/vantrel -> ../../bin/vantrel\n"), std::string::npos)
        << contents.out;
    // The tools computed the libraries it needs.
    Command depends = RunProgram({"dpkg-deb", "-f", deb.string(), "Depends"}, box.Dir(), box.Path("depends.log"));
    EXPECT_NE(depends.out.find("libwayland-client0"), std::string::npos) << depends.out;
    EXPECT_NE(depends.out.find("libxcb1"), std::string::npos) << depends.out;
    EXPECT_NE(depends.out.find("libc6"), std::string::npos) << depends.out;
    if (OnPath("lintian")) {
        Command lint = RunProgram({"lintian", "-I", deb.string()}, box.Dir(), box.Path("lintian.log"), 600);
        EXPECT_FALSE(std::regex_search(lint.out, std::regex("^E: ", std::regex::multiline))) << lint.out;
        // The program's own misspelt messages are overridden, with a comment.
        EXPECT_EQ(lint.out.find("spelling-error-in-binary"), std::string::npos) << lint.out;
        std::printf("lintian:\n%s", lint.out.c_str());
    }

    if (geteuid() != 0) GTEST_SKIP() << "dpkg -i needs root; the package was built and checked";
    if (PackageInstalled()) GTEST_SKIP() << "a vantrel package is installed already; it is left alone";
    Command install = RunProgram({"dpkg", "-i", deb.string()}, box.Dir(), box.Path("install.log"), 600);
    ASSERT_EQ(install.status, 0) << install.out;
    struct Remove {
        ~Remove() {
            if (PackageInstalled()) vt::scenario::RunCommand({"dpkg", "-r", "vantrel"}, {}, nullptr, 600);
        }
    } removeAtEnd;
    Command version = RunProgram({"/usr/bin/vantrel", "--version"}, box.Dir(), box.Path("version.log"));
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("vantrel ", 0), 0u) << version.out;

    // The hack as XScreenSaver starts it, drawing on the root window.
    if (OnPath("Xvfb")) {
        vt::test::Xvfb server("640x480x24");
        ASSERT_TRUE(server.Ok()) << server.Why();
        std::fflush(nullptr);
        pid_t hack = fork();
        ASSERT_GE(hack, 0);
        if (hack == 0)
            vt::scenario::detail::ExecChild({"/usr/libexec/xscreensaver/vantrel", "--root"},
                                            {{"DISPLAY", server.Name()}, {"HOME", box.Dir().string()}},
                                            box.Dir().string(), box.Path("hack.out").string(),
                                            box.Path("hack.err").string(), 60);
        std::unique_ptr<vt::scenario::XScreen> screen;
        size_t lit = 0;
        vt::test::WaitFor([&] {
            if (waitpid(hack, nullptr, WNOHANG) != 0) return true;
            if (!screen) screen = vt::scenario::XScreen::Open(server.Name());
            if (screen)
                if (auto img = screen->Capture()) lit = img->pixels.size() - img->CountColor(0);
            return lit > 640 * 480 / 10;
        }, 10);
        EXPECT_GT(lit, 640u * 480 / 10) << "the installed hack drew nothing: " << box.ReadFile("hack.err");
        kill(hack, SIGTERM);
        int wstatus = 0;
        while (waitpid(hack, &wstatus, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << box.ReadFile("hack.err");
    }

    Command remove = RunProgram({"dpkg", "-r", "vantrel"}, box.Dir(), box.Path("remove.log"), 600);
    EXPECT_EQ(remove.status, 0) << remove.out;
    EXPECT_FALSE(fs::exists("/usr/bin/vantrel"));
    EXPECT_FALSE(fs::is_symlink("/usr/libexec/xscreensaver/vantrel"));
    EXPECT_FALSE(fs::exists("/usr/share/xscreensaver/config/vantrel.xml"));
}

}  // namespace
