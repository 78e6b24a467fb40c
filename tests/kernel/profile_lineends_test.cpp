// Profiles whose lines end in CRLF, LF or a CR alone (as some old editors
// write), mixed, with and without a byte-order mark, with the saver's section
// first, last or missing: every key reads, and a write changes only its own
// line, keeping every other line's ending.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/kernel/profile_text.h"
#include "platform/win16.h"
#include "tests/kernel/profile_fixture.h"

namespace {

namespace profile = vt::kernel::profile;

struct Ending {
    const char* name;
    // The ending of the line numbered i (0 up): one style, or a mix.
    std::vector<std::string> cycle;
    std::string Of(size_t i) const { return cycle[i % cycle.size()]; }
};

const Ending kEndings[] = {
    {"CRLF", {"\r\n"}},
    {"LF", {"\n"}},
    {"CR", {"\r"}},
    {"mixed CR, LF, CRLF", {"\r", "\n", "\r\n"}},
    {"mixed CRLF, CR", {"\r\n", "\r"}},
};

enum class Place { First, Last, Missing };
struct Layout {
    const char* name;
    Place place;
};
const Layout kLayouts[] = {{"saver section first", Place::First},
                           {"saver section last", Place::Last},
                           {"no saver section", Place::Missing}};

const char kBom[] = "\xEF\xBB\xBF";

// The file as lines, each given the ending its place in the cycle says.
std::string Join(const std::vector<std::string>& lines, const Ending& e, bool bom) {
    std::string text = bom ? kBom : "";
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + e.Of(i);
    return text;
}

std::vector<std::string> Lines(Place place) {
    std::vector<std::string> shared = {"[ScreenSaver]", "Password=ABC", ""};
    std::vector<std::string> saver = {"[Screen Saver.Vantrel]", "PWProtected=1", "Bears=4", "; note", ""};
    std::vector<std::string> lines;
    if (place == Place::First) lines = saver;
    lines.insert(lines.end(), shared.begin(), shared.end());
    if (place == Place::Last) lines.insert(lines.end(), saver.begin(), saver.end());
    return lines;
}

class ProfileLineEnds : public ProfileTest {};

TEST_F(ProfileLineEnds, EveryEndingReadsAndWritesInPlace) {
    for (const Ending& e : kEndings)
        for (bool bom : {false, true})
            for (const Layout& layout : kLayouts) {
                SCOPED_TRACE(std::string(e.name) + (bom ? ", BOM, " : ", no BOM, ") + layout.name);
                std::vector<std::string> lines = Lines(layout.place);
                std::string before = Join(lines, e, bom);
                std::filesystem::remove_all(dir);
                Put("Control.Ini", before);
                const bool has = layout.place != Place::Missing;
                EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "PWProtected", 0, "Control.Ini"), has ? 1u : 0u);
                EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Bears", 1, "Control.Ini"), has ? 4u : 1u);
                char pw[21];
                GetPrivateProfileString("ScreenSaver", "Password", "", pw, sizeof pw, "Control.Ini");
                EXPECT_STREQ(pw, "ABC");

                // A changed value: that line's bytes only.
                ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "PWProtected", "0", "Control.Ini"));
                std::string after = Get("Control.Ini");
                if (has) {
                    std::vector<std::string> edited = lines;
                    for (std::string& l : edited)
                        if (l == "PWProtected=1") l = "PWProtected=0";
                    EXPECT_EQ(after, Join(edited, e, bom));
                } else {
                    // The section goes after the last line, its lines ending
                    // as that line does, after no blank line (the last is one).
                    std::string end = e.Of(lines.size() - 1);
                    EXPECT_EQ(after, before + "[Screen Saver.Vantrel]" + end + "PWProtected=0" + end);
                }
                // One section of that name, whatever the endings.
                size_t first = after.find("[Screen Saver.Vantrel]");
                ASSERT_NE(first, std::string::npos);
                EXPECT_EQ(after.find("[Screen Saver.Vantrel]", first + 1), std::string::npos) << after;
                EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "PWProtected", 1, "Control.Ini"), 0u);

                // A new key goes after the section's last entry and ends as it does.
                ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Vantrel", "Snows", "7", "Control.Ini"));
                std::string added = Get("Control.Ini");
                std::string entryBefore = has ? "Bears=4" : "PWProtected=0";
                size_t at = added.find(entryBefore);
                ASSERT_NE(at, std::string::npos);
                size_t next = at + entryBefore.size();
                std::string end = has ? e.Of(static_cast<size_t>(
                                            std::find(lines.begin(), lines.end(), "Bears=4") - lines.begin()))
                                      : e.Of(lines.size() - 1);
                EXPECT_EQ(added.substr(next, end.size() + 7 + end.size()), end + "Snows=7" + end) << added;
                EXPECT_EQ(added.size(), after.size() + 7 + end.size());
                EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Vantrel", "Snows", 1, "Control.Ini"), 7u);
                EXPECT_EQ(added.compare(0, 3, kBom) == 0, bom);
            }
}

// A CR-only file is many lines, not one: the key list sees each key.
TEST_F(ProfileLineEnds, CrOnlyFileListsEachKey) {
    Put("Control.Ini", "[A]\rK=1\rL=2\r[B]\rM=3");
    char keys[32];
    INT n = GetPrivateProfileString("A", nullptr, "", keys, sizeof keys, "Control.Ini");
    EXPECT_EQ(std::string(keys, static_cast<size_t>(n)), std::string("K\0L\0", 4));
    EXPECT_EQ(profile::FindValue("[A]\rK=1\rL=2\r[B]\rM=3", "B", "M"), "3");
    // A value never takes the CR of its line, and deleting a key takes its ending with it.
    EXPECT_EQ(profile::FindValue("[A]\r\rK= 1 \r", "A", "K"), "1");
    EXPECT_EQ(profile::ApplyWrite("[A]\rK=1\rL=2\r", "A", "K", nullptr), "[A]\rL=2\r");
    EXPECT_EQ(profile::ApplyWrite("[A]\rK=1\r[B]\rL=2\r", "A", nullptr, nullptr), "[B]\rL=2\r");
}

}  // namespace
