#include "platform/kernel/windir.h"
#include "platform/base/codepage.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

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
    // A variable that is set but empty counts as not set.
    return v && *v ? v : nullptr;
}

fs::path HomeDirectory() {
    if (const char* home = NonEmptyEnv("HOME")) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::path("/tmp");
}

// A directory only this user can use, for locks that cannot live in the
// Windows directory: $XDG_RUNTIME_DIR when it is absolute, else one made in
// /tmp.  One that exists must be ours and closed to others, since anyone may
// create names in /tmp.
std::optional<fs::path> PrivateLockDirectory() {
    if (const char* run = NonEmptyEnv("XDG_RUNTIME_DIR"); run && run[0] == '/') return fs::path(run);
    fs::path dir = "/tmp/vantrel-" + std::to_string(geteuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link is refused even if it leads to a good
    // directory. Any group or other permission bit also refuses it: mode 0755 & 077 leaves 055.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0)
        return std::nullopt;
    return dir;
}

// FNV-1a: a stable short name for a directory's path.
std::string PathKey(const fs::path& dir) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : dir.string()) h = (h ^ c) * 1099511628211ull;
    // 16 hex digits and the NUL.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Opens (creating) the lock file at `path`: a regular file, never a link,
// a FIFO or a device; -1 with errno otherwise.
int OpenRegularLock(const fs::path& path, mode_t mode) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

}  // namespace

int OpenLockFile(const std::string& name) {
    fs::path dir = WindowsDirectory();
    // Whatever keeps the lock out of the Windows directory (the directory
    // read-only or not creatable, a directory, link or FIFO in the lock's
    // place) moves it to the same fall-back place, which every process using
    // this directory then meets.
    if (EnsureWindowsDirectory()) {
        int fd = OpenRegularLock(dir / name, 0644);
        if (fd >= 0) return fd;
    }
    auto privateDir = PrivateLockDirectory();
    if (!privateDir) {
        errno = EACCES;
        return -1;
    }
    std::error_code ec;
    fs::path key = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    if (ec) key = fs::absolute(dir, ec).lexically_normal();
    return OpenRegularLock(*privateDir / ("vantrel-" + PathKey(key) + "-" + name), 0600);
}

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
    // The directory's presence decides, not the result of creating it, so one that another process
    // made in the meantime counts as success.
    return fs::is_directory(dir, ec);
}

std::optional<fs::path> FileInWindowsDirectory(const char* name) {
    if (!name || !*name) return std::nullopt;
    std::string_view n(name);
    // ".." is refused anywhere in the name, so "a..b" fails too.
    if (n.find('/') != n.npos || n.find('\\') != n.npos || n.find("..") != n.npos || n == "." ||
        n.find(':') != n.npos || n.size() > 255)
        return std::nullopt;
    std::string utf8 = vt::text::Cp1252ToUtf8(n);
    fs::path dir = WindowsDirectory();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        // Entries are compared in code page 1252, the caller's encoding. Directories are passed
        // over, and among names that differ only in case the first one listed wins.
        if (EqualNoCase(vt::text::Utf8ToCp1252(entry), n) && !it->is_directory(ec)) return it->path();
    }
    // Also reached when the directory cannot be read, so the path returned need not exist.
    return dir / utf8;
}

}  // namespace vt::kernel
