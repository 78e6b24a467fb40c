// Random input against the running saver.  Each seed makes a script of keys,
// typed text, clicks, pointer movement, the desktop's close request and
// pauses, and runs it against `vantrel --headless /s`:
//
// - With protection on (PWProtected=1 and the stored form of "abc"), a run
//   holds several random sequences, none able to type the password (their
//   letters and key names leave out a, b and c), then a fixed ending that
//   reaches an empty prompt from any state and types "abc" and Enter.  The
//   saver must still be running when that ending starts: a run that ends
//   earlier leaves the lines after the ending's pause not run, which the host
//   reports with status 3.
//   Every prompt but the last must be refused, the last accepted.
// - With protection off (or no password stored), a run is a few inputs that
//   do not qualify (movement within 10 pixels of the reference, releases,
//   pauses) and then one that does: the saver must end on exactly that one.
//
// A failing seed is printed with the command that replays it alone:
//   VT_REPLAY_SEED=N VT_KEEP_SANDBOX=1 test_scenario --gtest_filter=...
// The sanitizer build runs fewer seeds (each run of the binary is slower).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>

#include "tests/scenario/shell_util.h"

#if defined(__SANITIZE_ADDRESS__)
#define VT_ENDURE_SANITIZE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_ENDURE_SANITIZE 1
#endif
#endif

namespace vt::scenario::program {
namespace {

#ifdef VT_ENDURE_SANITIZE
constexpr int kProtectedRunsPerShard = 6;
constexpr int kOpenRunsPerShard = 40;
#else
constexpr int kProtectedRunsPerShard = 40;
constexpr int kOpenRunsPerShard = 200;
#endif
constexpr int kShards = 8;
constexpr int kSequencesPerRun = 8;      // random sequences in one protected run
constexpr uint32_t kOpenSeedBase = 1000000;  // seeds from here on are runs without protection

class Random {
public:
    explicit Random(uint32_t seed) : gen_(seed) {}
    int Below(int n) { return static_cast<int>(gen_() % static_cast<uint32_t>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <size_t N>
    const char* Pick(const char* const (&items)[N]) { return items[Below(static_cast<int>(N))]; }

private:
    std::mt19937 gen_;  // fully specified by the standard: a seed makes the same script everywhere
};

// Keys that cannot put a, b or c into the prompt's edit (Alt+C is the Cancel
// button's mnemonic and types nothing).
const char* const kSafeKeys[] = {
    "D", "E", "K", "Q", "X", "Z", "0", "7", "9", "Enter", "Escape", "Tab", "Shift+Tab", "Space", "Backspace",
    "Left", "Right", "Up", "Down", "Home", "End", "Delete", "F1", "F4", "F10", "Alt+O", "Alt+C", "Alt+F4",
    "Shift+D", "Control+X", "Enter", "Escape",
};
const char* const kButtons[] = {"left", "right", "middle"};
const char* const kReleases[] = {"keyup Space", "keyup D", "keyup Enter", "up left", "up right", "up middle"};

// Printable text without a, b or c in either case; now and then a character
// no key produces.
std::string RandomText(Random& rnd) {
    static const std::string alphabet = [] {
        std::string s;
        for (char ch = 0x20; ch < 0x7F; ch++)
            if (std::string("abcABC").find(ch) == std::string::npos) s += ch;
        return s;
    }();
    std::string text;
    int n = rnd.Between(1, 24);
    for (int i = 0; i < n; i++) {
        if (rnd.Chance(3))
            text += rnd.Chance(50) ? "\xC3\xA9" : "\xC2\xAE";  // é, ®
        else
            text += alphabet[rnd.Below(static_cast<int>(alphabet.size()))];
    }
    return text;
}

std::string RandomAction(Random& rnd) {
    std::ostringstream s;
    switch (rnd.Below(10)) {
        case 0:
        case 1: s << "key " << rnd.Pick(kSafeKeys); break;
        case 2:
        case 3: s << "type " << RandomText(rnd); break;
        case 4: s << "click " << rnd.Pick(kButtons) << " " << rnd.Below(640) << " " << rnd.Below(480); break;
        case 5: s << "move " << rnd.Below(640) << " " << rnd.Below(480); break;
        case 6: s << "close"; break;
        case 7:
            // Now and then long enough for the prompt's countdown to show or
            // to cancel it.
            s << "wait " << (rnd.Chance(15) ? rnd.Between(44000, 64000) : rnd.Between(0, 3000));
            break;
        case 8: s << "wait " << rnd.Between(0, 200); break;  // not frames: no frame runs while a box is up
        default: s << rnd.Pick(kReleases); break;
    }
    return s.str();
}

// Input that ends an unprotected saver.  Half presses (a button or a
// modifier held down) only where nothing follows them.
std::string QualifyingInput(Random& rnd, bool halves) {
    std::ostringstream s;
    switch (rnd.Below(halves ? 6 : 4)) {
        case 0: s << "key " << rnd.Pick(kSafeKeys); break;
        case 1: s << "click " << rnd.Pick(kButtons) << " " << rnd.Below(640) << " " << rnd.Below(480); break;
        case 2: s << "close"; break;
        case 3: {
            // Beyond 10 pixels from the reference (the screen's centre) in
            // one direction at least.
            int dx = rnd.Between(-10, 10), dy = rnd.Between(-10, 10);
            int far = rnd.Between(11, 200) * (rnd.Chance(50) ? 1 : -1);
            (rnd.Chance(50) ? dx : dy) = far;
            s << "move " << 320 + dx << " " << 240 + dy;
            break;
        }
        case 4: s << "down " << rnd.Pick(kButtons); break;
        default: s << "keydown " << (rnd.Chance(50) ? "Shift" : "Control"); break;
    }
    return s.str();
}

// Input that must not end an unprotected saver.
std::string NonQualifyingInput(Random& rnd) {
    std::ostringstream s;
    switch (rnd.Below(4)) {
        case 0:
        case 1: s << "move " << 320 + rnd.Between(-10, 10) << " " << 240 + rnd.Between(-10, 10); break;
        case 2: s << rnd.Pick(kReleases); break;
        default: s << (rnd.Chance(50) ? "wait " : "frames ") << rnd.Between(0, 40); break;
    }
    return s.str();
}

// From any state (saver running; prompt up with any text and focus; the
// "Invalid password" box over the prompt) to an accepted password: Enter
// brings the prompt up, or submits what it holds (which is wrong), or closes
// the box; the long wait lets the countdown cancel an idle prompt while a box
// just stays; then Enter leaves an empty prompt either way.
const char kEnding[] =
    "key Enter\n"
    "wait 62500\n"
    "key Enter\n"
    "window \"Screen Saver Password\"\n"
    "type abc\n"
    "key Enter\n";

struct Case {
    std::string ini;    // "" for no profile
    std::string script;
    bool prompts;
};

Case MakeCase(uint32_t seed) {
    Random rnd(seed);
    Case c;
    std::ostringstream s;
    s << "# seed " << seed << "\nframes " << rnd.Between(1, 5) << "\n";
    if (seed < kOpenSeedBase) {
        c.ini = ProtectedIni(kStoredAbc);
        c.prompts = true;
        for (int i = 0; i < kSequencesPerRun; i++) {
            s << "# sequence " << i + 1 << "\n" << QualifyingInput(rnd, false) << "\n";
            for (int n = rnd.Between(0, 14); n > 0; n--) s << RandomAction(rnd) << "\n";
        }
        s << "# the right password\n" << kEnding;
    } else {
        // Protection off, or on without a password to ask for.
        const std::string profiles[] = {ProtectedIni(kStoredAbc, 0), ProtectedIni(""),
                                        "[Screen Saver.Vantrel]\r\nPWProtected=1\r\n",
                                        ProtectedIni(kStoredAbc, 0) + "Bears=25\r\nSnows=25\r\n", ""};
        c.ini = profiles[rnd.Below(5)];
        c.prompts = false;
        // Input lines at one instant queue together, so a pause follows each:
        // a saver that ended early then leaves the next lines not run, which
        // the host reports with status 3.
        for (int n = rnd.Between(0, 12); n > 0; n--)
            s << NonQualifyingInput(rnd) << "\nwait " << rnd.Between(1, 30) << "\n";
        s << QualifyingInput(rnd, true) << "\n";
    }
    c.script = s.str();
    return c;
}

// What is wrong with the run of one seed ("" when nothing).
std::string Check(const Case& c, const RunResult& r) {
    std::ostringstream why;
    if (r.status != 0) why << "status " << r.status << " ";
    if (!ProgramEnded(r)) why << "the saver did not end by itself ";
    if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error") != std::string::npos)
        why << "sanitizer report ";
    if (!r.badTraceLines.empty()) why << "unreadable trace lines ";
    auto shown = Dialogs(r, 200);
    std::vector<const TraceEvent*> ended;
    for (const TraceEvent* e : r.Events("enddialog"))
        if (e->Int("id") == 200) ended.push_back(e);
    for (const TraceEvent* b : r.Events("box"))
        if (b->Str("caption") != "Invalid password") why << "unexpected box \"" << b->Str("caption") << "\" ";
    if (!c.prompts) {
        if (!shown.empty()) why << "a prompt without protection ";
    } else {
        if (shown.empty() || shown.size() != ended.size()) why << "prompts shown and ended differ ";
        for (size_t i = 0; i < ended.size(); i++) {
            int64_t want = i + 1 == ended.size() ? 1 : 0;
            if (ended[i]->Int("result") != want)
                why << "prompt " << i + 1 << " of " << ended.size() << " ended with " << ended[i]->Int("result") << " ";
        }
        if (!ended.empty() && ended.back()->Int("result") == 1) {
            // The accepted prompt is the last thing before the saver closes:
            // nothing but the timer's end and the exit follow it.
            for (auto it = r.trace.rbegin(); it != r.trace.rend() && &*it != ended.back(); ++it)
                if (it->ev != "exit" && it->ev != "timer")
                    why << "\"" << it->ev << "\" after the accepted prompt ";
        }
    }
    if (!r.err.empty() && why.tellp() > 0) why << "\nstderr: " << r.err.substr(0, 2000);
    return why.str();
}

std::string SelfPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("test_scenario");
}

// Runs the seeds [first, first + count), or only $VT_REPLAY_SEED in shard 0.
void RunSeeds(uint32_t first, int count, int shard) {
    std::vector<uint32_t> seeds;
    if (const char* replay = std::getenv("VT_REPLAY_SEED")) {
        if (shard != 0) GTEST_SKIP() << "replaying seed " << replay << " in shard 0";
        seeds.push_back(static_cast<uint32_t>(std::strtoul(replay, nullptr, 10)));
    } else {
        for (int i = 0; i < count; i++) seeds.push_back(first + static_cast<uint32_t>(i));
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    filter = filter.substr(0, filter.rfind('/')) + "/shard0";
    int failures = 0;
    size_t prompts = 0, boxes = 0;
    for (uint32_t seed : seeds) {
        Case c = MakeCase(seed);
        Sandbox box;
        if (!c.ini.empty()) box.WriteFile("Control.Ini", c.ini);
        RunResult r = box.Run({"--seed", std::to_string(seed), "--until", "3000000", "/s"},
                              RunOptions().Script(c.script).Timeout(60));
        std::string why = Check(c, r);
        prompts += Dialogs(r, 200).size();
        boxes += r.Count("box");
        if (why.empty()) continue;
        ADD_FAILURE() << "seed " << seed << ": " << why << "\nreplay: VT_REPLAY_SEED=" << seed
                      << " VT_KEEP_SANDBOX=1 " << SelfPath() << " --gtest_filter='" << filter << "'"
                      << "\nsandbox: " << box.Dir().string() << "\nscript:\n"
                      << c.script;
        if (++failures == 3) break;  // enough to go on with
    }
    std::printf("%zu runs: %zu prompts, %zu \"Invalid password\" boxes\n", seeds.size(), prompts, boxes);
}

class RandomInputTest : public ::testing::TestWithParam<int> {};

TEST_P(RandomInputTest, ProtectedSaverEndsOnlyAfterTheRightPassword) {
    RunSeeds(1 + static_cast<uint32_t>(GetParam() * kProtectedRunsPerShard), kProtectedRunsPerShard, GetParam());
}

TEST_P(RandomInputTest, UnprotectedSaverEndsAtTheFirstQualifyingInput) {
    RunSeeds(kOpenSeedBase + static_cast<uint32_t>(GetParam() * kOpenRunsPerShard), kOpenRunsPerShard, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomInputTest, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& info) { return "shard" + std::to_string(info.param); });

}  // namespace
}  // namespace vt::scenario::program
