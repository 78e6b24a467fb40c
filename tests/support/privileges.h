// Taking privileges away in a test's child process: root without the
// capabilities that let it read and write any file, or another user.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <grp.h>
#include <unistd.h>

#include <cstdint>

namespace vt::test {

// Drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from this process, and from
// what a program it executes may have, so that mode bits bind root as they
// bind anyone (a file of mode 000 cannot be opened).  True when this process
// is root and now lacks them; a user other than root lacks them already.
inline bool DropFileAccessOverride() {
    if (geteuid() != 0) return true;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    const uint32_t mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    for (__user_cap_data_struct& d : data) {
        d.effective &= ~mask;
        d.permitted &= ~mask;
        d.inheritable &= ~mask;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// Becomes `uid`:`gid` with no other groups (root only); false when that fails.
inline bool BecomeUser(uid_t uid, gid_t gid) {
    return setgroups(0, nullptr) == 0 && setresgid(gid, gid, gid) == 0 && setresuid(uid, uid, uid) == 0;
}

}  // namespace vt::test
