// The resources' ids have one home, shell/resource.h, which the resource
// script and the program's modules both include: no module defines an id of
// its own, the script names every id the header names, and the ids reach
// the compiled module (each named dialog, string and icon is there).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "platform/kernel/resource_table.h"
#include "platform/kernel/diag.h"
#include "platform/win16.h"
#include "shell/resource.h"

extern const vt::kernel::ResourceModule vt_resources_vt_res_vantrel;

namespace {

namespace fs = std::filesystem;

std::string ReadSource(const fs::path& rel) {
    std::ifstream in(fs::path(VT_SOURCE_DIR) / rel);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The header's ids: name -> number.
std::map<std::string, long> HeaderIds() {
    const std::string text = ReadSource("shell/resource.h");
    std::map<std::string, long> ids;
    const std::regex re(R"(^#define (ID[A-Z]?_\w+) (\d+)$)", std::regex::multiline);
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
        ids[(*it)[1]] = std::stol((*it)[2]);
    return ids;
}

TEST(ResourceIds, NoModuleDefinesAnIdOfItsOwn) {
    const std::regex define(R"(^\s*#\s*define\s+(ID[SDCIE]_\w+)\s+\d)", std::regex::multiline);
    int files = 0;
    for (const char* folder : {"shell", "setup", "password", "scene"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(VT_SOURCE_DIR) / folder)) {
            const fs::path rel = fs::relative(entry.path(), VT_SOURCE_DIR);
            if (rel == "shell/resource.h") continue;
            ++files;
            const std::string text = ReadSource(rel);
            std::smatch m;
            EXPECT_FALSE(std::regex_search(text, m, define)) << rel << " defines " << m[1];
        }
    }
    EXPECT_GT(files, 10);
}

// Every number the header names appears in the script by its name, never
// as the bare number (as a statement's id, a string's id or a control's id).
TEST(ResourceIds, TheScriptUsesTheHeadersNames) {
    const std::string rc = ReadSource("resources/vantrel.rc");
    ASSERT_NE(rc.find("#include \"../shell/resource.h\""), std::string::npos);
    const auto ids = HeaderIds();
    ASSERT_GT(ids.size(), 60u);
    for (const auto& [name, number] : ids) {
        SCOPED_TRACE(name);
        const std::string n = std::to_string(number);
        EXPECT_NE(rc.find(name), std::string::npos) << "the script does not use it";
        const std::regex bare("(^" + n + " |^    " + n + ", |\", " + n + ", )", std::regex::multiline);
        EXPECT_FALSE(std::regex_search(rc, bare)) << "the script writes " << n << " bare";
    }
}

TEST(ResourceIds, TheCompiledModuleHoldsEachNamedResource) {
    vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel);
    for (UINT id : {IDD_GETPASSWORD, IDD_SETPASSWORD, IDD_CONFIG})
        EXPECT_NE(vt::kernel::LookupResource(RT_DIALOG, MAKEINTRESOURCE(id)), nullptr) << id;
    EXPECT_NE(vt::kernel::LookupResource(RT_GROUP_ICON, MAKEINTRESOURCE(IDI_SAVER)), nullptr);
    for (UINT id : {IDS_INIFILE, IDS_SAVERNAME, IDS_BEARS, IDS_SCROLLING, IDS_UNKNOWNERROR, IDS_ERRORCAPTION,
                    IDE_LOADSTRING, IDE_WRITEPRIVATEPROFILESTRING}) {
        char text[256] = {};
        EXPECT_GT(LoadString(vt::kernel::ModuleInstance(), id, text, sizeof text), 0) << id;
    }
}

}  // namespace
