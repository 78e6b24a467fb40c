#include "platform/kernel/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/base/faults.h"
#include "platform/base/program_facts.h"
#include "platform/base/trace.h"
#include "platform/kernel/profile_text.h"
#include "platform/kernel/strings.h"
#include "platform/kernel/windir.h"
#include "platform/win16.h"

namespace vt::kernel {
namespace fs = std::filesystem;

namespace {

RenameFunction g_rename = &std::rename;

struct Overlay {
    std::string file, section;
    std::vector<std::pair<std::string, std::string>> values;
};
Overlay g_overlay;

const std::string* OverlayValue(const char* file, const char* section, const char* key) {
    if (g_overlay.values.empty() || !file || !EqualNoCase(file, g_overlay.file) ||
        !EqualNoCase(section, g_overlay.section))
        return nullptr;
    for (const auto& kv : g_overlay.values)
        if (EqualNoCase(kv.first, key)) return &kv.second;
    return nullptr;
}

// An open descriptor closed on every path out.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// The whole file, or nothing when it does not exist or cannot be read.
std::optional<std::string> ReadWhole(const fs::path& path, struct stat* st = nullptr) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (st) *st = info;
    std::string text;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > (64u << 20)) return std::nullopt;  // no profile is this large
    }
    return text;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The exclusive lock that serialises writers of one profile, held on a lock
// file beside it.  Waits up to five seconds for another writer, never forever.
class WriteLock {
public:
    explicit WriteLock(const fs::path& target) {
        std::string name = "." + target.filename().string();
        for (char& c : name) c = LowerChar(c);
        fs::path lockPath = target.parent_path() / (name + ".lock");
        fd_ = Fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)).release();
        if (fd_ < 0) return;
        for (int tries = 0; tries < 500; ++tries) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool Locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// Removes the new files of earlier writes that were killed before their
// rename.  Only a writer holding the lock makes such a file, so while this
// writer holds it every one found is stale.
void RemoveStaleTemporaries(const fs::path& target) {
    const std::string prefix = "." + target.filename().string() + ".";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
        std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        bool tempName = std::all_of(name.begin() + long(prefix.size()), name.end(),
                                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        if (tempName && entry.is_regular_file(ec)) ::unlink(entry.path().c_str());
    }
}

// Writes `text` beside `target`, flushes it to disk and renames it over the
// target, so a crash leaves either the old file or the new one.
bool ReplaceFile(const fs::path& target, const std::string& text, const struct stat* old) {
    std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int raw = ::mkstemp(tmpl.data());
    if (raw < 0) return false;
    Fd fd(raw);
    bool ok = WriteAll(fd.get(), text);
    if (ok && old) ok = ::fchmod(fd.get(), old->st_mode & 07777) == 0;
    ok = ok && ::fsync(fd.get()) == 0;
    ok = ok && ::close(fd.release()) == 0;
    ok = ok && g_rename(tmpl.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    // The rename itself is made durable through the directory.
    Fd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

void TraceWrite(const char* file, const char* section, const char* key, const char* value, bool ok) {
    if (!vt::trace::Enabled()) return;
    std::string shown = value ? value : "";
    // The program's secret (the shared password) is never written to the
    // trace, only its length.
    const vt::host::ProgramFacts& facts = vt::host::TheProgramFacts();
    if (section && key && value && !facts.secretKey.empty() && EqualNoCase(section, facts.secretSection) &&
        EqualNoCase(key, facts.secretKey))
        shown.assign(std::strlen(value), '*');
    vt::trace::Emit("profile", {{"file", file}, {"section", section}, {"key", key}, {"value", shown}, {"ok", ok}});
}

}  // namespace

void SetProfileRenameForTests(RenameFunction rename) { g_rename = rename ? rename : &std::rename; }

void SetProfileOverlay(std::string file, std::string section,
                       std::vector<std::pair<std::string, std::string>> values) {
    g_overlay = Overlay{std::move(file), std::move(section), std::move(values)};
}

std::optional<std::string> ReadProfileValue(const char* file, const char* section, const char* key) {
    if (!section || !key) return std::nullopt;
    if (const std::string* v = OverlayValue(file, section, key)) return *v;
    auto path = FileInWindowsDirectory(file);
    if (!path) return std::nullopt;
    auto text = ReadWhole(*path);
    if (!text) return std::nullopt;
    return profile::FindValue(*text, section, key);
}

bool WriteProfile(const char* file, const char* section, const char* key, const char* value) {
    if (!section) return !key && !value;  // all null: flush the cache there is none of
    if (!profile::ValidWrite(section, key, value)) return false;
    if (!FileInWindowsDirectory(file)) return false;
    if (!EnsureWindowsDirectory()) return false;
    auto target = FileInWindowsDirectory(file);
    if (!target) return false;
    WriteLock lock(*target);
    if (!lock.Locked()) return false;
    // Looked up again under the lock: another writer may have created it.
    target = FileInWindowsDirectory(file);
    if (!target) return false;
    RemoveStaleTemporaries(*target);
    struct stat old {};
    std::error_code ec;
    bool exists = fs::exists(*target, ec);
    auto text = ReadWhole(*target, &old);
    if (exists && !text) return false;  // unreadable: never overwrite what we cannot keep
    std::string before = text.value_or("");
    std::string after = profile::ApplyWrite(before, section, key, value);
    if (after == before) return true;  // nothing to change, nothing created
    return ReplaceFile(*target, after, exists ? &old : nullptr);
}

}  // namespace vt::kernel

namespace {

INT CopyOut(const std::string& s, LPSTR buffer, INT cb) {
    size_t n = s.size() < static_cast<size_t>(cb - 1) ? s.size() : static_cast<size_t>(cb - 1);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    return static_cast<INT>(n);
}

// The NULL-key form: every key of the section, each with its NUL, then one
// more; a list that does not fit is cut to cbBuffer - 2 characters.
INT CopyKeys(const std::vector<std::string>& keys, LPSTR buffer, INT cb) {
    std::string list;
    for (const std::string& k : keys) list += k + '\0';
    if (list.size() + 1 <= static_cast<size_t>(cb)) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<INT>(list.size());
    }
    size_t n = cb >= 2 ? static_cast<size_t>(cb - 2) : 0;
    std::memcpy(buffer, list.data(), n);
    buffer[n] = '\0';
    if (cb >= 2) buffer[n + 1] = '\0';
    return static_cast<INT>(n);
}

}  // namespace

UINT WINAPI GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, INT nDefault, LPCSTR lpszFile) {
    VT_FAULT("GetPrivateProfileInt", static_cast<UINT>(nDefault));
    auto value = vt::kernel::ReadProfileValue(lpszFile, lpszSection, lpszEntry);
    if (!value) return static_cast<UINT>(nDefault);
    return static_cast<UINT>(vt::kernel::profile::ParseInt(*value));
}

INT WINAPI GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault,
                                   LPSTR lpszReturnBuffer, INT cbReturnBuffer, LPCSTR lpszFile) {
    VT_FAULT("GetPrivateProfileString", 0);
    if (!lpszReturnBuffer || cbReturnBuffer <= 0) return 0;
    if (lpszSection && !lpszEntry) {
        auto path = vt::kernel::FileInWindowsDirectory(lpszFile);
        std::vector<std::string> keys;
        if (path) {
            auto text = vt::kernel::ReadWhole(*path);
            if (text) keys = vt::kernel::profile::ListKeys(*text, lpszSection);
        }
        return CopyKeys(keys, lpszReturnBuffer, cbReturnBuffer);
    }
    auto value = vt::kernel::ReadProfileValue(lpszFile, lpszSection, lpszEntry);
    return CopyOut(value ? *value : std::string(lpszDefault ? lpszDefault : ""), lpszReturnBuffer, cbReturnBuffer);
}

BOOL WINAPI WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString, LPCSTR lpszFile) {
    // The injected failure is traced like a real one, so tests see the attempt.
    if (vt::faults::Hit("WritePrivateProfileString")) {
        vt::kernel::TraceWrite(lpszFile, lpszSection, lpszEntry, lpszString, false);
        return FALSE;
    }
    bool ok = vt::kernel::WriteProfile(lpszFile, lpszSection, lpszEntry, lpszString);
    vt::kernel::TraceWrite(lpszFile, lpszSection, lpszEntry, lpszString, ok);
    return ok ? TRUE : FALSE;
}
