/*
 * Code page conversion, trace output and fault injection are each driven through free functions
 * and checked by their results. The trace and the faults keep their setup between calls, so order
 * matters: a current host and memory capture must be in place before an event is emitted, and a
 * fault list must be configured before calls are counted. The tests that change this setup undo it
 * at their end, so that it doesn't reach the next one.
 */
#include <gtest/gtest.h>

#include "platform/base/codepage.h"
#include "platform/base/faults.h"
#include "platform/base/host.h"
#include "platform/base/trace.h"

namespace vt {
namespace {

TEST(Cp1252, RoundTripsEveryDefinedCharacter) {
    std::string all;
    // Zero is left out, and so are the five bytes that code page 1252 leaves undefined, which
    // makes 250 characters.
    for (int c = 1; c < 256; ++c)
        if (c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) all += static_cast<char>(c);
    EXPECT_EQ(text::Utf8ToCp1252(text::Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, KnownCharacters) {
    EXPECT_EQ(text::Cp1252ToUtf8("\xAE"), "\xC2\xAE");           // registered sign
    EXPECT_EQ(text::Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");       // euro sign
    // The literal is split because a hex escape takes every hex digit that follows, so "\x93a"
    // would be read as one escape.
    EXPECT_EQ(text::Cp1252ToUtf8("\x93" "a\x94"), "\xE2\x80\x9C" "a\xE2\x80\x9D");
    EXPECT_EQ(text::Utf8ToCp1252("\xC3\xA9t\xC3\xA9"), "\xE9t\xE9");
    // Outside the code page, and broken sequences, become '?'.
    EXPECT_EQ(text::Utf8ToCp1252("\xE2\x98\x83"), "?");           // snowman
    // Four bytes give one '?', so the replacement is per character, not per byte.
    EXPECT_EQ(text::Utf8ToCp1252("\xF0\x9F\x90\xBB"), "?");       // bear
    EXPECT_EQ(text::Utf8ToCp1252("a\xC3"), "a?");
}

// Time moves only when a test sets now, which makes the timestamps in the trace exact.
class FakeClock : public host::Host {
public:
    uint32_t now = 0;
    uint32_t Now() override { return now; }
    int64_t EpochSeconds() override { return 0; }
    bool Wait(uint32_t, host::InputEvent&) override { return false; }
    bool Poll(host::InputEvent&) override { return false; }
    void Present() override {}
};

TEST(Trace, LinesCarryTimeEventAndEscapedFields) {
    FakeClock clock;
    host::SetCurrent(&clock);
    trace::CaptureToMemory(true);
    clock.now = 54;
    trace::Emit("box", {{"text", "A \"quoted\"\nline\xAE"}, {"style", 48}, {"ok", true}});
    clock.now = 60;
    trace::Emit("host-stop");
    // Fields keep the order they were given in, and the line break in the text is escaped, so one
    // event stays on one line. The byte AE comes out as UTF-8.
    EXPECT_EQ(trace::Captured(),
              "{\"t\":54,\"ev\":\"box\",\"text\":\"A \\\"quoted\\\"\\nline\xC2\xAE\",\"style\":48,"
              "\"ok\":true}\n"
              "{\"t\":60,\"ev\":\"host-stop\"}\n");
    trace::CaptureToMemory(false);
    // The clock is a local variable, so the pointer to it must be cleared before the test returns.
    host::SetCurrent(nullptr);
}

TEST(Faults, TheNthCallFailsOnce) {
    // A name without a number fails on its first call; SetTimer#3 lets two calls pass, fails the
    // third and then lets the fourth pass.
    ASSERT_TRUE(faults::Configure("SetTimer#3,LoadIcon"));
    EXPECT_TRUE(faults::Hit("LoadIcon"));
    EXPECT_FALSE(faults::Hit("LoadIcon"));
    EXPECT_FALSE(faults::Hit("SetTimer"));
    EXPECT_FALSE(faults::Hit("SetTimer"));
    EXPECT_TRUE(faults::Hit("SetTimer"));
    EXPECT_FALSE(faults::Hit("SetTimer"));
    EXPECT_FALSE(faults::Hit("BitBlt"));
    faults::Reset();
}

TEST(Faults, PlatformCallsAreNotCounted) {
    ASSERT_TRUE(faults::Configure("GetWindowText"));
    {
        faults::PlatformScope platform;
        EXPECT_FALSE(faults::Hit("GetWindowText"));
        faults::ProgramScope program;
        // This is the first counted call, so it fails. Had the one in the platform scope been
        // counted, the fault would already be used up.
        EXPECT_TRUE(faults::Hit("GetWindowText"));
    }
    faults::Reset();
}

TEST(Faults, MalformedListsAreRefused) {
    struct Case {
        const char* list;
        const char* error;
    };
    const Case cases[] = {
        {"SetTimer#", "bad call number in 'SetTimer#'"},
        {"SetTimer#0", "bad call number in 'SetTimer#0'"},
        {"SetTimer#x", "bad call number in 'SetTimer#x'"},
        {"#2", "empty call name in fault list"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(faults::Configure(c.list, &error)) << c.list;
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(faults::Hit("SetTimer"));  // a refused list fails nothing
    }
    // Empty entries between commas are skipped, unlike "#2", which has a number but no name.
    EXPECT_TRUE(faults::Configure("A,,B#2,"));
    faults::Reset();
}

}  // namespace
}  // namespace vt
