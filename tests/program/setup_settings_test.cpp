// The settings store: names, defaults, loading as read, writing all keys,
// the processor-scaled reset values and the scene's bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/options.h"
#include "platform/kernel/diag.h"
#include "platform/kernel/resource_table.h"
#include "scene/vantrel.h"

// Checks the settings code in two ways. The fixture's tests put an ini file in a temporary
// directory, or leave it out, run the loading steps, and compare the program's global settings or
// the text saved back. The remaining tests hand tables of inputs to the scaling, bounding and
// scrolling functions and use no file. The settings globals and the host options belong to the
// whole process, so a test that changes the processor number has to put 486 back for those that
// follow.
extern const vt::kernel::ResourceModule vt_resources_vt_res_vantrel;

namespace {

namespace fs = std::filesystem;

// A Windows directory of its own, the program's resources, and the profile
// names loaded as start-up loads them.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string,
        // and dir_ may be set only after the call.
        std::string tmpl = (fs::temp_directory_path() / "vt-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        vt::host::TheOptions().windir = dir_.string();
        vt::host::TheOptions().cpu = 486;
        vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel);
        hInst = vt::kernel::ModuleInstance();
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
        vt::host::TheOptions().windir.clear();
        vt::host::TheOptions().cpu = 486;
    }
    void WriteIni(const std::string& text) {
        // Binary mode keeps each \r\n as written. The stream is a temporary, so the file is
        // complete and closed when the statement ends, before any load reads it.
        std::ofstream(dir_ / "Control.Ini", std::ios::binary) << text;
    }
    std::string ReadIni() {
        // A missing file comes back as an empty string, not as an error.
        std::ifstream f(dir_ / "Control.Ini", std::ios::binary);
        std::ostringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    void Load() {
        LoadProfileNames();
        LoadSettings();
    }
    // Stays empty when mkdtemp fails, and then remove_all has nothing to delete.
    fs::path dir_;
};

TEST_F(SettingsTest, NamesComeFromTheResources) {
    Load();
    EXPECT_STREQ(szIniFile, "Control.Ini");
    EXPECT_STREQ(szPWProtectedKey, "PWProtected");
    EXPECT_STREQ(szSaverName, "Vantrel");
    // The saver's own section has a blank and a full stop; the shared one neither.
    EXPECT_STREQ(szSection, "Screen Saver.Vantrel");
    EXPECT_STREQ(szScreenSaverSection, "ScreenSaver");
    EXPECT_STREQ(szPasswordKey, "Password");
    const char* keys[NUM_SETTINGS] = {"Bears",    "Bear Max Step Size", "Bear Frame Rate",    "Snows",
                                      "Snow Max Step Size", "Snow Frame Rate", "Mountains Scrolling"};
    // Position matters here: keys[i] must be the key of aSettings[i], and the default values in
    // the next test rely on the same order.
    for (int i = 0; i < NUM_SETTINGS; ++i) EXPECT_STREQ(aSettings[i].szKey, keys[i]);
}

TEST_F(SettingsTest, DefaultsWithoutAFileOrWithoutTheSection) {
    const WORD defaults[NUM_SETTINGS] = {1, 20, 8, 10, 15, 8, 1};
    // The entry that writes no file has to come first, because a file once written stays in dir_
    // for the rest of the test.
    for (const char* ini : {"", "[Screen Saver.Other]\r\nBears=7\r\nPWProtected=1\r\n"}) {
        SCOPED_TRACE(ini);
        if (*ini) WriteIni(ini);
        // 5 is neither the default nor the value in the other section, so the load must really
        // store 0 over it.
        bPWProtected = 5;
        Load();
        EXPECT_EQ(bPWProtected, 0);
        for (int i = 0; i < NUM_SETTINGS; ++i) EXPECT_EQ(aSettings[i].nValue, defaults[i]) << i;
    }
}

TEST_F(SettingsTest, ValuesLoadAsReadWithoutClamping) {
    WriteIni("; a comment\r\n[Screen Saver.Vantrel]\r\nBears=40\r\nBear Max Step Size=500\r\n"
             "Snow Frame Rate=0\r\nMountains Scrolling=0\r\nPWProtected=1\r\n");
    Load();
    EXPECT_EQ(nBears, 40);
    EXPECT_EQ(nBearStep, 500);
    EXPECT_EQ(nBearFrameRate, 8);  // absent: the default
    EXPECT_EQ(nSnowFrameRate, 0);
    EXPECT_EQ(bScrolling, 0);
    EXPECT_EQ(bPWProtected, 1);
}

TEST_F(SettingsTest, SavingWritesAllEightKeysAsSignedNumbers) {
    WriteIni("[ScreenSaver]\r\nPassword=kiC\r\n");
    Load();
    nBears = 25;
    // As a WORD this is 65531; the file must show -5, so the saving code has to print the value as
    // signed.
    nSnowStep = static_cast<WORD>(-5);
    bPWProtected = 1;
    SavePWProtected();
    SaveSettings();
    std::string ini = ReadIni();
    for (const char* line : {"PWProtected=1", "Bears=25", "Bear Max Step Size=20", "Bear Frame Rate=8", "Snows=10",
                             "Snow Max Step Size=-5", "Snow Frame Rate=8", "Mountains Scrolling=1"}) {
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
    }
    EXPECT_NE(ini.find("[Screen Saver.Vantrel]"), std::string::npos);
    // Offset 0 means the section is still at the very start of the file, with the new section
    // after it.
    EXPECT_EQ(ini.find("[ScreenSaver]\r\nPassword=kiC\r\n"), 0u) << "the shared section stays as it was";
    // And it loads back as written.
    Load();
    EXPECT_EQ(nBears, 25);
    EXPECT_EQ(bPWProtected, 1);
}

struct ScaleRow {
    WORD nDefault;
    WORD n286, n386, nOther;
};

TEST(ScaledDefault, FollowsTheProcessor) {
    // The rows fit a quarter on a 286 and a half on a 386, rounded down but never below 1: 15
    // gives 3 and 7, and 3 gives 1 and 1. A default of 0 becomes 1 even on the other processors.
    const ScaleRow rows[] = {{1, 1, 1, 1}, {8, 2, 4, 8}, {10, 2, 5, 10}, {15, 3, 7, 15}, {20, 5, 10, 20},
                             {3, 1, 1, 3}, {0, 1, 1, 1}};
    for (const ScaleRow& row : rows) {
        SCOPED_TRACE(row.nDefault);
        EXPECT_EQ(ScaleForFlags(WF_CPU286 | WF_PMODE, row.nDefault), row.n286);
        EXPECT_EQ(ScaleForFlags(WF_CPU386 | WF_ENHANCED, row.nDefault), row.n386);
        EXPECT_EQ(ScaleForFlags(WF_CPU486 | WF_ENHANCED, row.nDefault), row.nOther);
        // With neither processor flag set, the value is treated as on a 486.
        EXPECT_EQ(ScaleForFlags(0, row.nDefault), row.nOther);
        // Both flags: the 286 test comes first.
        EXPECT_EQ(ScaleForFlags(WF_CPU286 | WF_CPU386, row.nDefault), row.n286);
    }
}

TEST(ScaledDefault, AskesTheSystemForItsFlags) {
    struct {
        int cpu;
        WORD expected[6];
    } rows[] = {{286, {1, 5, 2, 2, 3, 2}}, {386, {1, 10, 4, 5, 7, 4}}, {486, {1, 20, 8, 10, 15, 8}}};
    const WORD defaults[6] = {1, 20, 8, 10, 15, 8};
    for (const auto& row : rows) {
        // ScaledDefault takes no flags, so the processor is chosen through the host options.
        vt::host::TheOptions().cpu = row.cpu;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(ScaledDefault(defaults[i]), row.expected[i]) << row.cpu << " " << i;
    }
    vt::host::TheOptions().cpu = 486;
}

TEST(SceneSettingsRule, BoundsWhatTheSceneCannotUse) {
    struct {
        WORD value;
        WORD count, step, rate;
    } rows[] = {
        {0, 0, 1, 0},
        {1, 1, 1, 1},
        {10, 10, 10, 10},
        {11, 11, 11, 10},
        {40, 40, 40, 10},
        {100, 100, 100, 10},
        {101, 100, 101, 10},
        {32767, 100, 32767, 10},
        {static_cast<WORD>(-1), 100, 1, 10},
        {static_cast<WORD>(-500), 100, 1, 10},
    };
    // The large values show how the sign is taken. WORD -1 is 65535: the count and the rate treat
    // it as large and stop at 100 and 10, while the step treats it as negative and rises to 1.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(nSceneCount(row.value), row.count);
        EXPECT_EQ(nSceneStep(row.value), row.step);
        EXPECT_EQ(nSceneFrameRate(row.value), row.rate);
    }
}

// One scroll action on one setting.  No windows are needed: the scroll bar
// and the value text are absent, which the platform refuses quietly.
TEST(ScrollSetting, AppliesTheCodeAndClamps) {
    struct {
        const char* what;
        WORD value;
        WPARAM code;
        INT thumb;
        INT nMin, nMax;
        WORD expected;
    } rows[] = {
        {"line right at the top stays", 25, SB_LINERIGHT, 0, 1, 25, 25},
        {"line left at 0 stays", 0, SB_LINELEFT, 0, 0, 10, 0},
        {"line right", 5, SB_LINERIGHT, 0, 1, 25, 6},
        {"line left", 5, SB_LINELEFT, 0, 1, 25, 4},
        {"page right on a speed of 20", 20, SB_PAGERIGHT, 0, 1, 99, 39},
        {"page right from 90", 90, SB_PAGERIGHT, 0, 1, 99, 99},
        {"page left on a number of 3", 3, SB_PAGELEFT, 0, 1, 25, 1},
        {"page left on a rate of 9", 9, SB_PAGELEFT, 0, 0, 10, 7},
        {"thumb position", 5, SB_THUMBPOSITION, 17, 1, 25, 17},
        {"thumb track", 5, SB_THUMBTRACK, 9, 1, 25, 9},
        {"left", 12, SB_LEFT, 0, 1, 99, 1},
        {"right", 12, SB_RIGHT, 0, 1, 99, 99},
        {"40 read from the file, line left", 40, SB_LINELEFT, 0, 1, 25, 25},
        {"40 read from the file, other code", 40, 9, 0, 1, 25, 25},
        {"end of scroll changes nothing", 40, SB_ENDSCROLL, 0, 1, 25, 40},
        {"negative from the file", static_cast<WORD>(-7), SB_LINERIGHT, 0, 1, 25, 1},
        {"wraps at 16 bits then clamps", static_cast<WORD>(-32768), SB_LINELEFT, 0, 0, 10, 10},
    };
    // The page rows fit a fifth of the range, rounded down: 1 to 99 gives 19, so 20 becomes 39,
    // and 0 to 10 gives 2, so 9 becomes 7. In the last row -32768 less 1 wraps to 32767, which is
    // then cut to 10.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The setting is changed through a pointer, so each row works on its own copy.
        WORD value = row.value;
        ScrollSetting(0, row.code, row.thumb, &value, row.nMin, row.nMax, 0);
        EXPECT_EQ(value, row.expected);
    }
}

}  // namespace
