// The --fail list: several #N for one call, names that are no call the
// program makes, and the list of the program's calls kept true to the
// sources (every name has a fault hook in the platform and a call in the
// program; no hooked call of the program is missing).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/base/faults.h"

namespace {

namespace faults = vt::faults;
namespace fs = std::filesystem;

TEST(FaultList, SeveralNumbersForOneCallAllFail) {
    ASSERT_TRUE(faults::Configure("LoadString#2,LoadString#4,LoadString", nullptr, true));
    std::vector<bool> hits;
    for (int i = 0; i < 5; i++) hits.push_back(faults::Hit("LoadString"));
    EXPECT_EQ(hits, (std::vector<bool>{true, true, false, true, false}));
    faults::Reset();
}

TEST(FaultList, NamesTheProgramNeverCallsAreRefused) {
    struct Row {
        const char* list;
        const char* named;
    };
    const Row rows[] = {{"NoSuchCall", "NoSuchCall"},
                        {"GetPixel", "GetPixel"},  // hooked, but the program never calls it
                        {"SetTimer,bitblt", "bitblt"},  // names match exactly, as the trace writes them
                        {"BitBlt#2,Frobnicate#1", "Frobnicate"}};
    for (const Row& r : rows) {
        std::string error;
        EXPECT_FALSE(faults::Configure(r.list, &error, true)) << r.list;
        EXPECT_NE(error.find(r.named), std::string::npos) << error;
        EXPECT_FALSE(faults::Hit("SetTimer")) << "a refused list configures nothing";
    }
    EXPECT_TRUE(faults::Configure("SetTimer#2,BitBlt", nullptr, true));
    faults::Reset();
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::set<std::string> Matches(const fs::path& root, const std::regex& re, int group) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::string text = Slurp(e.path());
        for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.insert((*it)[group]);
    }
    return out;
}

TEST(FaultList, ProgramCallsMatchTheSources) {
    const fs::path src = VT_SOURCE_DIR;
    std::set<std::string> hooked =
        Matches(src / "platform", std::regex(R"((VT_FAULT|VT_USER_ENTRY|faults::Hit)\("([A-Za-z_0-9]+)\")"), 2);
    std::set<std::string> listed;
    for (std::string_view n : faults::ProgramCalls()) listed.insert(std::string(n));
    std::set<std::string> called;
    for (const char* dir : {"shell", "password", "scene", "setup"})
        for (const std::string& n : hooked) {
            std::regex call("(^|[^A-Za-z_0-9])" + n + R"(\s*\()");
            if (!Matches(src / dir, call, 0).empty()) called.insert(n);
        }
    for (const std::string& n : listed) {
        EXPECT_TRUE(hooked.count(n)) << n << " has no fault hook";
        EXPECT_TRUE(called.count(n)) << n << " is not called by the program";
    }
    for (const std::string& n : called) EXPECT_TRUE(listed.count(n)) << n << " is missing from the list";
}

}  // namespace
