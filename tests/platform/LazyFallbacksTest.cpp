// The substitutes for entries a platform lacks, the NT 4 OpenThread routine
// and the administrator check's argument handling.
#include <gtest/gtest.h>

#include <functional>

#include "platform/LazyCalls.h"
#include "platform/LazyFallbacks.h"
#include "platform/OpenThreadFallback.h"
#include "platform/Privileges.h"
#include "support/Patience.h"

namespace {

template <typename Fn>
Fn routineOf(FARPROC address) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

TEST(Fallbacks, EachSaysNotImplementedWithItsFailureValue) {
    HANDLE token = reinterpret_cast<HANDLE>(0x1234);
    struct Row {
        const char* entry;
        std::function<uintptr_t()> call;
        uintptr_t failure;
    } const rows[] = {
        {"GetTokenInformation",
         [] {
             DWORD size = 0;
             return static_cast<uintptr_t>(
                 routineOf<decltype(&::GetTokenInformation)>(getTokenInformationFallback())(
                     GetCurrentProcess(), TokenGroups, nullptr, 0, &size));
         },
         FALSE},
        {"OpenProcessToken",
         [&token] {
             return static_cast<uintptr_t>(routineOf<decltype(&::OpenProcessToken)>(
                 openProcessTokenFallback())(GetCurrentProcess(), TOKEN_QUERY, &token));
         },
         FALSE},
        {"OpenThreadToken",
         [&token] {
             return static_cast<uintptr_t>(routineOf<decltype(&::OpenThreadToken)>(
                 openThreadTokenFallback())(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
         },
         FALSE},
        {"OpenSCManagerA",
         [] {
             return reinterpret_cast<uintptr_t>(routineOf<decltype(&::OpenSCManagerA)>(
                 openSCManagerFallback())(nullptr, nullptr, SC_MANAGER_CONNECT));
         },
         0},
        {"CreateToolhelp32Snapshot",
         [] {
             return reinterpret_cast<uintptr_t>(routineOf<decltype(&::CreateToolhelp32Snapshot)>(
                 createToolhelpSnapshotFallback())(TH32CS_SNAPPROCESS, 0));
         },
         reinterpret_cast<uintptr_t>(INVALID_HANDLE_VALUE)},
        {"OpenThread (not implemented)",
         [] {
             return reinterpret_cast<uintptr_t>(
                 openThreadNotImplemented(THREAD_ALL_ACCESS, FALSE, GetCurrentThreadId()));
         },
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        token = reinterpret_cast<HANDLE>(0x1234);
        SetLastError(0);
        EXPECT_EQ(row.failure, row.call());
        EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
    }
}

TEST(Fallbacks, TokenSubstitutesLeaveTheInvalidHandleInTheirOutParameter) {
    auto process = routineOf<decltype(&::OpenProcessToken)>(openProcessTokenFallback());
    auto thread = routineOf<decltype(&::OpenThreadToken)>(openThreadTokenFallback());
    HANDLE token = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_FALSE(process(GetCurrentProcess(), TOKEN_QUERY, &token));
    EXPECT_EQ(INVALID_HANDLE_VALUE, token);
    token = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_FALSE(thread(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
    EXPECT_EQ(INVALID_HANDLE_VALUE, token);
    // No out-parameter: nothing is written.
    SetLastError(0);
    EXPECT_FALSE(process(GetCurrentProcess(), TOKEN_QUERY, nullptr));
    EXPECT_FALSE(thread(GetCurrentThread(), TOKEN_QUERY, FALSE, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
}

DWORD WINAPI waitForRelease(void* event) {
    WaitForSingleObject(event, INFINITE);
    return 0;
}

TEST(OpenThreadNt4, ABadThreadIdentifierGivesNullAndTheConvertedStatus) {
    const DWORD badId = 0x7FFFFFFC;
    NtObjectAttributes attributes = {
        sizeof(NtObjectAttributes), nullptr, nullptr, 0, nullptr, nullptr};
    NtClientId client = {nullptr, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(badId))};
    HANDLE direct = nullptr;
    NTSTATUS_T status = ntdll::NtOpenThread(&direct, THREAD_ALL_ACCESS, &attributes, &client);
    ASSERT_NE(0, status);
    DWORD converted = ntdll::RtlNtStatusToDosError(status);
    ASSERT_NE(0u, converted);

    SetLastError(0);
    EXPECT_EQ(nullptr, openThreadNt4(THREAD_ALL_ACCESS, FALSE, badId));
    EXPECT_EQ(converted, GetLastError());
}

TEST(OpenThreadNt4, OpensAThreadThatCanBeSuspendedAndResumed) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE worker = CreateThread(nullptr, 0, &waitForRelease, release, 0, &id);
    ASSERT_NE(nullptr, worker);
    for (BOOL inherit : {FALSE, TRUE}) {
        SCOPED_TRACE(inherit ? "inheritable" : "not inheritable");
        HANDLE opened = openThreadNt4(THREAD_SUSPEND_RESUME | SYNCHRONIZE, inherit, id);
        ASSERT_NE(nullptr, opened);
        DWORD flags = 0;
        ASSERT_TRUE(GetHandleInformation(opened, &flags));
        EXPECT_EQ(inherit != FALSE, (flags & HANDLE_FLAG_INHERIT) != 0);
        EXPECT_EQ(0u, SuspendThread(opened));
        EXPECT_EQ(1u, ResumeThread(opened));
        CloseHandle(opened);
    }
    SetEvent(release);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker, kPatience));
    CloseHandle(worker);
    CloseHandle(release);
}

TEST(CheckAdministrator, ANullFlagPointerIsAnInvalidParameter) {
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), checkAdministrator(nullptr));
}

}  // namespace
