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
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

#include "platform/base/faults.h"
#include "platform/base/program_facts.h"
#include "platform/base/replace_file.h"
#include "platform/base/trace.h"
#include "platform/kernel/profile_text.h"
#include "platform/kernel/strings.h"
#include "platform/kernel/windir.h"
#include "platform/win16.h"

namespace vt::kernel {
namespace fs = std::filesystem;

namespace {

ProfileSavedFunction g_saved = nullptr;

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

// The largest profile read: a text file of settings is far smaller, and
// editing one needs a few copies of it in memory.
constexpr off_t kMaxProfileBytes = off_t(256) << 20;
constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path's links

// Says once per file and reason why a profile is not used as it stands.
std::set<std::string> g_told;
void Warn(const fs::path& path, const std::string& why) {
    if (!g_told.insert(path.string() + '\n' + why).second) return;
    std::fprintf(stderr, "vantrel: profile %s: %s\n", path.c_str(), why.c_str());
    std::fflush(stderr);
    vt::trace::Emit("profile-refused", {{"file", path.string()}, {"why", why}});
}

// Where a profile's bytes are: the named file, or what its symbolic links
// lead to.  A link is followed only when it belongs to the user who runs the
// program (the kernel's rule for links in sticky directories), so nobody can
// point another user's settings somewhere.
struct Target {
    fs::path path;       // the file itself, never a link
    bool exists = false;
    struct stat st {};
    std::string problem;  // empty: usable
};

Target Resolve(const fs::path& named) {
    Target t;
    fs::path p = named;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            t.path = p;
            // No such file, also when a folder on the way is a file.
            if (errno != ENOENT && errno != ENOTDIR)
                t.problem = std::string("cannot look at it: ") + std::strerror(errno);
            return t;
        }
        if (!S_ISLNK(st.st_mode)) {
            t.path = p;
            t.exists = true;
            t.st = st;
            if (!S_ISREG(st.st_mode)) t.problem = "not a regular file";
            else if (st.st_size > kMaxProfileBytes) t.problem = "larger than the 256 MB a profile may hold";
            return t;
        }
        if (st.st_uid != ::geteuid()) {
            t.path = p;
            t.problem = "a symbolic link owned by another user";
            return t;
        }
        std::error_code ec;
        fs::path to = fs::read_symlink(p, ec);
        if (ec) {
            t.path = p;
            t.problem = "cannot read the symbolic link: " + ec.message();
            return t;
        }
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    t.path = named;
    t.problem = "too many symbolic links";
    return t;
}

// Whether the mode bits let this user write the file.  Checked by hand, not
// with access(2), because root may write anything: a profile its bits make
// read-only is never written, as Windows never writes a read-only file.
bool ModeAllowsWriting(const struct stat& st) {
    uid_t uid = ::geteuid();
    if (uid == 0) return (st.st_mode & 0222) != 0;
    if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
    if (st.st_gid == ::getegid()) return (st.st_mode & S_IWGRP) != 0;
    gid_t groups[256];
    int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == st.st_gid) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// What identifies one version of a file: a change by anyone changes it.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    struct timespec mtime {}, ctime {};
    bool operator==(const Identity& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};
Identity IdentityOf(const struct stat& st) { return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

// The last profile text read, kept while the file stays the same version,
// so a burst of calls on a large profile reads it once.
struct Cache {
    std::string path;
    Identity id;
    std::shared_ptr<const std::string> text;
};
Cache g_cache;

using Text = std::shared_ptr<const std::string>;

// A read failure injected by tests, as an I/O error of the disk.
int g_failReads = 0;

// The whole file at `t` (already resolved), or nothing with the reason in
// `why` when it cannot be read (a file gone meanwhile leaves `why` empty).
// Opened without following a link and without blocking, and checked again
// on the descriptor, so a file swapped for a FIFO or a link meanwhile is
// refused too.
Text ReadTarget(const Target& t, struct stat* out, std::string& why) {
    why.clear();
    auto failed = [&](const char* what) {
        why = std::string(what) + std::strerror(errno);
        return nullptr;
    };
    Fd fd(::open(t.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return errno == ENOENT ? nullptr : failed("cannot read it: ");
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failed("cannot read it: ");
    if (!S_ISREG(info.st_mode) || info.st_size > kMaxProfileBytes) {
        why = !S_ISREG(info.st_mode) ? "not a regular file" : "larger than the 256 MB a profile may hold";
        return nullptr;
    }
    if (out) *out = info;
    Identity id = IdentityOf(info);
    if (g_cache.path == t.path.string() && g_cache.id == id) return g_cache.text;
    auto text = std::make_shared<std::string>();
    text->reserve(static_cast<size_t>(info.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = -1;
        if (g_failReads > 0) {
            --g_failReads;
            errno = EIO;
        } else {
            n = ::read(fd.get(), buf, sizeof buf);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed("cannot read it: ");
        if (n == 0) break;
        text->append(buf, static_cast<size_t>(n));
        if (text->size() > static_cast<size_t>(kMaxProfileBytes)) {
            why = "larger than the 256 MB a profile may hold";
            return nullptr;
        }
    }
    g_cache = Cache{t.path.string(), id, text};
    return text;
}

// What happens when a profile that exists cannot be read (see profile.h).
ProfileUnreadableHandler g_unreadable = nullptr;
// The profiles this process has read (or found missing) at least once.
std::set<std::string> g_seen;

// The file a read sees: its text, or nothing for no file.  One that exists
// but cannot be read is told (once) and is not taken for an empty file: the
// first read of it goes to the handler; a later one, with the program
// already running on what it read before, sees that text again.
Text ReadWhole(const fs::path& named) {
    Target t = Resolve(named);
    std::string why = t.problem;
    Text text;
    if (why.empty() && t.exists) text = ReadTarget(t, nullptr, why);
    if (why.empty()) {
        g_seen.insert(named.string());
        return text;
    }
    if (g_seen.count(named.string())) {
        Warn(named, why + "; its last reading is used");
        return g_cache.path == t.path.string() ? g_cache.text : nullptr;
    }
    Warn(named, why);
    if (g_unreadable) g_unreadable(named.string(), why);
    return nullptr;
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
// file of the Windows directory named after it.  Waits up to five seconds
// for another writer, never forever.
class WriteLock {
public:
    static constexpr int kTries = 500;
    static constexpr std::chrono::milliseconds kPause{10};  // kTries x kPause: five seconds

    explicit WriteLock(const fs::path& named) {
        std::string name = "." + named.filename().string();
        for (char& c : name) c = LowerChar(c);
        fd_ = OpenLockFile(name + ".lock");
        if (fd_ < 0) return;
        for (int tries = 0; tries < kTries; ++tries) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            std::this_thread::sleep_for(kPause);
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
        if (tempName && entry.is_symlink(ec) == false && entry.is_regular_file(ec)) ::unlink(entry.path().c_str());
    }
}

// A failed write of the file, injected by tests (--fail=profile-write, or
// SetProfileWriteFailureForTests) where a full disk cannot be made.
int g_failWrites = 0;

// Writes `text` beside `target` (a regular file or none, already resolved),
// flushes it to disk and renames it over the target, so a crash leaves
// either the old file or the new one.  The new file keeps the old one's
// owner, group and mode (where it cannot, a user other than root replacing
// another's file, nothing is written and `why` says so).  A new profile is
// private (0600), and one that root makes in another user's directory is
// that user's, so their own saver can still read it.
bool ReplaceFile(const fs::path& target, const std::string& text, ino_t* written, std::string& why) {
    std::string error;
    auto out = vt::files::ReplacingFile::Create(target.string(), error);
    if (!out) {
        why = "cannot write it: " + std::string(std::strerror(errno));
        return false;
    }
    out->SetNewFileMode(0600);
    struct stat dir {};
    if (::geteuid() == 0 && ::stat(target.parent_path().c_str(), &dir) == 0 && dir.st_uid != 0)
        out->SetNewFileOwner(dir.st_uid, dir.st_gid);
    bool ok = WriteAll(out->Fd(), text);
    if (g_failWrites > 0) {
        --g_failWrites;
        ok = false;
        errno = ENOSPC;
    }
    if (!ok) {
        why = "cannot write it: " + std::string(std::strerror(errno));
        return false;  // the temporary file goes with `out`
    }
    if (!out->Commit(error)) {
        why = "cannot write it: " + out->Reason();
        return false;
    }
    *written = out->Inode();
    return true;
}

void TraceWrite(const char* file, const char* section, const char* key, const char* value, bool ok,
                bool held = false) {
    if (!vt::trace::Enabled()) return;
    std::string shown = value ? value : "";
    // The program's secret (the shared password) is never written to the
    // trace, only its length.
    const vt::host::ProgramFacts& facts = vt::host::TheProgramFacts();
    if (section && key && value && !facts.secretKey.empty() && EqualNoCase(section, facts.secretSection) &&
        EqualNoCase(key, facts.secretKey))
        shown.assign(std::strlen(value), '*');
    if (held)
        vt::trace::Emit("profile", {{"file", file}, {"section", section}, {"key", key}, {"value", shown}, {"ok", ok},
                                    {"held", true}});
    else
        vt::trace::Emit("profile", {{"file", file}, {"section", section}, {"key", key}, {"value", shown}, {"ok", ok}});
}

// One write request, kept to be made again on the file as it is when held
// writes are written out.
struct Edit {
    std::string section;
    std::optional<std::string> key, value;
};

// Writes held in memory.  Within one turn of the program (its handling of
// one message, such as the setup dialog's OK), the first write to a file
// goes to disk at once; the ones after it are checked and held, and are
// written out in one rewrite by the flush call (all null arguments), at the
// end of the turn, or at exit.  They are made again on the file as it is
// then, so what other programs changed meanwhile stays.
struct Held {
    fs::path named;           // the profile as the Windows directory names it
    unsigned lastTurn = 0;    // the turn of the latest write to it
    std::vector<Edit> edits;  // not yet on disk
};
Held g_held;

// The file after the edits: the write's view of the text.
bool ApplyEdits(std::string& text, const std::vector<Edit>& edits) {
    bool changed = false;
    size_t hint = std::string::npos;  // the section's place, while edits stay in one section
    const std::string* hintSection = nullptr;
    for (const Edit& e : edits) {
        if (!hintSection || *hintSection != e.section) hint = std::string::npos;
        hintSection = &e.section;
        changed |= profile::EditInPlace(text, e.section, e.key ? e.key->c_str() : nullptr,
                                        e.value ? e.value->c_str() : nullptr, &hint);
    }
    return changed;
}

// Why a write to `named` cannot be made, or empty; fills `t`.  A file that
// cannot be read cannot be edited either, and is told as such before its
// mode bits are looked at.
std::string CheckWritable(const fs::path& named, Target& t) {
    t = Resolve(named);
    if (!t.problem.empty()) return t.problem;
    if (!t.exists) return {};
    Fd probe(::open(t.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (probe.get() < 0 && errno != ENOENT) return std::string("cannot read it: ") + std::strerror(errno);
    if (!ModeAllowsWriting(t.st)) return "read-only (its mode bits allow no writing)";
    return {};
}

// Makes `edits` on the file under its lock: one rewrite, or none when
// nothing changes.
bool Commit(const fs::path& named, const std::vector<Edit>& edits) {
    if (!EnsureWindowsDirectory()) {
        std::error_code ec;
        fs::create_directories(WindowsDirectory(), ec);
        Warn(named, "cannot create the Windows directory " + WindowsDirectory().string() + ": " +
                        (ec ? ec.message() : std::string("not a directory")) + "; not written");
        return false;
    }
    WriteLock lock(named);
    if (!lock.Locked()) {
        Warn(named, "cannot take its lock; not written");
        return false;
    }
    Target t;
    std::string problem = CheckWritable(named, t);
    if (!problem.empty()) {
        Warn(named, problem + "; not written");
        return false;
    }
    RemoveStaleTemporaries(t.path);
    std::string text;
    if (t.exists) {
        std::string why;
        Text current = ReadTarget(t, nullptr, why);
        if (!current) {  // unreadable: never overwrite what we cannot keep
            Warn(named, (why.empty() ? std::string("changed while it was read") : why) + "; not written");
            return false;
        }
        // The cache gives up its copy when nothing else reads it.
        if (g_cache.text == current) g_cache = Cache{};
        if (current.use_count() == 1)
            text = std::move(const_cast<std::string&>(*current));  // made non-const by ReadTarget
        else
            text = *current;
    }
    if (!ApplyEdits(text, edits)) return true;  // nothing to change, nothing created
    ino_t written = 0;
    std::string why;
    if (!ReplaceFile(t.path, text, &written, why)) {
        Warn(named, why + "; not written");
        return false;
    }
    if (g_saved) g_saved(t.path.string());
    // What was written is what the next call reads, while the file stays as we left it.
    struct stat now {};
    if (::lstat(t.path.c_str(), &now) == 0 && now.st_ino == written)
        g_cache = Cache{t.path.string(), IdentityOf(now), std::make_shared<std::string>(std::move(text))};
    return true;
}

bool FlushHeldNow() {
    if (g_held.edits.empty()) return true;
    std::vector<Edit> edits = std::move(g_held.edits);
    g_held.edits.clear();
    bool ok = Commit(g_held.named, edits);
    vt::trace::Emit("profile-flush", {{"file", g_held.named.filename().string()},
                                      {"writes", static_cast<int64_t>(edits.size())}, {"ok", ok}});
    return ok;
}

void FlushAtTurnEnd() {
    if (!g_held.edits.empty()) FlushHeldNow();
    g_held.lastTurn = 0;
}

void FlushAtExit() { FlushHeldNow(); }

}  // namespace

void SetProfileRenameForTests(RenameFunction rename) { vt::files::ReplacingFile::SetRenameForTests(rename); }
void SetProfileSavedHook(ProfileSavedFunction saved) { g_saved = saved; }
void SetProfileWriteFailuresForTests(int count) { g_failWrites = count; }
void SetProfileReadFailuresForTests(int count) { g_failReads = count; }
void ForgetProfilesReadForTests() {
    g_seen.clear();
    g_told.clear();
    g_cache = Cache{};
}
void SetProfileUnreadableHandler(ProfileUnreadableHandler handler) { g_unreadable = handler; }

void SetProfileOverlay(std::string file, std::string section,
                       std::vector<std::pair<std::string, std::string>> values) {
    g_overlay = Overlay{std::move(file), std::move(section), std::move(values)};
}

std::shared_ptr<const std::string> ReadProfileText(const char* file) {
    auto path = FileInWindowsDirectory(file);
    if (!path) return nullptr;
    auto text = ReadWhole(*path);
    if (!g_held.edits.empty() && *path == g_held.named) {
        std::string edited = text ? *text : std::string();
        ApplyEdits(edited, g_held.edits);
        return std::make_shared<std::string>(std::move(edited));
    }
    return text;
}

std::optional<std::string> ReadProfileValue(const char* file, const char* section, const char* key) {
    if (!section || !key) return std::nullopt;
    if (const std::string* v = OverlayValue(file, section, key)) return *v;
    auto text = ReadProfileText(file);
    if (!text) return std::nullopt;
    return profile::FindValue(*text, section, key);
}

bool FlushProfile(const char* file) {
    if (g_held.edits.empty()) return true;
    if (file) {
        auto path = FileInWindowsDirectory(file);
        if (!path || *path != g_held.named) return true;
    }
    return FlushHeldNow();
}

bool WriteProfile(const char* file, const char* section, const char* key, const char* value, bool* held) {
    if (held) *held = false;
    if (!section) return !key && !value && FlushProfile(file);
    if (!profile::ValidWrite(section, key, value)) return false;
    auto named = FileInWindowsDirectory(file);
    if (!named) return false;
    // Held writes of another file go out first: only one file is held.
    if (!g_held.edits.empty() && *named != g_held.named && !FlushHeldNow()) return false;
    Edit edit{section, key ? std::optional<std::string>(key) : std::nullopt,
              value ? std::optional<std::string>(value) : std::nullopt};
    unsigned turn = vt::faults::CurrentProgramTurn();
    if (turn != 0 && g_held.lastTurn == turn && *named == g_held.named) {
        // Held, but refused now if it could never be written.
        Target t;
        std::string problem = CheckWritable(*named, t);
        if (!problem.empty()) {
            Warn(*named, problem + "; not written");
            return false;
        }
        static bool registered = [] {
            std::atexit(FlushAtExit);
            vt::faults::SetProgramTurnEndHook(FlushAtTurnEnd);
            return true;
        }();
        (void)registered;
        g_held.edits.push_back(std::move(edit));
        if (held) *held = true;
        return true;
    }
    bool ok = Commit(*named, {edit});
    if (ok) {
        g_held.named = *named;
        g_held.lastTurn = turn;
    }
    return ok;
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
            auto text = vt::kernel::ReadProfileText(lpszFile);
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
        if (lpszSection) vt::kernel::TraceWrite(lpszFile, lpszSection, lpszEntry, lpszString, false);
        return FALSE;
    }
    bool held = false;
    bool ok = vt::kernel::WriteProfile(lpszFile, lpszSection, lpszEntry, lpszString, &held);
    if (lpszSection) vt::kernel::TraceWrite(lpszFile, lpszSection, lpszEntry, lpszString, ok, held);
    return ok ? TRUE : FALSE;
}
