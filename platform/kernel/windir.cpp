#include "platform/kernel/windir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/base/options.h"
#include "platform/base/trace.h"
#include "platform/kernel/strings.h"

namespace vt::kernel {
namespace fs = std::filesystem;

namespace {

const char* NonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

fs::path HomeDirectory() {
    if (const char* home = NonEmptyEnv("HOME")) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::path("/tmp");
}

}  // namespace

fs::path WindowsDirectory() {
    const std::string& option = vt::host::TheOptions().windir;
    if (!option.empty()) return option;
    if (const char* env = NonEmptyEnv("VANTREL_WINDIR")) return env;
    // The XDG rule: a relative $XDG_CONFIG_HOME is to be ignored.
    if (const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return fs::path(xdg) / "vantrel";
    return HomeDirectory() / ".config" / "vantrel";
}

bool EnsureWindowsDirectory() {
    std::error_code ec;
    fs::path dir = WindowsDirectory();
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec);
}

std::optional<fs::path> FileInWindowsDirectory(const char* name) {
    if (!name || !*name) return std::nullopt;
    std::string_view n(name);
    if (n.find('/') != n.npos || n.find('\\') != n.npos || n.find("..") != n.npos || n == "." ||
        n.find(':') != n.npos || n.size() > 255)
        return std::nullopt;
    std::string utf8 = vt::trace::Cp1252ToUtf8(n);
    fs::path dir = WindowsDirectory();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (EqualNoCase(vt::trace::Utf8ToCp1252(entry), n) && !it->is_directory(ec)) return it->path();
    }
    return dir / utf8;
}

}  // namespace vt::kernel
