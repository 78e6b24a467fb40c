// Fuzzes the profile reader's numbers: ParseInt against a plain model of
// Windows 3.1's reading (leading blanks, an optional minus, the digits up to
// the first non-digit, 16 bits), and GetPrivateProfileInt on a file holding
// the value, which must read what ParseInt reads of the trimmed value.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/options.h"
#include "platform/win16.h"

// Compiled in so that libFuzzer's coverage sees the reader's branches.
#include "platform/kernel/profile_text.cpp"

namespace {

unsigned Model(const std::string& v) {
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    bool negative = i < v.size() && v[i] == '-';
    if (negative) ++i;
    unsigned long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = (n * 10 + unsigned(v[i] - '0')) % 65536;
    return unsigned(negative ? (65536 - n) % 65536 : n);
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "number property violated: %s\n", what);
        std::abort();
    }
}

std::string Dir() {
    static std::string dir = [] {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        std::string tmpl = base + "/vt-fuzz-numbers-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        vt::host::TheOptions().windir = tmpl;
        return tmpl;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string value(reinterpret_cast<const char*>(data), size);
    unsigned got = vt::kernel::profile::ParseInt(value);
    Check(got == Model(value), "ParseInt differs from the model");
    Check(got <= 0xFFFF, "more than 16 bits");
    // Through the file: a value is one line, so it ends at the first break.
    std::string line = value.substr(0, value.find_first_of("\r\n"));
    { std::ofstream(Dir() + "/Numbers.Ini", std::ios::binary | std::ios::trunc) << "[S]\r\nK=" << line << "\r\n"; }
    UINT read = GetPrivateProfileInt("S", "K", 12345, "Numbers.Ini");
    std::string trimmed = line;
    size_t a = trimmed.find_first_not_of(" \t");
    trimmed = a == std::string::npos ? "" : trimmed.substr(a, trimmed.find_last_not_of(" \t") - a + 1);
    Check(read == Model(trimmed), "GetPrivateProfileInt reads another number");
    return 0;
}
