// The fault guard against a library of ours that faults on purpose.
#include <gtest/gtest.h>

#include <string>

#include "platform/FaultGuard.h"
#include "platform/UniqueHandle.h"
#include "platform/UnreadableMemory.h"
#include "support/LabFiles.h"
#include "support/Patience.h"

namespace {

void* chainHead() {
    void* head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

using Probe = int (*)(int);

struct ProbeCall {
    Probe routine;
    int argument;
    int result;
};

void callProbe(void* context) {
    ProbeCall* call = static_cast<ProbeCall*>(context);
    call->result = call->routine(call->argument);
}

enum class Argument { zero, unwritablePage };

struct FaultRow {
    const char* name;
    const char* entry;
    Argument argument;
    DWORD code;
};
const FaultRow kFaults[] = {
    {"access violation", "probeAccessViolation", Argument::unwritablePage,
     EXCEPTION_ACCESS_VIOLATION},
    {"illegal instruction", "probeIllegalInstruction", Argument::zero,
     EXCEPTION_ILLEGAL_INSTRUCTION},
    {"division by zero", "probeDivideByZero", Argument::zero, EXCEPTION_INT_DIVIDE_BY_ZERO},
    {"stack overflow", "probeStackOverflow", Argument::zero, EXCEPTION_STACK_OVERFLOW},
    {"a second stack overflow", "probeStackOverflow", Argument::zero, EXCEPTION_STACK_OVERFLOW},
    {"an exception that cannot continue", "probeRaise", Argument::zero, 0xE06D7363},
};

// Every access violation the probes make is a write into a page reserved here.
// A read would not do: under Wine's 95-family settings on a machine that runs
// 32-bit code itself, a faulting read returns made-up data instead.
class FaultGuard : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, reserved_.at()) << GetLastError();
        probe_.reset(LoadLibraryA(labProgram("fault_probe.dll").c_str()));
        ASSERT_TRUE(probe_) << GetLastError();
    }
    int unwritable() const { return static_cast<int>(reinterpret_cast<uintptr_t>(reserved_.at())); }
    int argumentFor(const FaultRow& row) const {
        return row.argument == Argument::unwritablePage ? unwritable() : 0;
    }
    template <typename Fn>
    Fn entry(const char* name) {
        FARPROC routine = GetProcAddress(probe_.get(), name);
        EXPECT_NE(nullptr, routine) << name;
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(routine));
    }

    UnreadableMemory reserved_;
    UniqueLibrary probe_;
};

TEST_F(FaultGuard, EachFaultEndsTheCall) {
    for (const FaultRow& row : kFaults) {
        SCOPED_TRACE(row.name);
        void* head = chainHead();
        ProbeCall call = {entry<Probe>(row.entry), argumentFor(row), -1};
        DWORD code = 0;
        EXPECT_FALSE(runGuarded(&callProbe, &call, &code));
        EXPECT_NE(0u, code);
        EXPECT_EQ(-1, call.result);
        EXPECT_EQ(head, chainHead());
    }
}

// Wine takes a fault's code from the processor's trap number, which a
// user-mode emulator running Wine's 32-bit code may not report faithfully. A
// code of 0 is no such case: the probe did not fault at all.
TEST_F(FaultGuard, EachFaultKeepsItsCode) {
    Probe violate = entry<Probe>("probeAccessViolation");
    DWORD code = 0;
    ProbeCall calibration = {violate, unwritable(), -1};
    runGuarded(&callProbe, &calibration, &code);
    ASSERT_NE(0u, code) << "the access violation probe did not fault";
    if (code != EXCEPTION_ACCESS_VIOLATION)
        GTEST_SKIP() << "an access violation arrives as 0x" << std::hex << code
                     << ": this machine's emulator does not report the processor's trap";
    for (const FaultRow& row : kFaults) {
        SCOPED_TRACE(row.name);
        ProbeCall call = {entry<Probe>(row.entry), argumentFor(row), -1};
        EXPECT_FALSE(runGuarded(&callProbe, &call, &code));
        EXPECT_EQ(row.code, code) << std::hex << code;
    }
}

// The state an overflow leaves (the guard page used up), made by hand on a
// thread of the test's own, since an emulated machine may never reach it.
DWORD WINAPI restoreOnOwnStack(void* result) {
    MEMORY_BASIC_INFORMATION here = {};
    VirtualQuery(&here, &here, sizeof(here));
    auto guardPage = [&]() -> uint8_t* {
        MEMORY_BASIC_INFORMATION region = {};
        for (uint8_t* at = static_cast<uint8_t*>(here.AllocationBase);
             VirtualQuery(at, &region, sizeof(region)) &&
             region.AllocationBase == here.AllocationBase;
             at = static_cast<uint8_t*>(region.BaseAddress) + region.RegionSize)
            if (region.Protect & PAGE_GUARD) return static_cast<uint8_t*>(region.BaseAddress);
        return nullptr;
    };
    uint8_t* guard = guardPage();
    DWORD previous;
    bool usedUp = guard && VirtualProtect(guard, 4096, PAGE_READWRITE, &previous) && !guardPage();
    restoreStackGuard();
    *static_cast<bool*>(result) = usedUp && guardPage() == guard;
    return 0;
}

TEST(StackGuard, AUsedUpGuardPageIsSetAgainWhereItWas) {
    bool restored = false;
    UniqueHandle thread(
        CreateThread(nullptr, 256 * 1024, &restoreOnOwnStack, &restored, 0, nullptr));
    ASSERT_TRUE(thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), kPatience));
    EXPECT_TRUE(restored);
}

TEST_F(FaultGuard, ACallThatReturnsKeepsItsResult) {
    void* head = chainHead();
    DWORD code = 0xDEADBEEF;
    ProbeCall call = {[](int argument) { return argument * 2; }, 21, -1};
    EXPECT_TRUE(runGuarded(&callProbe, &call, &code));
    EXPECT_EQ(42, call.result);
    EXPECT_EQ(0u, code);
    EXPECT_EQ(head, chainHead());

    Probe divide = entry<Probe>("probeDivideByZero");
    EXPECT_EQ(25, guardedOr(-1, [&] { return divide(4); }));
    EXPECT_EQ(-1, guardedOr(-1, [&] { return divide(0); }));
}

TEST_F(FaultGuard, TheFramesBetweenTheFaultAndTheGuardAreUnwound) {
    auto underOwnHandler = entry<int (*)(int*, void*)>("probeFaultUnderOwnHandler");
    void* head = chainHead();
    int unwinds = 0;
    EXPECT_EQ(-1, guardedOr(-1, [&] { return underOwnHandler(&unwinds, reserved_.at()); }));
    EXPECT_EQ(1, unwinds);
    EXPECT_EQ(head, chainHead());
}

TEST_F(FaultGuard, CppExceptionsPassThroughAndLeaveTheChainAsItWas) {
    void* head = chainHead();
    bool caught = false;
    try {
        guardedOr(0, []() -> int { throw std::string("thrown inside"); });
    } catch (const std::string& thrown) {
        caught = thrown == "thrown inside";
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(head, chainHead());
    // A fault after that is still caught by a new guard, not by a stale record.
    Probe violate = entry<Probe>("probeAccessViolation");
    EXPECT_EQ(-1, guardedOr(-1, [&] { return violate(unwritable()); }));
    EXPECT_EQ(head, chainHead());
}

TEST_F(FaultGuard, TheInnermostGuardCatchesAndTheOuterCallGoesOn) {
    Probe violate = entry<Probe>("probeAccessViolation");
    void* head = chainHead();
    int inner = 0;
    int outer = guardedOr(-1, [&] {
        inner = guardedOr(-2, [&] { return violate(unwritable()); });
        return 7;
    });
    EXPECT_EQ(-2, inner);
    EXPECT_EQ(7, outer);
    EXPECT_EQ(head, chainHead());
}

}  // namespace
