// Fuzzes the headless host's script parser: any text is accepted or refused
// with a message naming a line, never a crash or a hang; accepted commands
// name lines of the text in order, and the text parses the same again.
#include <cstdio>
#include <cstdlib>
#include <string>

// Compiled in so that libFuzzer's coverage sees the parser's branches.
#include "platform/hosts/script.cpp"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "script property violated: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    vt::host::Script script;
    std::string error;
    bool ok = vt::host::ParseScript(text, script, error);
    if (!ok) {
        Check(error.compare(0, 5, "line ") == 0, "a refusal names no line");
        return 0;
    }
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    int last = 0;
    for (const auto& c : script.commands) {
        Check(c.line > last && size_t(c.line) <= lines, "a command names a line out of order or range");
        Check(vt::host::ScriptCommandName(c.kind) != nullptr, "a command kind has no name");
        last = c.line;
    }
    vt::host::Script again;
    Check(vt::host::ParseScript(text, again, error) && again.commands.size() == script.commands.size(),
          "the same text parses differently");
    return 0;
}
