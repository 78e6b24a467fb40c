// The module's instance: its handle, the single-instance lock, start-up.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/kernel/diag.h"
#include "platform/kernel/windir.h"

namespace vt::kernel {

void InitCrt();  // crt.cpp

namespace {

enum class LockState { Unknown, Held, Busy, Unavailable };
LockState g_lock = LockState::Unknown;
int g_lockFd = -1;  // held open for the life of the process

}  // namespace

HINSTANCE ModuleInstance() { return 0x0100; }

void Init() { InitCrt(); }

bool AnotherInstanceRuns() {
    if (g_lock == LockState::Unknown) {
        if (!EnsureWindowsDirectory()) {
            std::fprintf(stderr, "vantrel: cannot create the Windows directory %s; running without the instance lock\n",
                         WindowsDirectory().c_str());
            g_lock = LockState::Unavailable;
            return false;
        }
        std::string path = (WindowsDirectory() / "vantrel.lock").string();
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "vantrel: cannot open %s: %s; running without the instance lock\n", path.c_str(),
                         std::strerror(errno));
            g_lock = LockState::Unavailable;
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            g_lockFd = fd;
            g_lock = LockState::Held;
        } else {
            ::close(fd);
            g_lock = errno == EWOULDBLOCK ? LockState::Busy : LockState::Unavailable;
        }
    }
    return g_lock == LockState::Busy;
}

}  // namespace vt::kernel
