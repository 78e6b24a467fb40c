#include "platform/base/trace.h"

#include <cstdio>

#include "platform/base/host.h"

namespace vt::trace {
namespace {

std::FILE* g_file = nullptr;
bool g_capture = false;
bool g_writeFailed = false;  // a line of the open trace file was lost
std::string g_captured;

// The upper half of code page 1252, as Unicode code points (0 where undefined).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : Cp1252ToUtf8(s)) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        uint32_t cp = u;
        if (u >= 0x80 && u < 0xA0) cp = kCp1252High[u - 0x80] ? kCp1252High[u - 0x80] : u;
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        auto u = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t len;
        if (u < 0x80) {
            cp = u, len = 1;
        } else if ((u & 0xE0) == 0xC0 && i + 1 < s.size()) {
            cp = ((u & 0x1F) << 6) | (s[i + 1] & 0x3F), len = 2;
        } else if ((u & 0xF0) == 0xE0 && i + 2 < s.size()) {
            cp = ((u & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F), len = 3;
        } else if ((u & 0xF8) == 0xF0 && i + 3 < s.size()) {
            cp = 0x110000, len = 4;
        } else {
            cp = '?', len = 1;
        }
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == cp) mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

bool Open(const std::string& path) {
    Close();
    g_file = std::fopen(path.c_str(), "w");
    g_writeFailed = false;
    return g_file != nullptr;
}

bool Close() {
    bool ok = !g_writeFailed;
    if (g_file && std::fclose(g_file) != 0) ok = false;
    g_file = nullptr;
    g_writeFailed = false;
    return ok;
}

bool Enabled() { return g_file != nullptr || g_capture; }

void CaptureToMemory(bool on) {
    g_capture = on;
    g_captured.clear();
}

const std::string& Captured() { return g_captured; }

void Emit(std::string_view ev, std::initializer_list<Field> fields) {
    if (!Enabled()) return;
    std::string line = "{\"t\":";
    host::Host* h = host::Current();
    line += std::to_string(h ? h->Now() : 0);
    line += ",\"ev\":";
    AppendJsonString(line, ev);
    for (const Field& f : fields) {
        line += ',';
        AppendJsonString(line, f.key);
        line += ':';
        if (auto* i = std::get_if<int64_t>(&f.value)) {
            line += std::to_string(*i);
        } else if (auto* b = std::get_if<bool>(&f.value)) {
            line += *b ? "true" : "false";
        } else {
            AppendJsonString(line, std::get<std::string_view>(f.value));
        }
    }
    line += "}\n";
    if (g_capture) g_captured += line;
    if (g_file) {
        // A full disk must not pass unnoticed: the run's end reports it.
        if (std::fputs(line.c_str(), g_file) < 0 || std::fflush(g_file) != 0) g_writeFailed = true;
    }
}

}  // namespace vt::trace
