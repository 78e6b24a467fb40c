// Hand-edited profiles: every setting (and PWProtected) holding text that is
// not a number, negative, huge or zero values, blanks and other number
// syntaxes; each such profile runs the saver for 10 000 frames, which must
// end at the frame limit with status 0 and no sanitizer report.  A generous
// process time-out catches a hang (it is a guard, not a timing check).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scenario/shell_util.h"

namespace vt::scenario::program {
namespace {

const char* const kSettingKeys[] = {"Bears",    "Bear Max Step Size", "Bear Frame Rate",     "Snows",
                                    "Snow Max Step Size", "Snow Frame Rate", "Mountains Scrolling"};

struct Value {
    const char* label;  // for the test's name
    std::string text;
};

const std::vector<Value>& Values() {
    static const std::vector<Value> values = {
        {"Letters", "abc"},
        {"Empty", ""},
        {"Minus1", "-1"},
        {"Minus32768", "-32768"},
        {"Max16", "65535"},
        {"Wraps16", "65536"},
        {"Huge", "99999999"},
        {"VeryLong", std::string(300, '9')},
        {"Zero", "0"},
        {"LeadingBlank", " 7"},
        {"Hex", "0x10"},
        {"Exponent", "1e3"},
        {"Fraction", "1.5"},
        {"Plus", "+5"},
        {"Max15", "32767"},
        {"DigitsThenText", "25abc"},
        {"Minus", "-"},
    };
    return values;
}

// What the profile reader makes of a value, as documented for the settings:
// blanks skipped, an optional minus sign, the leading digits kept to 16 bits,
// 0 when there are none.
unsigned ReadsAs(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    unsigned v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = (v * 10 + (text[i] - '0')) & 0xFFFF;
    return (negative ? 0u - v : v) & 0xFFFF;
}

struct Row {
    std::string key;  // a settings key, "PWProtected", or "" for every setting at once
    Value value;
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const char* key : kSettingKeys) {
        const bool count = std::string(key) == "Bears" || std::string(key) == "Snows";
        for (const Value& v : Values()) {
            // Every count above 100 draws 100 sprites, the slowest runs of
            // the table: two such values stand for the rest, whose reading
            // the other keys cover.
            if (count && ReadsAs(v.text) > 100 && v.text != "-1" && v.text != "99999999") continue;
            rows.push_back(Row{key, v});
        }
    }
    for (const Value& v : Values()) rows.push_back(Row{"PWProtected", v});
    // All seven at once, for a few values (the largest counts make the
    // slowest run of all: 100 bears and 100 snowflakes).
    for (const Value& v : Values())
        if (v.text == "abc" || v.text == "0" || v.text == "-1") rows.push_back(Row{"", v});
    return rows;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (char ch : info.param.key.empty() ? std::string("AllSettings") : info.param.key)
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    return name + "_" + info.param.value.label;
}

class ProfileValueTest : public ::testing::TestWithParam<Row> {};

TEST_P(ProfileValueTest, SaverRunsTenThousandFrames) {
    const Row& row = GetParam();
    std::string ini = "[ScreenSaver]\r\nPassword=" + std::string(kStoredAbc) + "\r\n[Screen Saver.Vantrel]\r\n";
    if (row.key.empty()) {
        for (const char* key : kSettingKeys) ini += std::string(key) + "=" + row.value.text + "\r\n";
    } else {
        ini += row.key + "=" + row.value.text + "\r\n";
    }
    Sandbox box;
    box.WriteFile("Control.Ini", ini);
    const bool pw = row.key == "PWProtected";
    // PWProtected is read only when the saver is asked to close: a key near
    // the end either ends the saver or brings up the prompt, whose countdown
    // cancels it a minute later so the frames run to their end.
    RunOptions how = RunOptions().Timeout(400);
    if (pw) how.Script("frames 9990\nkey D\n");
    RunResult r = box.Run({"--frames", "10000", "/s"}, how);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_EQ(r.Count("box"), 0u) << "no failure report";
    ASSERT_EQ(r.Count("exit"), 1u);
    EXPECT_EQ(r.Last("exit")->Int("status"), 0);
    if (!pw) {
        EXPECT_EQ(r.Count("host-stop"), 1u) << "the run reached its frame limit";
        EXPECT_EQ(r.Count("dialog"), 0u);
        return;
    }
    const bool on = ReadsAs(row.value.text) != 0;
    EXPECT_EQ(Dialogs(r, 200).size(), on ? 1u : 0u) << "PWProtected=" << row.value.text;
    EXPECT_EQ(ProgramEnded(r), !on) << "PWProtected=" << row.value.text;
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileValueTest, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
}  // namespace vt::scenario::program
