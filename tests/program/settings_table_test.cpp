// The one table of the saver's settings (platform/base/saver_settings.h)
// against the program that owns them (the keys and defaults the settings
// store loads, the setup dialog's ranges and page steps) and the usage text.  The option parser
// is built from the table; the XScreenSaver form is checked against it by the
// install test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/base/cmdline.h"
#include "platform/base/options.h"
#include "platform/base/saver_settings.h"
#include "platform/kernel/diag.h"
#include "platform/kernel/resource_table.h"
#include "scene/vantrel.h"

extern const vt::kernel::ResourceModule vt_resources_vt_res_vantrel;

namespace {

namespace fs = std::filesystem;
using vt::host::SaverSetting;
using vt::host::SaverSettings;

std::string ReadSource(const char* rel) {
    std::ifstream in(fs::path(VT_SOURCE_DIR) / rel);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SettingsTable, KeysAndDefaultsAreTheSettingsStores) {
    const fs::path dir = fs::temp_directory_path() / ("vt-table-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    vt::host::TheOptions().windir = dir.string();
    vt::host::TheOptions().cpu = 486;
    vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel);
    hInst = vt::kernel::ModuleInstance();
    LoadProfileNames();
    LoadSettings();  // no Control.Ini: every value is its default
    auto table = SaverSettings();
    ASSERT_EQ(table.size() + 1, size_t(NUM_SETTINGS));
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].option);
        EXPECT_STREQ(aSettings[i].szKey, table[i].key);
        EXPECT_EQ(aSettings[i].nValue, WORD(table[i].byDefault));
    }
    EXPECT_STREQ(aSettings[table.size()].szKey, vt::host::kScrollingKey);
    EXPECT_EQ(aSettings[table.size()].nValue, 1) << "the mountains scroll by default";
    fs::remove_all(dir);
    vt::host::TheOptions().windir.clear();
}

// The dialog's rows are a table of the program's own; they are read from its
// source, so that a range changed on one side only fails here.
TEST(SettingsTable, RangesAndPageStepsAreTheSetupDialogs) {
    const std::string src = ReadSource("setup/config.cpp");
    const std::regex rowRe(R"(\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*\},)");
    const size_t start = src.find("aScrollRows[] = {");
    ASSERT_NE(start, std::string::npos) << "the setup dialog's rows are not where the test looks";
    const std::string rows = src.substr(start, src.find("};", start) - start);
    auto table = SaverSettings();
    size_t n = 0;
    for (std::sregex_iterator it(rows.begin(), rows.end(), rowRe), end; it != end; ++it, ++n) {
        ASSERT_LT(n, table.size()) << "the dialog has more rows than the table";
        const SaverSetting& s = table[n];
        SCOPED_TRACE(s.option);
        EXPECT_EQ(std::stoi((*it)[3]), int(n)) << "rows in the table's order";
        EXPECT_EQ(std::stoi((*it)[4]), s.low);
        EXPECT_EQ(std::stoi((*it)[5]), s.high);
        EXPECT_EQ(std::stoi((*it)[6]), s.byDefault);
        // The page step is the program's own arithmetic on that range.
        WORD value = WORD(s.low);
        ScrollSetting(0, SB_PAGERIGHT, 0, &value, s.low, s.high, 0);
        EXPECT_EQ(int(value) - s.low, s.pageStep);
    }
    EXPECT_EQ(n, table.size());
}

TEST(SettingsTable, TheUsageTextGivesEachRange) {
    const std::string usage = vt::host::UsageText();
    for (const SaverSetting& s : SaverSettings()) {
        SCOPED_TRACE(s.option);
        const size_t at = usage.find(std::string("  ") + s.option + " N");
        ASSERT_NE(at, std::string::npos) << "the usage text does not name the option";
        const std::string line = usage.substr(at, usage.find('\n', at) - at);
        EXPECT_NE(line.find(std::to_string(s.low) + " to " + std::to_string(s.high)), std::string::npos) << line;
    }
}

}  // namespace
