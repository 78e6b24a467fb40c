#include "platform/base/trace.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/base/replace_file.h"
#include "platform/base/host.h"

namespace vt::trace {
namespace {

std::unique_ptr<files::ReplacingFile> g_out;  // the trace file, put in place by Close
std::FILE* g_file = nullptr;                   // writes to it
bool g_capture = false;
bool g_writeFailed = false;  // a line of the open trace file was lost
int g_writeErrno = 0;        // why the first one was
std::string g_path;          // the file as named
std::string g_captured;
// The end of the run may be written from the signal watcher's thread.
std::mutex g_mutex;

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : text::Cp1252ToUtf8(s)) {
        // Tested as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative and
        // fall into the control character branch below.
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

bool Open(const std::string& path, std::string& error) {
    Close();
    auto out = files::ReplacingFile::Create(path, error);
    if (!out) return false;
    int fd = ::dup(out->Fd());
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    // A run that ends by returning from main, before the host's end, puts
    // its trace in place too.
    static bool registered = (std::atexit([] { Close(); }), true);
    (void)registered;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_out = std::move(out);
    g_file = f;
    g_path = path;
    g_writeFailed = false;
    return true;
}

bool Close() {
    std::lock_guard<std::mutex> lock(g_mutex);
    int lost = g_writeFailed ? g_writeErrno : 0;
    if (g_file && std::fclose(g_file) != 0 && !lost) lost = errno ? errno : EIO;
    g_file = nullptr;
    g_writeFailed = false;
    std::string error;
    if (g_out && lost) {
        // A trace that lost lines is not put in place: the old one stays.
        error = "cannot write the whole trace to '" + g_path + "' (" + std::strerror(lost) + "); the file there is kept";
    } else if (g_out && !g_out->Commit(error)) {
        lost = errno;
    }
    g_out.reset();
    if (lost) std::fprintf(stderr, "vantrel: --trace: %s\n", error.c_str());
    return !lost;
}

bool Enabled() { return g_file != nullptr || g_capture; }

// Turning capture off also clears the text, so read Captured() first.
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
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_capture) g_captured += line;
    if (g_file) {
        // A full disk must not pass unnoticed: the run's end reports it.
        if ((std::fputs(line.c_str(), g_file) < 0 || std::fflush(g_file) != 0) && !g_writeFailed) {
            g_writeFailed = true;
            g_writeErrno = errno ? errno : EIO;
        }
    }
}

}  // namespace vt::trace
