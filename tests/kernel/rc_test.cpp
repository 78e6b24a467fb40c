// The resource compiler's handling of escapes, defines, style expressions,
// control statements and user-defined types (see rc_features.rc).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/diag.h"
#include "platform/kernel/resource_table.h"
#include "platform/win16.h"

// Reads the compiled form of a test resource script and checks its strings, its module fields, a
// raw user-defined resource and one dialog template decoded by hand. The string and lookup calls
// name no module, so the fixture selects the script's module before each test and puts Vantrel's
// back afterwards.
extern const vt::kernel::ResourceModule vt_resources_vt_res_test_kernel;
extern const vt::kernel::ResourceModule vt_resources_vt_res_vantrel;

namespace {

class RcFeatures : public ::testing::Test {
protected:
    void SetUp() override { vt::kernel::SetResourceModule(&vt_resources_vt_res_test_kernel); }
    void TearDown() override { vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel); }
};

TEST_F(RcFeatures, StringEscapesAndDefinedIds) {
    HINSTANCE inst = vt::kernel::ModuleInstance();
    char buf[128];
    ASSERT_GT(LoadString(inst, 16, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "quote \" and \\ and \t tab");
    ASSERT_GT(LoadString(inst, 17, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "octal \256 hex \256 utf8 \256 line\nend");
    ASSERT_GT(LoadString(inst, 32, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "hex id");
    // Strings are stored in blocks of 16 ids. 16, 17 and 18 share a block and 32 starts another,
    // so this asks for an empty slot in a block that exists.
    EXPECT_EQ(LoadString(inst, 18, buf, sizeof buf), 0);  // same block, absent
}

TEST_F(RcFeatures, ModuleNameDefaultsToTheScriptName) {
    EXPECT_STREQ(vt_resources_vt_res_test_kernel.moduleName, "rc_features");
    EXPECT_EQ(vt_resources_vt_res_test_kernel.exportCount, 0u);
}

TEST_F(RcFeatures, UserDefinedTypeHoldsTheFileBytes) {
    // The lookup ignores case, while the entry itself holds both names in capitals.
    const vt::kernel::ResourceEntry* e = vt::kernel::LookupResource("mydata", "data.bin");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->typeName, "MYDATA");
    EXPECT_STREQ(e->name, "DATA.BIN");
    std::string text(reinterpret_cast<const char*>(e->data), e->size);
    EXPECT_EQ(text.rfind("// Resource-script features", 0), 0u);
}

TEST_F(RcFeatures, ControlStatementsImplyTheirStyles) {
    const vt::kernel::ResourceEntry* e = vt::kernel::LookupResource(RT_DIALOG, MAKEINTRESOURCE(300));
    ASSERT_NE(e, nullptr);
    const uint8_t* p = e->data;
    // Fields are little-endian and not aligned, so they are put together from single bytes.
    auto word = [&](size_t at) { return static_cast<uint32_t>(p[at] | (p[at + 1] << 8)); };
    auto dword = [&](size_t at) { return word(at) | (word(at + 2) << 16); };
    // A caption adds WS_CAPTION; no FONT, so no DS_SETFONT.
    EXPECT_EQ(dword(0), static_cast<uint32_t>(WS_POPUP | DS_MODALFRAME | WS_CAPTION));
    ASSERT_EQ(p[4], 12);
    // 4 style bytes, 1 count byte and four words of position and size put the menu name at 13.
    size_t at = 13;
    EXPECT_EQ(p[at], 0);  // no menu
    EXPECT_EQ(p[at + 1], 0);  // the dialog class
    EXPECT_STREQ(reinterpret_cast<const char*>(p + at + 2), "Caption");
    // The menu and class are one zero byte each and "Caption" with its terminator is 8, so the
    // first control starts at 23.
    at += 2 + 8;
    const uint32_t CV = WS_CHILD | WS_VISIBLE;
    struct Want {
        int id;
        uint32_t style;
        int cls;  // 0: named
        const char* text;
    } want[] = {
        {10, CV | SS_LEFT | WS_GROUP, 0x82, "left"},
        {11, CV | SS_LEFT, 0x82, "not grouped"},
        {12, CV | SS_CENTER | WS_GROUP, 0x82, "centre"},
        {13, CV | SS_RIGHT | WS_GROUP, 0x82, "right"},
        {14, CV | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_PASSWORD, 0x81, ""},
        {15, CV | BS_PUSHBUTTON | WS_TABSTOP, 0x80, "push"},
        {16, CV | BS_DEFPUSHBUTTON | WS_TABSTOP, 0x80, "default"},
        {17, CV | BS_GROUPBOX, 0x80, "group"},
        {18, CV | BS_CHECKBOX | WS_TABSTOP, 0x80, "check"},
        {19, CV | BS_AUTOCHECKBOX | WS_TABSTOP, 0x80, "auto"},
        {20, CV | SBS_HORZ, 0x84, ""},
        {21, WS_CHILD | WS_TABSTOP, 0, "custom"},
    };
    for (const Want& w : want) {
        // A control's fixed part is 14 bytes: position and size in four words, the id at +8, the
        // style at +10.
        EXPECT_EQ(static_cast<int16_t>(word(at + 8)), w.id);
        EXPECT_EQ(dword(at + 10), w.style) << w.id;
        at += 14;
        if (w.cls) {
            EXPECT_EQ(p[at], w.cls) << w.id;
            at += 1;
        } else {
            EXPECT_STREQ(reinterpret_cast<const char*>(p + at), "MyClass");
            // The offset is already past the fixed part, so x lies 14 bytes back.
            EXPECT_EQ(static_cast<int16_t>(word(at - 14)), -1);  // a negative x
            at += std::strlen("MyClass") + 1;
        }
        EXPECT_STREQ(reinterpret_cast<const char*>(p + at), w.text) << w.id;
        at += std::strlen(reinterpret_cast<const char*>(p + at)) + 1;
        // The count of creation data bytes, zero here, closes each control.
        EXPECT_EQ(p[at], 0);
        at += 1;
    }
    // The walk must end exactly at the last byte.
    EXPECT_EQ(at, e->size);
}

}  // namespace
