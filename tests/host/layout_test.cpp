// The layering rules of the source tree, written once here and checked on
// every include line of every source:
//
//   program (shell/ password/ scene/ setup/)  platform/win16.h and the program's own headers;
//                                             no system header at all (everything is a Win16 call)
//   platform/base    only itself
//   platform/kernel  base, kernel, win16.h
//   platform/gdi     base, kernel, gdi, win16.h
//   platform/user    base, kernel, gdi, user, win16.h
//   platform/hosts   any of the platform, never the program's headers; a
//                    host's own folder (platform/hosts/x11/ ...) never
//                    another host's folder, only the shared platform/hosts/*
//
// and only the hosts talk to the display: Wayland, xcb and Xlib headers appear
// nowhere below platform/hosts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct LayerRule {
    const char* folder;                  // relative to the source tree, with a trailing slash
    std::vector<std::string> mayInclude;  // prefixes of quoted includes
    bool systemHeaders;                  // whether <...> includes are allowed at all
};

const std::vector<std::string> kProgram = {"platform/win16.h", "shell/", "password/", "scene/", "setup/"};

const std::vector<LayerRule>& Rules() {
    static const std::vector<LayerRule> rules = {
        {"shell/", kProgram, false},
        {"password/", kProgram, false},
        {"scene/", kProgram, false},
        {"setup/", kProgram, false},
        {"platform/base/", {"platform/base/"}, true},
        {"platform/kernel/", {"platform/win16.h", "platform/base/", "platform/kernel/"}, true},
        {"platform/gdi/", {"platform/win16.h", "platform/base/", "platform/kernel/", "platform/gdi/"}, true},
        {"platform/user/",
         {"platform/win16.h", "platform/base/", "platform/kernel/", "platform/gdi/", "platform/user/"},
         true},
        {"platform/hosts/", {"platform/"}, true},
    };
    return rules;
}

const std::vector<std::string> kDisplayHeaders = {"SDL", "xcb/", "X11/", "xkbcommon/", "wayland-",
                                                  "xdg-shell-", "ext-session-lock-", "wlr-"};

struct Include {
    std::string path;
    bool system;
    int line;
};

std::vector<Include> ReadIncludes(const fs::path& file) {
    static const std::regex re(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> out;
    std::ifstream in(file);
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        ++n;
        std::smatch m;
        if (std::regex_search(text, m, re)) out.push_back({m[2].str(), m[1].str() == "<", n});
    }
    return out;
}

bool StartsWithAny(const std::string& s, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& p) { return s.rfind(p, 0) == 0; });
}

// The host folder a path lies in ("platform/hosts/x11/"), or "" for the
// shared files of platform/hosts/ and anything outside it.
std::string HostFolder(const std::string& path) {
    static const std::string kHosts = "platform/hosts/";
    if (path.rfind(kHosts, 0) != 0) return {};
    size_t slash = path.find('/', kHosts.size());
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Every violation in one folder, as "file:line: include".
std::vector<std::string> Violations(const fs::path& root, const LayerRule& rule) {
    std::vector<std::string> bad;
    const fs::path dir = root / rule.folder;
    if (!fs::exists(dir)) return bad;
    const bool belowHosts = std::string(rule.folder).rfind("platform/hosts/", 0) != 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string rel = fs::relative(entry.path(), root).string();
        for (const Include& inc : ReadIncludes(entry.path())) {
            bool ok;
            if (inc.system)
                ok = rule.systemHeaders && !(belowHosts && StartsWithAny(inc.path, kDisplayHeaders));
            else
                ok = StartsWithAny(inc.path, rule.mayInclude) &&
                     (HostFolder(rel).empty() || HostFolder(inc.path).empty() ||
                      HostFolder(inc.path) == HostFolder(rel));
            if (!ok) bad.push_back(rel + ":" + std::to_string(inc.line) + ": " + inc.path);
        }
    }
    return bad;
}

TEST(SourceLayout, EveryIncludeKeepsTheLayering) {
    const fs::path root = VT_SOURCE_DIR;
    for (const LayerRule& rule : Rules()) {
        SCOPED_TRACE(rule.folder);
        ASSERT_TRUE(fs::exists(root / rule.folder)) << "the layout names a folder the tree lacks";
        std::vector<std::string> bad = Violations(root, rule);
        std::string list;
        for (const std::string& b : bad) list += "\n  " + b;
        EXPECT_TRUE(bad.empty()) << "includes that break the layering:" << list;
    }
}

// The checker itself: a tree with one include of each forbidden kind.
TEST(SourceLayout, TheCheckFindsEachKindOfBreak) {
    const fs::path root = fs::temp_directory_path() / ("vt-layout-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    write("scene/bad.cpp", "#include \"platform/win16.h\"\n#include <cstdio>\n#include \"platform/gdi/dc.h\"\n");
    write("platform/kernel/bad.cpp", "#include \"platform/user/wnd.h\"\n#include \"platform/kernel/x.h\"\n");
    write("platform/gdi/bad.cpp", "#include <SDL2/SDL.h>\n#include <pixman.h>\n");
    write("platform/hosts/ok.cpp", "#include <xcb/xcb.h>\n#include \"platform/user/wnd.h\"\n#include \"scene/vantrel.h\"\n");
    write("platform/hosts/table.cpp", "#include \"platform/hosts/x11/x11_host.h\"\n#include \"platform/hosts/sdl/sdl_host.h\"\n");
    write("platform/hosts/sdl/hold.cpp",
          "#include \"platform/hosts/sdl/hold.h\"\n#include \"platform/hosts/hold.h\"\n"
          "#include \"platform/hosts/x11/hold.h\"\n");
    std::vector<std::string> all;
    for (const LayerRule& rule : Rules())
        for (const std::string& v : Violations(root, rule)) all.push_back(v);
    fs::remove_all(root);
    std::sort(all.begin(), all.end());
    const std::vector<std::string> expected = {
        "platform/gdi/bad.cpp:1: SDL2/SDL.h",
        "platform/hosts/ok.cpp:3: scene/vantrel.h",
        "platform/hosts/sdl/hold.cpp:3: platform/hosts/x11/hold.h",
        "platform/kernel/bad.cpp:1: platform/user/wnd.h",
        "scene/bad.cpp:2: cstdio",
        "scene/bad.cpp:3: platform/gdi/dc.h",
    };
    EXPECT_EQ(all, expected);
}

}  // namespace
