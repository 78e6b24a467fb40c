// Global memory, procedure instances, system facts and the run time.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/faults.h"
#include "platform/base/options.h"
#include "platform/kernel/diag.h"
#include "platform/win16.h"

namespace {

// Calls the Win16 memory, system and run-time functions directly and compares what they return
// with fixed values. The memory tests follow a handle from allocation through lock and unlock to
// free, and the order matters because the lock count decides what GlobalUnlock and GlobalFree
// return. Injected faults and the host options are global state: the tests that configure faults
// reset them before they end, and SystemFacts puts the default options back after each of its
// tests.
TEST(GlobalMemory, ZeroFilledLockedAndFreed) {
    size_t live = vt::kernel::LiveGlobalBlocks();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 300);
    ASSERT_NE(h, 0);
    EXPECT_EQ(vt::kernel::LiveGlobalBlocks(), live + 1);
    EXPECT_EQ(GlobalSize(h), 300u);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;
    std::memset(p, 0xAB, 300);
    EXPECT_EQ(GlobalLock(h), p);  // a second lock, same place
    EXPECT_EQ(GlobalUnlock(h), TRUE);   // still locked once
    EXPECT_EQ(GlobalFree(h), h);        // a locked block cannot be freed
    EXPECT_EQ(GlobalUnlock(h), FALSE);  // now unlocked
    EXPECT_EQ(GlobalUnlock(h), FALSE);  // was not locked
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(vt::kernel::LiveGlobalBlocks(), live);
}

TEST(GlobalMemory, BadHandlesFailAsWindowsReportsIt) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    // Freed at once, so that in the loop h is a stale handle, tried beside zero and arbitrary
    // numbers.
    ASSERT_EQ(GlobalFree(h), 0);
    for (HGLOBAL bad : {HGLOBAL{0}, h, HGLOBAL{1}, HGLOBAL{0x7777}, HGLOBAL{0xFFFE}}) {
        EXPECT_EQ(GlobalLock(bad), nullptr) << bad;
        EXPECT_EQ(GlobalUnlock(bad), FALSE) << bad;
        EXPECT_EQ(GlobalSize(bad), 0u) << bad;
        EXPECT_EQ(GlobalFree(bad), bad) << bad;  // the handle back means failure
    }
    EXPECT_EQ(GlobalAlloc(GHND, 0x7FFFFFFF), 0);  // far beyond what a block may hold
}

TEST(GlobalMemory, ReusedHandleIsZeroFilledAgain) {
    HGLOBAL a = GlobalAlloc(GHND, 64);
    // Dirties the whole block, so that leftover bytes would show if b got the same memory without
    // clearing. The test does not require b to equal a.
    std::memset(GlobalLock(a), 0xFF, 64);
    GlobalUnlock(a);
    ASSERT_EQ(GlobalFree(a), 0);
    HGLOBAL b = GlobalAlloc(GHND, 64);
    auto* p = static_cast<uint8_t*>(GlobalLock(b));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    GlobalUnlock(b);
    EXPECT_EQ(GlobalFree(b), 0);
}

TEST(FaultInjection, NthGlobalAllocFails) {
    // A number after # picks the call that fails, and a bare name fails the first. Each fault
    // fires once: the third GlobalAlloc and the second GlobalLock succeed again.
    ASSERT_TRUE(vt::faults::Configure("GlobalAlloc#2,GlobalLock"));
    HGLOBAL a = GlobalAlloc(GHND, 4);
    EXPECT_NE(a, 0);
    EXPECT_EQ(GlobalAlloc(GHND, 4), 0);   // the second call fails
    HGLOBAL c = GlobalAlloc(GHND, 4);
    EXPECT_NE(c, 0);
    EXPECT_EQ(GlobalLock(a), nullptr);   // the first lock fails
    EXPECT_NE(GlobalLock(a), nullptr);
    GlobalUnlock(a);
    vt::faults::Reset();
    EXPECT_EQ(GlobalFree(a), 0);
    EXPECT_EQ(GlobalFree(c), 0);
}

LRESULT CALLBACK SomeProc() { return 0; }

TEST(ProcInstance, ProcedureOfTheModuleOnly) {
    HINSTANCE inst = vt::kernel::ModuleInstance();
    EXPECT_NE(inst, 0);
    // The result is the procedure's own address, not a thunk, so it can be compared with &SomeProc
    // directly.
    EXPECT_EQ(MakeProcInstance(&SomeProc, inst), &SomeProc);
    EXPECT_EQ(MakeProcInstance(nullptr, inst), nullptr);
    EXPECT_EQ(MakeProcInstance(&SomeProc, 0), nullptr);
    EXPECT_EQ(MakeProcInstance(&SomeProc, static_cast<HINSTANCE>(inst + 2)), nullptr);
    FreeProcInstance(&SomeProc);
    // The arguments are those that succeeded above, so a null result can only come from the fault.
    ASSERT_TRUE(vt::faults::Configure("MakeProcInstance"));
    EXPECT_EQ(MakeProcInstance(&SomeProc, inst), nullptr);
    vt::faults::Reset();
}

class SystemFacts : public ::testing::Test {
protected:
    // Assigning a whole default object also resets what a test changed before a failed assertion
    // ended it.
    void TearDown() override { vt::host::TheOptions() = vt::host::Options(); }
};

TEST_F(SystemFacts, WinFlagsFollowTheProcessor) {
    struct Case {
        int cpu;
        DWORD flags;
    } cases[] = {
        {286, WF_CPU286 | WF_PMODE | WF_STANDARD},
        {386, WF_CPU386 | WF_PMODE | WF_ENHANCED},
        {486, WF_CPU486 | WF_PMODE | WF_ENHANCED | WF_80x87},
    };
    for (const Case& c : cases) {
        // The flags are worked out from the option at each call, so changing it between calls is
        // enough.
        vt::host::TheOptions().cpu = c.cpu;
        EXPECT_EQ(GetWinFlags(), c.flags) << c.cpu;
    }
}

TEST_F(SystemFacts, VersionAndFreeSpace) {
    EXPECT_EQ(GetVersion() & 0xFFFF, 0x0A03u);  // 3.10: major in the low byte
    vt::host::TheOptions().winverMajor = 3;
    vt::host::TheOptions().winverMinor = 0;
    EXPECT_EQ(GetVersion() & 0xFFFF, 0x0003u);
    vt::host::TheOptions().freeMemory = 300000;
    EXPECT_EQ(GetFreeSpace(0), 300000u);
    // With the option unset the amount is not fixed by the test, so only a nonzero result is
    // required.
    vt::host::TheOptions().freeMemory.reset();
    EXPECT_GT(GetFreeSpace(0), 0u);
}

TEST_F(SystemFacts, WindowsDirectoryFromTheOption) {
    vt::host::TheOptions().windir = "/tmp/vt-windir";
    char buf[64];
    // The path has 14 characters. Success returns that length without the terminator, while the
    // failing call below counts it and returns 15.
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 14u);
    EXPECT_STREQ(buf, "/tmp/vt-windir");
    EXPECT_EQ(GetWindowsDirectory(buf, 5), 15u);  // too small: the size needed
}

TEST_F(SystemFacts, GeneratorIsTheClassicOne) {
    // From seed 1 the first state is 214013 + 2531011 = 2745024, and shifting it right by 16 gives
    // 41.
    crt_srand(1);
    // state = state * 214013 + 2531011; result (state >> 16) & 0x7FFF.
    EXPECT_EQ(crt_rand(), 41);
    EXPECT_EQ(crt_rand(), 18467);
    EXPECT_EQ(crt_rand(), 6334);
    vt::host::TheOptions().seed = 1;
    crt_srand(12345);  // a fixed seed wins over the program's
    EXPECT_EQ(crt_rand(), 41);
    for (int i = 0; i < 1000; ++i) {
        INT r = crt_rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, CRT_RAND_MAX);
    }
}

TEST_F(SystemFacts, TimeWithoutAHost) {
    LONG t = 0;
    LONG r = crt_time(&t);
    EXPECT_EQ(r, t);
    // The bound rules out zero, a negative error value and a count of seconds since the program
    // started.
    EXPECT_GT(r, 1600000000);
}

}  // namespace
