// The failure report's classes, run in a child process on the headless host
// (the report may end its process): caption, text, style, beep, and whether
// the program goes on.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/gdi/screen.h"
#include "platform/base/faults.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/base/options.h"
#include "platform/base/trace.h"
#include "platform/kernel/diag.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/inspect.h"
#include "shell/sombrel.h"

// Each test forks a child that brings up the headless platform, runs one body there and exits with
// the body's result. The parent learns the outcome only from the exit status and the trace file,
// which it searches as plain text once the child is gone. One parameterized test walks a table of
// message ids through nShowErrorMsg, and a separate test covers the frame timer, which needs a
// window and a running timer first.
extern const vt::kernel::ResourceModule vt_resources_vt_res_vantrel;

namespace {

namespace fs = std::filesystem;

struct ChildRun {
    int status = -1;     // the child's exit status: its result, or 255 after crt_exit(-1)
    std::string trace;   // the trace's lines
};

// Sets up the platform as the host's entry does (no script: a box is closed
// with its default button), runs `body`, and exits with its result.
ChildRun RunInChild(const std::function<int()>& body) {
    // mkdtemp replaces the X's inside tmpl itself, so dir may be taken from it only after the
    // call.
    std::string tmpl = (fs::temp_directory_path() / "vt-report-XXXXXX").string();
    EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::path dir = tmpl;
    fs::path tracePath = dir / "trace.jsonl";
    // Flushes before the fork, since output still buffered would be copied into the child and
    // could be written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        vt::host::Options& options = vt::host::TheOptions();
        options.headless = true;
        options.windir = dir.string();
        std::string traceError;
        vt::trace::Open(tracePath.string(), traceError);
        vt::faults::Configure("");
        vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel);
        vt::kernel::Init();
        // Static, so the host does not depend on this block's lifetime: SetCurrent receives only
        // its address.
        static vt::host::HeadlessHost host(options, vt::host::Script{});
        vt::host::SetCurrent(&host);
        std::string error;
        // _exit skips the exit handlers and stdio buffers inherited from the parent. 120 differs
        // from every status the tests expect or return themselves.
        if (!vt::gdi::InitScreen(options.cx, options.cy, options.depth) || !host.Start(error)) _exit(120);
        vt::user::Init();
        hInst = vt::kernel::ModuleInstance();
        // The child has to end here; if it went on, it would run the parent's half below with pid
        // 0. Only the low eight bits of a status reach the parent, so -1 arrives as 255.
        vt::host::ExitProcess(body());
    }
    ChildRun run;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child killed by a signal gives 128 plus the signal number, for example 139 for signal 11,
    // so a crash cannot pass for an expected result.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    // Read only after waitpid, when the child can add no more lines.
    std::ifstream f(tracePath);
    std::ostringstream ss;
    ss << f.rdbuf();
    run.trace = ss.str();
    // With an error code, remove_all reports a failed cleanup here instead of throwing.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return run;
}

// The trace line of the first event `ev`, or "".
std::string EventLine(const std::string& trace, const std::string& ev) {
    // The closing quote is part of the search, so "box" does not match a longer event name that
    // begins with it.
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"ev\":\"" + ev + "\"") != std::string::npos) return line;
    return "";
}

// Searches for the serialized form without spaces: strings must come through Quoted, numbers bare.
bool HasField(const std::string& line, const std::string& key, const std::string& jsonValue) {
    return line.find("\"" + key + "\":" + jsonValue) != std::string::npos;
}

// Escapes only quotes and backslashes, which is enough for the table's texts: C:\SNOW becomes
// "C:\\SNOW".
std::string Quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

struct ClassRow {
    const char* what;
    UINT id;
    const char* arg1;
    const char* arg2;
    const char* text;
    const char* caption;
    int style;
    int beep;    // -1: no beep
    int status;  // 255 when the program ends, else the box's result
};

// Several ids sit at the edges between classes: 512 still gets the error caption while 516 gets
// the critical one, and 57344 returns while 57356 ends the program. MOD and 42 in the captions are
// the file and line that the test passes in.
const ClassRow kClasses[] = {
    {"error, fatal", 57780, nullptr, nullptr, "PatBlt() failed.", "Sombrel Error!!   File: MOD  Line: 42", 0x10,
     0x10, 255},
    {"critical: unknown", 516, nullptr, nullptr, "An unknown critical error has occurred!",
     "Sombrel Critical Error!  File: MOD  Line: 42", 0x10, 0x10, IDOK},
    {"critical: memory", 518, nullptr, nullptr, "Not enough memory to run the screen saver!",
     "Sombrel Critical Error!  File: MOD  Line: 42", 0x10, 0x10, IDOK},
    {"error below 512", 100, nullptr, nullptr, "An unknown critical error has occurred!",
     "Sombrel Error!!   File: MOD  Line: 42", 0x10, 0x10, IDOK},
    {"a caption id is in the error class", 512, nullptr, nullptr, "Sombrel Critical Error!  File: %s  Line: %d",
     "Sombrel Error!!   File: MOD  Line: 42", 0x10, 0x10, IDOK},
    {"57344 itself is not fatal", 57344, nullptr, nullptr, "Sombrel Error!!   File: %s  Line: %d",
     "Sombrel Error!!   File: MOD  Line: 42", 0x10, 0x10, IDOK},
    {"information: no caption string", 200, nullptr, nullptr, "LoadString() failed in nShowErrorMsg()!", "Error!",
     MB_OKCANCEL, -1, 255},
    {"question: no caption string", 330, nullptr, nullptr, "LoadString() failed in nShowErrorMsg()!", "Error!",
     MB_OKCANCEL, -1, 255},
    {"warning: no caption string", 400, nullptr, nullptr, "LoadString() failed in nShowErrorMsg()!", "Error!",
     MB_OKCANCEL, -1, 255},
    {"one argument", 57356, "C:\\SNOW", nullptr, "chdir() failed - could not attach to directory C:\\SNOW.",
     "Sombrel Error!!   File: MOD  Line: 42", 0x10, 0x10, 255},
    {"two arguments", 57812, "a.ini", "b.ini", "rename() failed - could not rename file a.ini to b.ini.",
     "Sombrel Error!!   File: MOD  Line: 42", 0x10, 0x10, 255},
    {"second argument without a first is ignored", 57812, nullptr, "b.ini",
     "rename() failed - could not rename file %s to %s.", "Sombrel Error!!   File: MOD  Line: 42", 0x10, 0x10, 255},
    {"an empty argument counts as absent", 57812, "", "b.ini", "rename() failed - could not rename file %s to %s.",
     "Sombrel Error!!   File: MOD  Line: 42", 0x10, 0x10, 255},
};

class ReportClass : public ::testing::TestWithParam<ClassRow> {};

TEST_P(ReportClass, ShowsAndEndsAsItsClassSays) {
    const ClassRow& row = GetParam();
    // A report that returns hands its box result on as the exit status; one that ends the process
    // never gets back to this lambda.
    ChildRun run = RunInChild([&] { return nShowErrorMsg(row.id, row.arg1, row.arg2, "MOD", 42); });
    EXPECT_EQ(run.status, row.status) << run.trace;
    std::string box = EventLine(run.trace, "box");
    ASSERT_FALSE(box.empty()) << run.trace;
    EXPECT_TRUE(HasField(box, "text", Quoted(row.text))) << box;
    EXPECT_TRUE(HasField(box, "caption", Quoted(row.caption))) << box;
    // to_string writes decimal, so 0x10 is looked up as 16.
    EXPECT_TRUE(HasField(box, "style", std::to_string(row.style))) << box;
    std::string beep = EventLine(run.trace, "beep");
    if (row.beep < 0) {
        EXPECT_TRUE(beep.empty()) << beep;
    } else {
        EXPECT_TRUE(HasField(beep, "type", std::to_string(row.beep))) << beep;
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, ReportClass, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<ClassRow>& info) {
                             // Test names may not hold spaces or punctuation, so "error, fatal"
                             // becomes "error__fatal". Two rows must not end up with the same
                             // name.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Timer 1 stops before the box and stays stopped after a report that returns.
TEST(ReportTimer, StopsTimerOneAndLeavesItStopped) {
    // The child reports through its status, a different number for each step that fails, because
    // an assertion failing there would not reach the parent's results.
    ChildRun run = RunInChild([] {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = hInst;
        wc.lpszClassName = "ReportTest";
        if (!RegisterClass(&wc)) return 101;
        hwndSaver = CreateWindowEx(0, "ReportTest", "ReportTest", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0,
                                   hInst, nullptr);
        idFrameTimer = SetTimer(hwndSaver, ID_FRAMETIMER, FRAME_MS, nullptr);
        if (!hwndSaver || !idFrameTimer) return 102;
        // 516 is an id whose report returns, as its table row shows; with a fatal one the check of
        // idFrameTimer below would never run.
        INT result = nShowErrorMsg(516, nullptr, nullptr, szSombrel, 1);
        if (result != IDOK) return 103;
        return idFrameTimer == 0 ? 0 : 104;
    });
    EXPECT_EQ(run.status, 0) << run.trace;
    EXPECT_NE(run.trace.find("\"op\":\"kill\""), std::string::npos) << run.trace;
    // Offsets in the trace stand for order in time, so the first kill has to come before the first
    // box.
    EXPECT_LT(run.trace.find("\"op\":\"kill\""), run.trace.find("\"ev\":\"box\""));
}

}  // namespace
