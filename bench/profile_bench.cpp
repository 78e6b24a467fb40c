// The setup dialog's OK on a 50 MB Control.Ini: its eight writes (the
// protection flag, then the seven settings, then the flush) against one
// rewrite of the file by a single write.  Within one turn of the program the
// writes after the first are held and go out in one more rewrite, so OK
// costs about two rewrites; the eight writes made one by one (outside any
// turn, as a program's start-up would) are shown for comparison.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/faults.h"
#include "platform/base/options.h"
#include "platform/kernel/profile.h"
#include "platform/win16.h"

namespace {

constexpr const char* kSection = "Screen Saver.Vantrel";
constexpr const char* kKeys[] = {"PWProtected",     "Bears", "Bear Max Step Size", "Bear Frame Rate", "Snows",
                                 "Snow Max Step Size", "Snow Frame Rate", "Mountains Scrolling"};

// A Windows directory holding a 50 MB profile of other programs' sections,
// with the saver's section last.
struct BigProfile {
    BigProfile() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vt-profile-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        vt::host::TheOptions().windir = dir.string();
        std::string text;
        text.reserve(51u << 20);
        for (int s = 0; text.size() < (50u << 20); ++s) {
            text += "[Other Program " + std::to_string(s) + "]\r\n";
            for (int k = 0; k < 20; ++k) text += "Key" + std::to_string(k) + "=some value " + std::to_string(s * k) + "\r\n";
            text += "\r\n";
        }
        text += "[Screen Saver.Vantrel]\r\nBears=1\r\n";
        std::ofstream(dir / "Control.Ini", std::ios::binary) << text;
    }
    ~BigProfile() {
        vt::host::TheOptions().windir.clear();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

BigProfile& Profile() {
    static BigProfile p;
    return p;
}

// Each iteration writes other values than the last, so every write changes the file.
const char* Value(int64_t iteration) { return iteration % 2 ? "7" : "3"; }

void OneRewrite(benchmark::State& state) {
    Profile();
    for (auto _ : state) {
        if (!WritePrivateProfileString(kSection, "Bears", Value(state.iterations()), "Control.Ini"))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(OneRewrite)->Unit(benchmark::kMillisecond)->Iterations(6);

void OkEightWritesInOneTurn(benchmark::State& state) {
    Profile();
    for (auto _ : state) {
        vt::faults::ProgramScope turn;  // the dialog procedure handling OK
        for (const char* key : kKeys)
            if (!WritePrivateProfileString(kSection, key, Value(state.iterations()), "Control.Ini"))
                state.SkipWithError("write failed");
        if (!WritePrivateProfileString(nullptr, nullptr, nullptr, "Control.Ini")) state.SkipWithError("flush failed");
    }
}
BENCHMARK(OkEightWritesInOneTurn)->Unit(benchmark::kMillisecond)->Iterations(6);

void EightWritesOneByOne(benchmark::State& state) {
    Profile();
    for (auto _ : state) {
        for (const char* key : kKeys)
            if (!WritePrivateProfileString(kSection, key, Value(state.iterations()), "Control.Ini"))
                state.SkipWithError("write failed");
    }
}
BENCHMARK(EightWritesOneByOne)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
