// Fuzzes the profile reader and writer.  The input is split into a request
// (an operation, a section, a key and a value) and the bytes of the file.
// After the write, the written key reads back as written (or is gone after a
// delete) and every other entry of the file reads as it did before; the file
// on disk holds exactly what the editor produced.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/options.h"
#include "platform/win16.h"

// The editor is compiled into this file so that libFuzzer's coverage sees its
// branches (the kernel library itself is built without instrumentation).
#include "platform/kernel/profile_text.cpp"

namespace {

namespace profile = vt::kernel::profile;

std::string Dir() {
    static std::string dir = [] {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        std::string tmpl = base + "/vt-fuzz-profile-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        vt::host::TheOptions().windir = tmpl;
        return tmpl;
    }();
    return dir;
}

std::string CString(std::string s) {
    s.resize(std::strlen(s.c_str()));  // what a C caller can pass
    return s;
}

// Every section name that the file's lines name, as the reader would match it.
std::vector<std::string> SectionNames(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos || line[a] != '[') continue;
        size_t close = line.find(']', a);
        std::string name = line.substr(a + 1, close == std::string::npos ? std::string::npos : close - a - 1);
        if (!name.empty() && name.back() == '\r' && close == std::string::npos) name.pop_back();
        names.push_back(name);
    }
    return names;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "profile property violated: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    int op = in.ConsumeIntegralInRange(0, 3);  // 0, 1 set; 2 delete key; 3 delete section
    std::string section = CString(in.ConsumeRandomLengthString(40));
    std::string key = CString(in.ConsumeRandomLengthString(40));
    std::string value = CString(in.ConsumeRandomLengthString(80));
    std::string before = in.ConsumeRemainingBytesAsString();
    const char* k = op == 3 ? nullptr : key.c_str();
    const char* v = op >= 2 ? nullptr : value.c_str();

    std::string path = Dir() + "/Fuzz.Ini";
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << before; }
    BOOL ok = WritePrivateProfileString(section.c_str(), k, v, "Fuzz.Ini");
    std::ifstream file(path, std::ios::binary);
    std::string onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    if (!profile::ValidWrite(section, k, v)) {
        Check(!ok, "an invalid request was accepted");
        Check(onDisk == before, "a refused write changed the file");
        return 0;
    }
    Check(ok, "a valid write failed");
    std::string after = profile::ApplyWrite(before, section, k, v);
    Check(onDisk == after, "the file differs from the edit");

    if (op <= 1) {
        auto got = profile::FindValue(after, section, key);
        Check(got && *got == Trim(value), "the written value does not read back");
        char buf[128];
        GetPrivateProfileString(section.c_str(), key.c_str(), "\x01", buf, sizeof buf, "Fuzz.Ini");
        Check(std::string(buf) == CString(Trim(value)).substr(0, sizeof buf - 1), "the call reads another value");
    } else if (op == 2) {
        Check(!profile::FindValue(after, section, key), "a deleted key still reads");
    } else {
        Check(profile::ListKeys(after, section).empty(), "a deleted section still has keys");
    }
    // Every other entry reads as before.
    for (const std::string& s : SectionNames(before)) {
        bool sameSection = vt::kernel::EqualNoCase(Trim(s), Trim(section));
        if (sameSection && op == 3) continue;
        for (const std::string& other : profile::ListKeys(before, s)) {
            if (sameSection && vt::kernel::EqualNoCase(other, Trim(key))) continue;
            Check(profile::FindValue(after, s, other) == profile::FindValue(before, s, other),
                  "another entry changed");
        }
    }
    // Two edits of one section chained through the section's place, as held
    // writes are made, give what two separate edits give.
    if (op <= 2) {
        std::string chained = before;
        size_t hint = std::string::npos;
        profile::EditInPlace(chained, section, k, v, &hint);
        if (profile::ValidWrite(section, "Second", value.c_str())) {
            profile::EditInPlace(chained, section, "Second", value.c_str(), &hint);
            Check(chained == profile::ApplyWrite(after, section, "Second", value.c_str()),
                  "chained edits differ from separate ones");
        }
    }
    (void)profile::ParseInt(value);
    return 0;
}
