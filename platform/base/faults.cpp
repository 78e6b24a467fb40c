#include "platform/base/faults.h"

#include <charconv>
#include <map>

namespace vt::faults {
namespace {

struct Rule {
    unsigned failAt = 1;  // the Nth call fails
    unsigned calls = 0;
};

std::map<std::string, Rule, std::less<>>& Rules() {
    static std::map<std::string, Rule, std::less<>> rules;
    return rules;
}

bool ParseOne(std::string_view item, std::string* error) {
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
    Rules()[std::string(name)] = Rule{n, 0};
    return true;
}

}  // namespace

bool Configure(std::string_view list, std::string* error) {
    Reset();
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        if (!item.empty() && !ParseOne(item, error)) {
            Reset();
            return false;
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return true;
}

void Reset() { Rules().clear(); }

namespace {
int g_platformDepth = 0;
}

PlatformScope::PlatformScope() { ++g_platformDepth; }
PlatformScope::~PlatformScope() { --g_platformDepth; }
ProgramScope::ProgramScope() : saved_(g_platformDepth) { g_platformDepth = 0; }
ProgramScope::~ProgramScope() { g_platformDepth = saved_; }
bool InPlatformScope() { return g_platformDepth > 0; }

bool Hit(std::string_view call) {
    auto& rules = Rules();
    if (rules.empty() || g_platformDepth > 0) return false;
    auto it = rules.find(call);
    if (it == rules.end()) return false;
    return ++it->second.calls == it->second.failAt;
}

}  // namespace vt::faults
