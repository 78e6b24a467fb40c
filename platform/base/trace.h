// The trace: JSON lines, one object per event, each with "t" (milliseconds
// since start, from the host's clock) and "ev".  Strings given here are code
// page 1252 and are written as UTF-8.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vt::trace {

struct Field {
    std::string_view key;
    std::variant<int64_t, std::string_view, bool> value;
    Field(std::string_view k, long long v) : key(k), value(int64_t{v}) {}
    Field(std::string_view k, long v) : key(k), value(int64_t{v}) {}
    Field(std::string_view k, int v) : key(k), value(int64_t{v}) {}
    Field(std::string_view k, short v) : key(k), value(int64_t{v}) {}
    Field(std::string_view k, unsigned long v) : key(k), value(static_cast<int64_t>(v)) {}
    Field(std::string_view k, unsigned v) : key(k), value(int64_t{v}) {}
    Field(std::string_view k, unsigned short v) : key(k), value(int64_t{v}) {}
    Field(std::string_view k, bool v) : key(k), value(v) {}
    Field(std::string_view k, std::string_view v) : key(k), value(v) {}
    Field(std::string_view k, const char* v) : key(k), value(std::string_view(v ? v : "")) {}
    Field(std::string_view k, const std::string& v) : key(k), value(std::string_view(v)) {}
};

// Opens the trace file: its lines go to a temporary file beside `path`
// during the run (".NAME.XXXXXX"), which Close puts in place.  False with
// a message when it cannot be written.
bool Open(const std::string& path, std::string& error);
// Closes the trace file and puts it in place; false, said on stderr, when
// a line could not be written (the file that was at the path stays).  Runs
// by itself at exit.
bool Close();
bool Enabled();
// Writes one event line at once (flushed, so a crash keeps what came before).
void Emit(std::string_view ev, std::initializer_list<Field> fields = {});
// Every line written so far, for tests that trace into memory.
void CaptureToMemory(bool on);
const std::string& Captured();


}  // namespace vt::trace
