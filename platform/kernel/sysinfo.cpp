// System facts: free memory, processor flags, version, tick count, the
// Windows directory.  Each can be fixed by a host option for tests.
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/faults.h"
#include "platform/base/host.h"
#include "platform/base/options.h"
#include "platform/base/trace.h"
#include "platform/kernel/windir.h"
#include "platform/win16.h"

namespace {

// MemAvailable of /proc/meminfo in bytes, or 0 when it cannot be read.
uint64_t HostAvailableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    std::string unit;
    while (in >> key >> kb) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return kb * 1024;
    }
    return 0;
}

}  // namespace

DWORD WINAPI GetFreeSpace(UINT fuFlags) {
    VT_FAULT("GetFreeSpace", 0);
    (void)fuFlags;
    const auto& opt = vt::host::TheOptions();
    if (opt.freeMemory) return *opt.freeMemory;
    uint64_t bytes = HostAvailableMemory();
    if (bytes == 0) bytes = 16u << 20;  // no /proc: report a comfortable 16 MB
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
}

DWORD WINAPI GetWinFlags(void) {
    VT_FAULT("GetWinFlags", 0);
    switch (vt::host::TheOptions().cpu) {
        case 286: return WF_CPU286 | WF_PMODE | WF_STANDARD;
        case 386: return WF_CPU386 | WF_PMODE | WF_ENHANCED;
        default: return WF_CPU486 | WF_PMODE | WF_ENHANCED | WF_80x87;
    }
}

// Low byte the major version, next byte the minor; the high word is the DOS
// version (5.0) underneath, as Windows reports it.
DWORD WINAPI GetVersion(void) {
    VT_FAULT("GetVersion", 0);
    const auto& opt = vt::host::TheOptions();
    WORD win = static_cast<WORD>((opt.winverMajor & 0xFF) | ((opt.winverMinor & 0xFF) << 8));
    return static_cast<DWORD>(win) | (0x0500ul << 16);
}

DWORD WINAPI GetTickCount(void) {
    VT_FAULT("GetTickCount", 0);
    if (auto* host = vt::host::Current()) return host->Now();
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The length copied, or the size needed (NUL included) when the buffer is too small.
UINT WINAPI GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath) {
    VT_FAULT("GetWindowsDirectory", 0);
    std::string dir = vt::text::Utf8ToCp1252(vt::kernel::WindowsDirectory().string());
    if (dir.size() + 1 > 0xFFFF) return 0;
    if (!lpszSysPath || cbSysPath < dir.size() + 1) return static_cast<UINT>(dir.size() + 1);
    std::memcpy(lpszSysPath, dir.c_str(), dir.size() + 1);
    return static_cast<UINT>(dir.size());
}
