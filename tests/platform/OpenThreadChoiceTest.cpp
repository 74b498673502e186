// The choice of the OpenThread substitute, for version answers Wine cannot
// give, through the slots of KERNEL32's table. Its own program, so that the
// Windows 95/98 routine is not yet prepared when the first case runs.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/LazyCalls.h"
#include "platform/OpenThreadFallback.h"
#include "platform/UnreadableMemory.h"
#include "platform/Win9xOpenThread.h"
#include "support/SlotOverride.h"

namespace {

enum class Answer { Fails, Raises, Version };

struct VersionAnswer {
    Answer answer;
    DWORD platformId, major, minor;
};

VersionAnswer currentAnswer;
DWORD askedSize;
int raised;

BOOL WINAPI answerVersion(LPOSVERSIONINFOA version) {
    askedSize = version->dwOSVersionInfoSize;
    if (currentAnswer.answer == Answer::Raises) {
        ++raised;
        throw new _dynamic_dll_exception{"GetVersionExA"};
    }
    if (currentAnswer.answer == Answer::Fails) return FALSE;
    version->dwPlatformId = currentAnswer.platformId;
    version->dwMajorVersion = currentAnswer.major;
    version->dwMinorVersion = currentAnswer.minor;
    return TRUE;
}

HMODULE WINAPI noModule(LPCSTR) { return nullptr; }

// An image whose PE header offset leads into address space with nothing
// committed: reading the kernel's headers there faults.
uint8_t* faultingImage;

HMODULE WINAPI moduleWithFaultingHeaders(LPCSTR) {
    return reinterpret_cast<HMODULE>(faultingImage);
}

// NTDLL as Windows 95 and 98 have it: without the native process query.
NTSTATUS_T WINAPI noNativeQuery(HANDLE, ULONG, PVOID, ULONG, PULONG) {
    throw new _dynamic_dll_exception{"NtQueryInformationProcess"};
}

FARPROC notImplemented() { return asFarproc(&openThreadNotImplemented); }

TEST(OpenThreadChoice, FollowsThePlatformAnswer) {
    SlotOverride<decltype(kernel32::GetVersionExA)> version(kernel32::GetVersionExA,
                                                            &answerVersion);
    {
        // Windows 98 whose kernel image cannot be found: the preparation fails.
        SlotOverride<decltype(kernel32::GetModuleHandleA)> module(kernel32::GetModuleHandleA,
                                                                  &noModule);
        currentAnswer = {Answer::Version, 1, 4, 10};
        EXPECT_EQ(notImplemented(), chooseOpenThreadRoutine());
    }
    {
        // Windows 98 whose kernel headers fault when read.
        UnreadableMemory image;
        faultingImage = image.at();
        ASSERT_NE(nullptr, faultingImage);
        ASSERT_NE(nullptr, VirtualAlloc(faultingImage, 0x1000, MEM_COMMIT, PAGE_READWRITE));
        faultingImage[0] = 'M';
        faultingImage[1] = 'Z';
        const DWORD peOffset = 0x8000;
        std::memcpy(faultingImage + 0x3C, &peOffset, sizeof(peOffset));
        SlotOverride<decltype(kernel32::GetModuleHandleA)> module(kernel32::GetModuleHandleA,
                                                                  &moduleWithFaultingHeaders);
        currentAnswer = {Answer::Version, 1, 4, 10};
        EXPECT_EQ(notImplemented(), chooseOpenThreadRoutine());
    }
    {
        // Windows 98 answered by an NT kernel (Wine under its 95-family
        // settings): the thread block holds an environment block, not the
        // kernel's process object.
        currentAnswer = {Answer::Version, 1, 4, 10};
        EXPECT_EQ(notImplemented(), chooseOpenThreadRoutine());
    }

    SlotOverride<decltype(ntdll::NtQueryInformationProcess)> nativeQuery(
        ntdll::NtQueryInformationProcess, &noNativeQuery);
    struct Row {
        const char* what;
        VersionAnswer answer;
        FARPROC routine;
    } const rows[] = {
        {"Windows 95", {Answer::Version, 1, 4, 0}, asFarproc(&win9x::openThread)},
        {"Windows 98", {Answer::Version, 1, 4, 10}, asFarproc(&win9x::openThread)},
        {"Windows ME", {Answer::Version, 1, 4, 90}, notImplemented()},
        {"NT 3.51", {Answer::Version, 2, 3, 51}, asFarproc(&openThreadNt4)},
        {"NT 4.0", {Answer::Version, 2, 4, 0}, asFarproc(&openThreadNt4)},
        {"Windows 2000", {Answer::Version, 2, 5, 0}, notImplemented()},
        {"Windows XP", {Answer::Version, 2, 5, 1}, notImplemented()},
        {"NT 6.0", {Answer::Version, 2, 6, 0}, notImplemented()},
        {"Win32s", {Answer::Version, 0, 3, 10}, notImplemented()},
        {"version query fails", {Answer::Fails, 0, 0, 0}, notImplemented()},
        {"version entry cannot be bound", {Answer::Raises, 0, 0, 0}, notImplemented()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        currentAnswer = row.answer;
        askedSize = 0;
        raised = 0;
        EXPECT_EQ(row.routine, chooseOpenThreadRoutine());
        EXPECT_EQ(static_cast<DWORD>(sizeof(OSVERSIONINFOA)), askedSize);
        EXPECT_EQ(row.answer.answer == Answer::Raises ? 1 : 0, raised);
    }
}

}  // namespace
