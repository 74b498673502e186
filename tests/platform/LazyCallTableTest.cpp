// The binder over tables of the test's own, on a library of ours whose
// routines count their calls, and on a library that does not exist.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/LazyCalls.h"

namespace {

int WINAPI substituteAdd(int left, int right) { return left * right; }

int providerRuns = 0;
FARPROC countingProvider() {
    ++providerRuns;
    return asFarproc(&substituteAdd);
}
FARPROC emptyProvider() {
    ++providerRuns;
    return nullptr;
}

using AddFn = int(WINAPI*)(int, int);

LazyCallTable probeTable("lazy_probe.dll");
LazyCallTable missingTable("remedex_no_such_library.dll");

const LazyEntry probeAddEntry{probeTable, "probeAdd", &countingProvider};
const LazyEntry probeSubstitutedEntry{probeTable, "probeMultiply", &countingProvider};
const LazyEntry probeAbsentEntry{probeTable, "probeAbsent", nullptr};
const LazyEntry probeNoSubstituteEntry{probeTable, "probeNothing", &emptyProvider};
const LazyEntry missingAddEntry{missingTable, "probeAdd", &countingProvider};
AddFn probeAdd = LazyBinder<AddFn, &probeAdd, &probeAddEntry>::call;
AddFn probeSubstituted = LazyBinder<AddFn, &probeSubstituted, &probeSubstitutedEntry>::call;
AddFn probeAbsent = LazyBinder<AddFn, &probeAbsent, &probeAbsentEntry>::call;
AddFn probeNoSubstitute = LazyBinder<AddFn, &probeNoSubstitute, &probeNoSubstituteEntry>::call;
AddFn missingAdd = LazyBinder<AddFn, &missingAdd, &missingAddEntry>::call;

LONG probeCalls() {
    HMODULE probe = GetModuleHandleA("lazy_probe.dll");
    if (!probe) return -1;
    auto calls = reinterpret_cast<LONG(WINAPI*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(probe, "probeCalls")));
    return calls ? calls() : -1;
}

// The name an entry raised, or null when the call did not raise.
const char* raisedName(AddFn& slot) {
    try {
        slot(1, 2);
    } catch (_dynamic_dll_exception* e) {
        const char* name = e->name;
        delete e;
        return name;
    }
    return nullptr;
}

TEST(LazyBinding, TheFirstCallBindsAndEveryLaterCallGoesStraightToTheRoutine) {
    AddFn binder = LazyBinder<AddFn, &probeAdd, &probeAddEntry>::call;
    ASSERT_EQ(binder, probeAdd);
    providerRuns = 0;

    EXPECT_EQ(5, probeAdd(2, 3));
    HMODULE probe = GetModuleHandleA("lazy_probe.dll");
    ASSERT_NE(nullptr, probe);
    EXPECT_EQ(GetProcAddress(probe, "probeAdd"), asFarproc(probeAdd));
    EXPECT_EQ(1, probeCalls());  // the binder forwarded the first call exactly once

    EXPECT_EQ(5, probeAdd(2, 3));
    EXPECT_EQ(-7, probeAdd(-10, 3));
    EXPECT_EQ(3, probeCalls());
    EXPECT_EQ(0, providerRuns);  // the export exists: no substitute asked for
}

TEST(LazyBinding, AMissingExportTakesTheSubstituteOnce) {
    providerRuns = 0;
    EXPECT_EQ(12, probeSubstituted(3, 4));
    EXPECT_EQ(asFarproc(&substituteAdd), asFarproc(probeSubstituted));
    EXPECT_EQ(12, probeSubstituted(3, 4));
    EXPECT_EQ(20, probeSubstituted(5, 4));
    EXPECT_EQ(1, providerRuns);
}

TEST(LazyBinding, AnEntryThatCannotBeBoundRaisesItsNameEveryTime) {
    struct Row {
        const char* what;
        AddFn* slot;
        const LazyEntry* entry;
        int providerRunsPerCall;
    } const rows[] = {
        {"export missing, no substitute", &probeAbsent, &probeAbsentEntry, 0},
        {"export missing, substitute offers nothing", &probeNoSubstitute, &probeNoSubstituteEntry,
         1},
        // A library that cannot be loaded does not ask for a substitute.
        {"library missing", &missingAdd, &missingAddEntry, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        providerRuns = 0;
        AddFn binder = *row.slot;
        for (int call = 0; call < 2; ++call) {
            const char* name = raisedName(*row.slot);
            ASSERT_NE(nullptr, name);
            EXPECT_EQ(row.entry->name, name);
            EXPECT_EQ(binder, *row.slot);  // still unbound
        }
        EXPECT_EQ(2 * row.providerRunsPerCall, providerRuns);
    }
    EXPECT_EQ(nullptr, GetModuleHandleA("remedex_no_such_library.dll"));
}

TEST(LazyBinding, ATableLoadsItsLibraryOnceAndFreesItWhenItEnds) {
    const char* library = "lazy_probe_scoped.dll";
    ASSERT_EQ(nullptr, GetModuleHandleA(library));
    {
        LazyCallTable table(library);
        FARPROC add = nullptr, calls = nullptr;
        table.bind("probeAdd", &add, nullptr);
        table.bind("probeCalls", &calls, nullptr);
        HMODULE loaded = GetModuleHandleA(library);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(GetProcAddress(loaded, "probeAdd"), add);
        EXPECT_EQ(GetProcAddress(loaded, "probeCalls"), calls);
    }
    // One FreeLibrary undid the table's loads, so there was only one.
    EXPECT_EQ(nullptr, GetModuleHandleA(library));
}

TEST(LazyBinding, TheProductTablesNameTheirLibraries) {
    EXPECT_STREQ("ADVAPI32.DLL", advapi32::table.libraryName());
    EXPECT_STREQ("KERNEL32.DLL", kernel32::table.libraryName());
    EXPECT_STREQ("NTDLL.DLL", ntdll::table.libraryName());
}

TEST(LazyBinding, AProductEntryBindsToTheSystemRoutine) {
    EXPECT_EQ(GetCurrentProcessId(), kernel32::GetCurrentProcessId());
    EXPECT_EQ(GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), "GetCurrentProcessId"),
              asFarproc(kernel32::GetCurrentProcessId));
    EXPECT_EQ(GetCurrentProcessId(), kernel32::GetCurrentProcessId());

    // Arguments and results pass unchanged, including out-parameters.
    EXPECT_EQ(static_cast<ULONG>(ERROR_ACCESS_DENIED),
              ntdll::RtlNtStatusToDosError(static_cast<NTSTATUS_T>(0xC0000022)));
    HANDLE token = nullptr;
    ASSERT_TRUE(advapi32::OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    EXPECT_NE(nullptr, token);
    EXPECT_NE(INVALID_HANDLE_VALUE, token);
    EXPECT_TRUE(kernel32::CloseHandle(token));
}

}  // namespace
