// The program's settings table (aSettingInfo: keys, defaults, the setup
// dialog's ranges) is the one home of those facts.  Checked against it here:
// the settings store and the setup dialog that use it, the XScreenSaver
// mode's view of it (platform/base/saver_settings.h, which builds the option
// parser and the usage text), the XScreenSaver form, the manual page and the
// README.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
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

// The program's table read as the program reads it: keys from its string
// resources, values from its settings store with no profile at all.
class SettingsTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path dir = fs::temp_directory_path() / ("vt-table-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        vt::host::TheOptions().windir = dir.string();
        vt::host::TheOptions().cpu = 486;
        vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel);
        hInst = vt::kernel::ModuleInstance();
        LoadProfileNames();
        LoadSettings();  // no Control.Ini: every value is its default
        fs::remove_all(dir);
        vt::host::TheOptions().windir.clear();
    }
};

TEST_F(SettingsTable, TheStoreLoadsEachKeyWithItsDefault) {
    for (int i = 0; i < NUM_SETTINGS; ++i) {
        SCOPED_TRACE(aSettings[i].szKey);
        EXPECT_EQ(aSettings[i].nValue, aSettingInfo[i].nDefault);
        EXPECT_LE(aSettingInfo[i].nMin, INT(aSettingInfo[i].nDefault));
        EXPECT_LE(INT(aSettingInfo[i].nDefault), aSettingInfo[i].nMax);
    }
    EXPECT_STREQ(aSettings[ISET_SCROLLING].szKey, vt::host::kScrollingKey);
    EXPECT_EQ(bScrolling, 1) << "the mountains scroll by default";
}

// The option parser's rows are the program's first six, key for key and
// range for range.
TEST_F(SettingsTable, TheXScreenSaverModesViewIsTheProgramsTable) {
    auto view = SaverSettings();
    ASSERT_EQ(view.size() + 1, size_t(NUM_SETTINGS));
    for (size_t i = 0; i < view.size(); ++i) {
        SCOPED_TRACE(view[i].option);
        EXPECT_STREQ(view[i].key, aSettings[i].szKey);
        EXPECT_EQ(view[i].low, aSettingInfo[i].nMin);
        EXPECT_EQ(view[i].high, aSettingInfo[i].nMax);
    }
}

// The dialog's scroll bars run over the table's ranges: a page moves a fifth
// of the range (the program's own arithmetic), the ends clamp to the range.
TEST_F(SettingsTable, TheSetupDialogScrollsOverEachRange) {
    const int kPageSteps[] = {4, 19, 2, 4, 19, 2};
    for (int i = 0; i < NUM_SETTINGS - 1; ++i) {
        const SETTINGINFO& info = aSettingInfo[i];
        SCOPED_TRACE(aSettings[i].szKey);
        WORD value = WORD(info.nMin);
        ScrollSetting(0, SB_PAGERIGHT, 0, &value, info.nMin, info.nMax, 0);
        EXPECT_EQ(int(value) - info.nMin, kPageSteps[i]);
        ScrollSetting(0, SB_RIGHT, 0, &value, info.nMin, info.nMax, 0);
        EXPECT_EQ(INT(value), info.nMax);
        ScrollSetting(0, SB_LEFT, 0, &value, info.nMin, info.nMax, 0);
        EXPECT_EQ(INT(value), info.nMin);
    }
}

TEST(SettingsUsage, TheUsageTextGivesEachRange) {
    const std::string usage = vt::host::UsageText();
    for (const SaverSetting& s : SaverSettings()) {
        SCOPED_TRACE(s.option);
        const size_t at = usage.find(std::string("  ") + s.option + " N");
        ASSERT_NE(at, std::string::npos) << "the usage text does not name the option";
        const std::string line = usage.substr(at, usage.find('\n', at) - at);
        EXPECT_NE(line.find(std::to_string(s.low) + " to " + std::to_string(s.high)), std::string::npos) << line;
    }
}

std::string Attribute(const std::string& element, const std::string& name) {
    std::smatch m;
    std::regex re("\\s" + name + "=\"([^\"]*)\"");
    return std::regex_search(element, m, re) ? m[1].str() : std::string();
}

// Each number of XScreenSaver's form has the table's range and default.
TEST_F(SettingsTable, TheXScreenSaverFormHasEachRangeAndDefault) {
    const std::string xml = ReadSource("docs/vantrel.xml");
    std::map<std::string, std::string> numbers;  // arg -> element
    const std::regex number(R"(<number\s[^>]*/>)");
    for (std::sregex_iterator it(xml.begin(), xml.end(), number), end; it != end; ++it)
        numbers[Attribute(it->str(), "arg")] = it->str();
    auto view = SaverSettings();
    EXPECT_EQ(numbers.size(), view.size());
    for (size_t i = 0; i < view.size(); ++i) {
        const std::string arg = std::string(view[i].option) + " %";
        SCOPED_TRACE(arg);
        ASSERT_TRUE(numbers.count(arg));
        EXPECT_EQ(Attribute(numbers[arg], "low"), std::to_string(aSettingInfo[i].nMin));
        EXPECT_EQ(Attribute(numbers[arg], "high"), std::to_string(aSettingInfo[i].nMax));
        EXPECT_EQ(Attribute(numbers[arg], "default"), std::to_string(aSettingInfo[i].nDefault));
    }
}

// "L to H (default D)" for a setting, as the documents write it.
std::string RangeAndDefault(int i) {
    return std::to_string(aSettingInfo[i].nMin) + " to " + std::to_string(aSettingInfo[i].nMax) +
           " (default " + std::to_string(aSettingInfo[i].nDefault) + ")";
}

// The manual page gives each option its own entry, whose text says the
// range and the default.
TEST_F(SettingsTable, TheManualGivesEachRangeAndDefault) {
    const std::string page = ReadSource("docs/vantrel.6");
    auto view = SaverSettings();
    for (size_t i = 0; i < view.size(); ++i) {
        const std::string troff = std::regex_replace(std::string(view[i].option), std::regex("-"), "\\-");
        SCOPED_TRACE(view[i].option);
        const size_t at = page.find("\n.BI " + troff + " \" n\"\n");
        ASSERT_NE(at, std::string::npos) << "no entry of its own";
        const size_t end = std::min({page.find("\n.TP", at + 1), page.find("\n.PP", at + 1),
                                     page.find("\n.SH", at + 1)});
        const std::string text = page.substr(at, end - at);
        EXPECT_NE(text.find(RangeAndDefault(int(i))), std::string::npos) << text;
    }
}

// The README's table of the settings: one row for each key, with its range
// and default.
TEST_F(SettingsTable, TheReadmeGivesEachRangeAndDefault) {
    const std::string readme = ReadSource("README.md");
    for (int i = 0; i < NUM_SETTINGS - 1; ++i) {
        SCOPED_TRACE(aSettings[i].szKey);
        const std::string row = std::string("| ") + aSettings[i].szKey + " | " +
                                std::to_string(aSettingInfo[i].nMin) + " to " +
                                std::to_string(aSettingInfo[i].nMax) + " | " +
                                std::to_string(aSettingInfo[i].nDefault) + " |";
        EXPECT_NE(readme.find(row), std::string::npos) << "no row " << row;
    }
}

}  // namespace
