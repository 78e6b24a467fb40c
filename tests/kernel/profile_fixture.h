// A Windows directory of its own for each profile test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/faults.h"
#include "platform/base/options.h"
#include "platform/kernel/profile.h"

// Points the process-wide windir option at a fresh temporary tree before a test and clears it
// afterwards, so the profile calls and the byte helpers meet in one directory. Put and Get use
// plain streams, which lets a test plant or check exact contents.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vt-profile-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        // Only named here, not created: Put makes it on demand.
        dir = root / "windows";
        vt::host::TheOptions().windir = dir.string();
        vt::faults::Reset();
        vt::kernel::ForgetProfilesReadForTests();
    }
    void TearDown() override {
        vt::kernel::SetProfileRenameForTests(nullptr);
        vt::kernel::SetProfileUnreadableHandler(nullptr);
        vt::host::TheOptions().windir.clear();
        std::filesystem::remove_all(root);
    }
    void Put(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(dir);
        // Replaces the whole file; the unnamed stream closes with this statement, so the bytes are
        // readable once Put returns.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) {
        // A missing file gives an empty string, as an empty one does; Exists tells them apart.
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool Exists(const std::string& name) { return std::filesystem::exists(dir / name); }

    std::filesystem::path root, dir;
};
