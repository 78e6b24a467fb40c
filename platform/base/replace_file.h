// Output files written whole or not at all: the bytes go to a temporary file
// beside the final one, which is flushed to disk and renamed over it only
// once complete, so a failure (a full disk, a killed run) leaves the old file
// as it was.  A path that names a device or a FIFO (/dev/stdout, a pipe) is
// written directly, as a stream.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace vt::files {

class ReplacingFile {
public:
    // Starts the file for `path`; a symbolic link of this user's is followed
    // to its target.  Nothing, with a message naming the path and the
    // reason, when it cannot be written: a directory or another user's link
    // there, or no temporary file can be made beside it.
    static std::unique_ptr<ReplacingFile> Create(const std::string& path, std::string& error);
    // Removes the temporary file unless it was put in place.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The descriptor to write to (owned here; dup it to hand it over).
    int Fd() const { return fd_; }
    // What a new file (one that replaces nothing) gets: by default the mode
    // open(2) would give (0666 less the umask) and the writer as owner.
    void SetNewFileMode(unsigned mode) { newMode_ = mode; }
    void SetNewFileOwner(uid_t uid, gid_t gid);
    // Puts the file in place: flushed to disk, given the owner, group and
    // mode of the file it replaces (a user other than root cannot give it
    // another's, and then nothing is replaced), renamed over it.  False with
    // a message (errno kept) when that fails; then the old file stays and
    // the temporary is removed.
    bool Commit(std::string& error);
    // The last failure's reason, without the path.
    const std::string& Reason() const { return reason_; }
    // The inode of the file put in place.
    ino_t Inode() const { return inode_; }

    // For tests: replaces the final rename(2), to simulate its failure.
    using RenameFunction = int (*)(const char* from, const char* to);
    static void SetRenameForTests(RenameFunction rename);

private:
    ReplacingFile() = default;
    bool Fail(const std::string& why, std::string& error);

    std::string path_;  // what the user named
    std::string target_;  // the file to replace: `path_`, or its link's target
    std::string temp_;    // empty when writing the target directly
    int fd_ = -1;
    unsigned newMode_ = 0644;
    bool newOwnerSet_ = false;
    uid_t newUid_ = 0;
    gid_t newGid_ = 0;
    std::string reason_;
    ino_t inode_ = 0;
};

// Whether a file could be written at `path` (a temporary file is made beside
// it and removed); false with the message Create would give.
bool CanReplace(const std::string& path, std::string& error);

}  // namespace vt::files
