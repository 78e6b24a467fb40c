// WinHelp: finds the help file among the module's resources (type
// "HELPFILE", named by the file name), parses it and shows it in the help
// window; every request is traced as a "help" event.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/codepage.h"
#include "platform/base/faults.h"
#include "platform/base/trace.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/controls/controls.h"
#include "platform/user/controls/helpfile.h"
#include "platform/user/controls/helpwindow.h"
#include "platform/user/wnd.h"

namespace vt::user {
namespace {

void TraceHelp(std::string_view file, const char* command, DWORD data, bool ok) {
    trace::Emit("help", {{"file", file}, {"command", command}, {"data", static_cast<long long>(data)},
                         {"ok", ok}});
}

// The parsed help file, or nothing when the resource is missing or is not a
// help file (the reason goes to stderr: it is the author's fault, not the
// user's).
std::optional<help::HelpFile> LoadHelpFile(const std::string& name) {
    const kernel::ResourceEntry* entry = kernel::LookupResource("HELPFILE", name.c_str());
    if (!entry || !entry->data) return std::nullopt;
    std::string_view bytes(reinterpret_cast<const char*>(entry->data), entry->size);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    help::ParseResult parsed = help::ParseHelpFile(text::Utf8ToCp1252(bytes));
    if (!parsed.file) {
        std::fprintf(stderr, "vantrel: help file %s, line %d: %s\n", name.c_str(), parsed.line,
                     parsed.error.c_str());
        return std::nullopt;
    }
    return parsed.file;
}

bool SameFile(const std::string& a, const std::string& b) { return lstrcmpi(a.c_str(), b.c_str()) == 0; }

}  // namespace
}  // namespace vt::user

BOOL WINAPI WinHelp(HWND hwnd, LPCSTR lpszHelpFile, UINT fuCommand, DWORD dwData) {
    VT_USER_ENTRY("WinHelp", FALSE);
    if ((hwnd && !IsWindow(hwnd)) || !lpszHelpFile || IS_INTRESOURCE(lpszHelpFile) || !*lpszHelpFile)
        return FALSE;
    std::string name(lpszHelpFile);
    switch (fuCommand) {
        case HELP_QUIT: {
            // The caller no longer needs this file: its window goes, a window
            // showing another file stays.
            if (vt::user::SameFile(vt::user::HelpFileShown(), name)) vt::user::CloseHelpWindow();
            vt::user::TraceHelp(name, "quit", dwData, true);
            return TRUE;
        }
        case HELP_INDEX:
        case HELP_CONTEXT: {
            bool index = fuCommand == HELP_INDEX;
            const char* command = index ? "index" : "context";
            auto file = vt::user::LoadHelpFile(name);
            bool ok = file && vt::user::ShowHelp(name, std::move(*file), index, dwData);
            vt::user::TraceHelp(name, command, dwData, ok);
            return ok ? TRUE : FALSE;
        }
        default: return FALSE;
    }
}
