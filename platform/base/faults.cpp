/*
 * Counts the program's calls by name and tells which of them have to fail. Configure turns a list
 * such as "BitBlt#3,GetDC" into rules, and detail::HitRule counts each call against its rule.
 * PlatformScope suspends the counting and ProgramScope resumes it for one numbered turn, then
 * restores the state around it. Rules, depth and turn numbers are plain globals without a lock, so
 * their users must not run at the same time on several threads.
 */
#include "platform/base/faults.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <set>

#include "platform/base/trace.h"

namespace vt::faults {
namespace {

// One rule serves all entries for a name: "BitBlt#2,BitBlt#5" gives failAt {2, 5} with a single
// count, and a repeated number has no further effect.
struct Rule {
    std::set<unsigned> failAt;  // the Nth calls that fail
    unsigned calls = 0;
};

// The Win16 functions the program calls that can be made to fail, sorted.
// A name outside this list could never take effect, so --fail refuses it.
constexpr std::string_view kProgramCalls[] = {
    "AnsiUpper", "BeginPaint", "BitBlt", "CombineRgn", "CreateBitmap", "CreateCompatibleBitmap",
    "CreateCompatibleDC", "CreateDIBitmap", "CreatePalette", "CreatePatternBrush", "CreateRectRgn",
    "CreateRectRgnIndirect", "CreateWindowEx", "DefDlgProc", "DefWindowProc", "DeleteDC",
    "DeleteObject", "DestroyIcon", "DialogBox", "DispatchMessage", "EnableWindow", "EndDialog",
    "EndPaint", "FindResource", "FreeProcInstance", "FreeResource", "GetDC", "GetDeviceCaps",
    "GetDlgItem", "GetFreeSpace", "GetFreeSystemResources", "GetMessage", "GetNearestColor",
    "GetObject", "GetPaletteEntries", "GetParent", "GetPrivateProfileInt", "GetPrivateProfileString",
    "GetStockObject", "GetSysModalWindow", "GetTextExtent", "GetVersion", "GetWinFlags",
    "GetWindowText", "GlobalAlloc", "GlobalFree", "GlobalLock", "GlobalUnlock", "InvalidateRect",
    "KillTimer", "LoadBitmap", "LoadIcon", "LoadResource", "LoadString", "LockResource",
    "MakeProcInstance", "MessageBeep", "MessageBox", "PatBlt", "PeekMessage", "PostMessage",
    "RealizePalette", "RegisterClass", "ReleaseDC", "SelectClipRgn", "SelectObject", "SelectPalette",
    "SendMessage", "SetBkColor", "SetFocus", "SetPixel", "SetScrollPos", "SetScrollRange",
    "SetSystemPaletteUse", "SetTextColor", "SetTimer", "SetWindowLong", "SetWindowText", "StretchBlt",
    "TextOut", "TranslateMessage", "UnlockResource", "UnrealizeObject", "UnregisterClass", "WinHelp",
    "WritePrivateProfileString", "lstrcmpi", "lstrcpy", "lstrcpyn", "lstrlen", "wsprintf",
};

std::map<std::string, Rule, std::less<>>& Rules() {
    static std::map<std::string, Rule, std::less<>> rules;
    return rules;
}

// Without '#' the first call fails; "BitBlt#" and "BitBlt#0" are refused. The rule is stored only
// after every check has passed, and error may be null.
bool ParseOne(std::string_view item, std::string* error, bool onlyProgramCalls) {
    std::string_view name = item;
    unsigned n = 1;
    if (auto hash = item.find('#'); hash != std::string_view::npos) {
        name = item.substr(0, hash);
        std::string_view num = item.substr(hash + 1);
        auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), n);
        if (ec != std::errc() || p != num.data() + num.size() || n == 0) {
            if (error) *error = "bad call number in '" + std::string(item) + "'";
            return false;
        }
    }
    if (name.empty()) {
        if (error) *error = "empty call name in fault list";
        return false;
    }
    if (onlyProgramCalls && !IsProgramCall(name)) {
        if (error) *error = "'" + std::string(name) + "' is no Win16 function the program calls that can fail";
        return false;
    }
    Rules()[std::string(name)].failAt.insert(n);
    // Without this flag Hit would not call HitRule at all.
    detail::anyRules = true;
    return true;
}

}  // namespace

bool IsProgramCall(std::string_view name) {
    // The binary search needs kProgramCalls in byte order, with capitals before small letters,
    // which is why "lstrcmpi" follows "WritePrivateProfileString". A name added out of order might
    // not be found.
    return std::binary_search(std::begin(kProgramCalls), std::end(kProgramCalls), name);
}

std::vector<std::string_view> ProgramCalls() { return {std::begin(kProgramCalls), std::end(kProgramCalls)}; }

bool Configure(std::string_view list, std::string* error, bool onlyProgramCalls) {
    // Old rules and their counts go first, and a bad item clears the new ones too, so a failed
    // call leaves no rules. Empty items, as in "GetDC,,BitBlt", are skipped.
    Reset();
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        if (!item.empty() && !ParseOne(item, error, onlyProgramCalls)) {
            Reset();
            return false;
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return true;
}

bool detail::anyRules = false;

void Reset() {
    // The call counts live in the rules, so this sets them back as well.
    Rules().clear();
    detail::anyRules = false;
}

namespace {
int g_platformDepth = 0;
unsigned g_turn = 0;      // the innermost program turn, 0 outside any
unsigned g_lastTurn = 0;  // the number the latest turn was given
void (*g_turnEndHook)() = nullptr;
}  // namespace

PlatformScope::PlatformScope() { ++g_platformDepth; }
PlatformScope::~PlatformScope() { --g_platformDepth; }
// The depth is saved and set to 0, not lowered by one, because several PlatformScopes may be open
// around this turn. Turn numbers are not reused on return: inside turn 5 a nested turn gets 6,
// then 5 is current again, and the next new turn is 7.
ProgramScope::ProgramScope() : saved_(g_platformDepth), savedTurn_(g_turn) {
    g_platformDepth = 0;
    g_turn = ++g_lastTurn;
    if (g_turn == 0) g_turn = ++g_lastTurn;  // 0 means no turn, even after wrapping
}
ProgramScope::~ProgramScope() {
    // The hook runs before the restore, so it still sees the number of the turn that is ending.
    if (g_turnEndHook) g_turnEndHook();
    g_platformDepth = saved_;
    g_turn = savedTurn_;
}
bool InPlatformScope() { return g_platformDepth > 0; }
unsigned CurrentProgramTurn() { return g_turn; }
void SetProgramTurnEndHook(void (*hook)()) { g_turnEndHook = hook; }

bool detail::HitRule(std::string_view call) {
    auto& rules = Rules();
    // The platform's own calls leave before the count, so they do not shift which program call is
    // the Nth.
    if (rules.empty() || g_platformDepth > 0) return false;
    auto it = rules.find(call);
    if (it == rules.end()) return false;
    // Every call of a named function counts, failing or not: with "BitBlt#3" the first two return
    // false, the third true and the fourth false again.
    unsigned n = ++it->second.calls;
    if (!it->second.failAt.count(n)) return false;
    // Every injected failure shows in the trace, whatever the call traces itself.
    trace::Emit("fault", {{"call", call}, {"n", static_cast<int64_t>(n)}});
    return true;
}

}  // namespace vt::faults
