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

void ForgetInstanceLockForTests() {
    if (g_lockFd >= 0) ::close(g_lockFd);
    g_lockFd = -1;
    g_lock = LockState::Unknown;
}

bool AnotherInstanceRuns() {
    if (g_lock == LockState::Unknown) {
        // A read-only Windows directory, or something else in the lock's
        // place, moves the lock, never drops it.
        int fd = OpenLockFile("vantrel.lock");
        if (fd < 0) {
            std::fprintf(stderr, "vantrel: cannot open the instance lock for %s: %s; running without it\n",
                         WindowsDirectory().c_str(), std::strerror(errno));
            g_lock = LockState::Unavailable;
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            g_lockFd = fd;
            g_lock = LockState::Held;
        } else {
            int err = errno;
            ::close(fd);
            g_lock = err == EWOULDBLOCK ? LockState::Busy : LockState::Unavailable;
        }
    }
    return g_lock == LockState::Busy;
}

}  // namespace vt::kernel
