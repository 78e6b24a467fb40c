#include "platform/hosts/saver_protection.h"

#include <cstdlib>
#include <string>

#include "platform/kernel/profile.h"
#include "platform/kernel/resources.h"

namespace vt::host {
namespace {

// The program's own names for its profile values, from its string table:
// the file (string 80), the saver's section (prefix 94, a full stop, the
// saver's name 128) and the protection key (92).  The shared password's
// section and key are constants of the program's, as here.
std::string String(UINT id) { return std::string(kernel::StringResource(id)); }

std::string ReadValue(const std::string& section, const std::string& key) {
    return kernel::ReadProfileValue(String(80).c_str(), section.c_str(), key.c_str()).value_or("");
}

}  // namespace

bool SaverIsProtected() {
    // GetPrivateProfileInt's reading: the leading number, 0 when there is none.
    std::string flag = ReadValue(String(94) + "." + String(128), String(92));
    bool on = std::strtol(flag.c_str(), nullptr, 10) != 0;
    // The prompt shows only when a password is stored.  Its stored form is
    // wiped at once: only whether there is one matters here.
    std::string stored = ReadValue("ScreenSaver", "Password");
    bool any = !stored.empty();
    volatile char* p = stored.data();
    for (size_t i = 0; i < stored.size(); ++i) p[i] = 0;
    return on && any;
}

}  // namespace vt::host
