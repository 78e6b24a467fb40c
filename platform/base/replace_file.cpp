/*
 * Writes an output through a temporary file that takes the final name only on success. Create
 * resolves the path, then opens either a stream or a temporary in the target's directory; the
 * caller writes through the descriptor and calls Commit once. Errors after path resolution mostly
 * pass through Fail, which closes, unlinks and words the message, while the destructor cleans up
 * an object that was never committed. An empty temp_ marks a stream, or a file already renamed or
 * given up.
 */
#include "platform/base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vt::files {
namespace fs = std::filesystem;

namespace {

ReplacingFile::RenameFunction g_rename = &std::rename;

// The mode a new file gets from open(2): 0666 less the umask.
unsigned NewFileMode() {
    // The umask can only be read by setting it, so it is put back at once; a mask of 027 gives
    // 0640.
    mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

// The file `path` stands for: itself, or where this user's links lead; empty
// with `why` when it must not be written.
std::string TargetOf(const std::string& path, std::string& why) {
    struct stat st {};
    // lstat looks at the link itself; a path that does not exist yet also comes back unchanged.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // Another user's link (in /tmp, say) is nobody's way to have us write elsewhere.
    if (st.st_uid != ::geteuid()) {
        why = "it is a symbolic link of another user";
        return {};
    }
    std::error_code ec;
    fs::path to = fs::weakly_canonical(fs::path(path), ec);
    if (ec) {
        why = ec.message();
        return {};
    }
    return to.string();
}

}  // namespace

std::unique_ptr<ReplacingFile> ReplacingFile::Create(const std::string& path, std::string& error) {
    std::unique_ptr<ReplacingFile> f(new ReplacingFile);
    f->path_ = path;
    std::string why;
    f->target_ = TargetOf(path, why);
    if (f->target_.empty()) {
        f->Fail(why, error);
        return nullptr;
    }
    struct stat st {};
    if (::stat(f->target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) {
            error = "'" + path + "' is not a regular file";
            return nullptr;
        }
        // A device or a FIFO: a stream, written as it comes.
        f->fd_ = ::open(f->target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (f->fd_ < 0) {
            f->Fail(std::strerror(errno), error);
            return nullptr;
        }
        return f;
    }
    fs::path target(f->target_);
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Same directory, because rename cannot cross file systems: "out/a.json" gives
    // "out/.a.json.XXXXXX", whose X's mkstemp overwrites in place.
    f->temp_ = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    f->fd_ = ::mkstemp(f->temp_.data());
    if (f->fd_ < 0) {
        // No file was made, so Fail must not unlink the template's name.
        f->temp_.clear();
        f->Fail(std::strerror(errno), error);
        return nullptr;
    }
    ::fcntl(f->fd_, F_SETFD, FD_CLOEXEC);
    f->newMode_ = NewFileMode();
    return f;
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

void ReplacingFile::SetRenameForTests(RenameFunction rename) { g_rename = rename ? rename : &std::rename; }

void ReplacingFile::SetNewFileOwner(uid_t uid, gid_t gid) {
    newOwnerSet_ = true;
    newUid_ = uid;
    newGid_ = gid;
}

bool ReplacingFile::Fail(const std::string& why, std::string& error) {
    // close and unlink may change errno, which callers of Commit read after a failure.
    int err = errno;
    reason_ = why;
    error = "cannot write '" + path_ + "': " + why;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    errno = err;
    return false;
}

bool ReplacingFile::Commit(std::string& error) {
    if (fd_ < 0) {
        errno = EBADF;
        return Fail("already closed", error);
    }
    if (temp_.empty()) {  // a stream: nothing to put in place
        int rc = ::close(fd_);
        // Cleared before Fail can run, so the descriptor is not closed twice.
        fd_ = -1;
        return rc == 0 || Fail(std::strerror(errno), error);
    }
    struct stat old {};
    bool replacing = ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    uid_t uid = replacing ? old.st_uid : newUid_;
    gid_t gid = replacing ? old.st_gid : newGid_;
    // Skipped when both ids are already the process's own, so an ordinary user can replace their
    // own file.
    if ((replacing || newOwnerSet_) && (uid != ::geteuid() || gid != ::getegid()) && ::fchown(fd_, uid, gid) != 0)
        return Fail("its owner and group (" + std::to_string(uid) + ":" + std::to_string(gid) +
                        ") cannot be kept: " + std::strerror(errno),
                    error);
    struct stat mine {};
    // The mode follows the owner because chown can clear the set-ID bits. fsync comes before the
    // rename, so the final name does not reach data still unwritten. The inode read here survives
    // the rename.
    if (::fchmod(fd_, replacing ? old.st_mode & 07777 : newMode_) != 0 || ::fsync(fd_) != 0 ||
        ::fstat(fd_, &mine) != 0)
        return Fail(std::strerror(errno), error);
    int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 || g_rename(temp_.c_str(), target_.c_str()) != 0) return Fail(std::strerror(errno), error);
    // The temporary name no longer exists; clearing it keeps the destructor from unlinking it.
    temp_.clear();
    inode_ = mine.st_ino;
    // The rename itself is made durable through the directory.
    fs::path dir = fs::path(target_).has_parent_path() ? fs::path(target_).parent_path() : fs::path(".");
    // Failure here is ignored: the file is already in place.
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return true;
}

bool CanReplace(const std::string& path, std::string& error) {
    // A FIFO is not opened here: that would wait for its reader.
    std::string why;
    std::string target = TargetOf(path, why);
    struct stat st {};
    if (!target.empty() && ::stat(target.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
        return true;
    // The temporary object dies at the end of this expression, and its destructor removes the
    // trial file.
    return ReplacingFile::Create(path, error) != nullptr;
}

}  // namespace vt::files
