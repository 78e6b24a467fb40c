// Fuzzes the option parser and the --fail list: the input is split at NUL
// bytes into arguments.  Any command line is accepted or refused with a
// message, never a crash; what it accepts stays within the documented ranges.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Compiled in so that libFuzzer's coverage sees the parsers' branches.
#include "platform/base/cmdline.cpp"
#include "platform/base/faults.cpp"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "option property violated: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += static_cast<char>(data[i]);
    }
    vt::host::Options options;
    auto parsed = vt::host::ParseCommandLine(args, options, nullptr);
    using Action = vt::host::ParsedCommandLine::Action;
    if (parsed.action == Action::Error) {
        Check(!parsed.error.empty(), "a refusal without a message");
        return 0;
    }
    Check(options.cx >= 1 && options.cx <= 8192 && options.cy >= 1 && options.cy <= 8192, "size out of range");
    Check(options.depth == 8 || options.depth == 32, "depth neither 8 nor 32");
    Check(!options.scale || (*options.scale >= 1 && *options.scale <= 8), "scale out of range");
    std::string why;
    bool ok = vt::faults::Configure(options.faults, &why, true);
    Check(ok || !why.empty(), "a refused fault list without a message");
    vt::faults::Reset();
    return 0;
}
