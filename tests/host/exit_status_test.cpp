// The exit statuses have one list (platform/base/exit_status.h); --help, the
// manual page's EXIT STATUS section and the README's list of them each give
// exactly that list's statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/base/cmdline.h"
#include "platform/base/exit_status.h"

namespace {

namespace fs = std::filesystem;

std::string ReadSource(const char* rel) {
    std::ifstream in(fs::path(VT_SOURCE_DIR) / rel);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::set<int> TheStatuses() {
    std::set<int> all;
    for (const vt::ExitStatusMeaning& e : vt::kExitStatuses) all.insert(e.status);
    return all;
}

// The numbers of the lines that match `item` (its first group) from the
// line that matches `start` to the first line after it that matches `end`.
std::set<int> ListedStatuses(const std::string& doc, const std::regex& start, const std::regex& item,
                             const std::regex& end) {
    std::set<int> listed;
    std::istringstream in(doc);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside) {
            inside = std::regex_search(line, start);
            continue;
        }
        if (std::regex_search(line, end)) break;
        std::smatch m;
        if (std::regex_search(line, m, item)) listed.insert(std::stoi(m[1]));
    }
    return listed;
}

std::string Names(const std::set<int>& s) {
    std::string out;
    for (int n : s) out += " " + std::to_string(n);
    return out;
}

TEST(ExitStatus, TheListHasEachStatusOnceWithAMeaning) {
    std::set<int> seen;
    for (const vt::ExitStatusMeaning& e : vt::kExitStatuses) {
        EXPECT_TRUE(seen.insert(e.status).second) << e.status << " twice";
        EXPECT_GE(int(e.status), 0);
        EXPECT_LE(int(e.status), 255) << "a status reaches Linux as one byte";
        ASSERT_NE(e.meaning, nullptr);
        EXPECT_GT(std::string(e.meaning).size(), 10u) << e.status;
    }
    EXPECT_EQ(seen.count(vt::kExitOk), 1u);
    EXPECT_EQ(seen.count(vt::kExitFailureReport), 1u);
}

TEST(ExitStatus, EachDocumentListsEveryStatusAndNoOther) {
    struct Doc {
        const char* name;
        std::string text;
        std::regex start, item, end;
    };
    const Doc docs[] = {
        {"--help", vt::host::UsageText(), std::regex("^Exit status:$"), std::regex(R"(^  (\d+) +\S)"),
         std::regex("^\\S")},
        {"docs/vantrel.6", ReadSource("docs/vantrel.6"), std::regex(R"(^\.SH EXIT STATUS)"),
         std::regex(R"(^\.B (\d+)$)"), std::regex(R"(^\.SH )")},
        {"README.md", ReadSource("README.md"), std::regex("^(#+ )?Exit status", std::regex::icase),
         std::regex(R"(^[-*] `(\d+)`)"), std::regex(R"(^(#|[^-*\s]))")},
    };
    for (const Doc& d : docs) {
        SCOPED_TRACE(d.name);
        ASSERT_FALSE(d.text.empty());
        const std::set<int> listed = ListedStatuses(d.text, d.start, d.item, d.end);
        EXPECT_EQ(listed, TheStatuses()) << "listed:" << Names(listed) << "\nthe enum:" << Names(TheStatuses());
    }
}

// The check itself: a list that lacks a status, or has one more, fails.
TEST(ExitStatus, TheCheckSeesAMissingAndAnExtraStatus) {
    const std::regex start("^Exit status:$"), item(R"(^  (\d+) +\S)"), end("^\\S");
    const std::string text = "x\nExit status:\n  0    ok\n  2    usage\n  9    other\n\nnext\n  3    not in it\n";
    EXPECT_EQ(ListedStatuses(text, start, item, end), (std::set<int>{0, 2, 9}));
}

}  // namespace
