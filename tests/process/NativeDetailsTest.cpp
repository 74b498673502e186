#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ProcessTestSupport.h"
#include "platform/LazyCalls.h"
#include "process/NativeLists.h"
#include "process/SnapshotPlatform.h"
#include "process/ToolhelpLists.h"
#include "support/SlotOverride.h"

namespace {

using QueryRoutine = decltype(ntdll::NtQuerySystemInformation);

QueryRoutine realQuery = nullptr;
std::vector<ULONG> askedSizes;
ULONG reportedLength = 0;

// Answers a length mismatch until the buffer reaches 98304 bytes.
NTSTATUS_T WINAPI shortQuery(ULONG informationClass, PVOID buffer, ULONG size, PULONG returned) {
    askedSizes.push_back(size);
    if (size < 3 * 32768) {
        if (returned) *returned = reportedLength;
        return kStatusInfoLengthMismatch;
    }
    return realQuery(informationClass, buffer, size, returned);
}

TEST(NativeProcessList, GrowsItsBufferAfterALengthMismatch) {
    ASSERT_TRUE(refreshSnapshotPlatform());
    OwnedList<ProcessEntry> bound(buildNativeProcessList());  // binds the slot
    ASSERT_TRUE(bound);
    const struct {
        ULONG reported;
        std::vector<ULONG> sizes;
    } rows[] = {{0, {32768, 65536, 98304}}, {98304, {32768, 98304}}, {1000, {32768, 65536, 98304}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reported);
        realQuery = ntdll::NtQuerySystemInformation;
        SlotOverride<QueryRoutine> seam(ntdll::NtQuerySystemInformation, shortQuery);
        askedSizes.clear();
        reportedLength = row.reported;
        OwnedList<ProcessEntry> list(buildNativeProcessList());
        EXPECT_EQ(row.sizes, askedSizes);
        ASSERT_TRUE(list);
        EXPECT_EQ(bound->count() > 0, list->count() > 0);
        EXPECT_TRUE(seekProcess(list.get(), GetCurrentProcessId()));
    }
}

// Wine lists no idle process; this puts one, as Windows reports it (no image
// name, process id 0), in front of the system's real records.
constexpr ULONG kIdleRecordSize = 184;
NTSTATUS_T WINAPI queryWithIdle(ULONG informationClass, PVOID buffer, ULONG size, PULONG returned) {
    if (size < kIdleRecordSize) return kStatusInfoLengthMismatch;
    uint8_t* idle = static_cast<uint8_t*>(buffer);
    NTSTATUS_T status =
        realQuery(informationClass, idle + kIdleRecordSize, size - kIdleRecordSize, returned);
    if (returned) *returned += kIdleRecordSize;
    if (status != 0) return status;
    std::memset(idle, 0, kIdleRecordSize);
    idle[0] = static_cast<uint8_t>(kIdleRecordSize);
    return status;
}

TEST(NativeProcessList, TheIdleProcessHasANameButNoPathModulesOrThreads) {
    ASSERT_TRUE(refreshSnapshotPlatform());
    OwnedList<ProcessEntry> bound(buildNativeProcessList());
    ASSERT_TRUE(bound);
    realQuery = ntdll::NtQuerySystemInformation;
    SlotOverride<QueryRoutine> seam(ntdll::NtQuerySystemInformation, queryWithIdle);
    OwnedList<ProcessEntry> list(buildNativeProcessList());
    ASSERT_TRUE(list);
    EXPECT_EQ(bound->count() + 1, list->count());
    EXPECT_EQ(0u, list->processId());
    EXPECT_STREQ("[System Process]", list->name());
    EXPECT_EQ(nullptr, list->imagePath());
    EXPECT_EQ(nullptr, OwnedList<ModuleEntry>(list->modules()));
    EXPECT_EQ(nullptr, OwnedList<ThreadEntry>(list->threads()));
    EXPECT_EQ(nullptr, OwnedList<RegionEntry>(list->memoryRegions()));
    ASSERT_TRUE(list->next());
    EXPECT_EQ(bound->processId(), list->processId());
    EXPECT_STREQ(bound->name(), list->name());
    ASSERT_TRUE(list->previous());
    EXPECT_EQ(0u, list->processId());
}

TEST(NativeProcessList, FindsTheImagePathWhenTheMainModuleIsNotListedFirst) {
    TempFolder folder;
    ChildProcess child;
    ASSERT_TRUE(startFixture(child, "module_target.exe", "reorder", folder));
    ASSERT_TRUE(refreshSnapshotPlatform());
    OwnedList<ProcessEntry> list(buildNativeProcessList());
    ASSERT_TRUE(list);
    ASSERT_TRUE(seekProcess(list.get(), child.id()));
    EXPECT_STRCASEEQ("module_target.exe", list->name());
    const char* path = list->imagePath();
    ASSERT_NE(nullptr, path);
    EXPECT_STRCASEEQ(labProgram("module_target.exe").c_str(), path);
    OwnedList<ModuleEntry> modules(list->modules());
    ASSERT_TRUE(modules);
    ASSERT_TRUE(modules->seekMainModule());
    EXPECT_STRCASEEQ("module_target.exe", modules->name());
    EXPECT_STRCASEEQ(labProgram("module_target.exe").c_str(), modules->path());
}

// A process can corrupt its own loader list into a cycle; both walks of it must
// end, and treat the list as unreadable.
TEST(NativeProcessList, ALoaderListLinkedIntoACycleIsUnreadable) {
    TempFolder folder;
    ChildProcess child;
    ASSERT_TRUE(startFixture(child, "module_target.exe", "cycle", folder));
    ASSERT_TRUE(refreshSnapshotPlatform());
    OwnedList<ProcessEntry> list(buildNativeProcessList());
    ASSERT_TRUE(list);
    ASSERT_TRUE(seekProcess(list.get(), child.id()));
    const char* path = "";
    OwnedList<ModuleEntry> modules;
    finishWithin(120000, "the walk of a cyclic loader list", [&] {
        path = list->imagePath();
        modules.reset(list->modules());
    });
    EXPECT_EQ(nullptr, path);
    EXPECT_EQ(nullptr, modules);
    EXPECT_STRCASEEQ("module_target.exe", list->name());
}

TEST(ModuleLists, HoldSeventyLoadedModulesSortedByBase) {
    TempFolder folder;
    ChildProcess child;
    ASSERT_TRUE(
        startFixture(child, "module_target.exe", "load70 \"" + folder.path() + "\"", folder));
    ASSERT_TRUE(refreshSnapshotPlatform());
    for (const ProviderRow& provider : kProviders) {
        SCOPED_TRACE(provider.name);
        OwnedList<ProcessEntry> list(provider.build());
        ASSERT_TRUE(list);
        ASSERT_TRUE(seekProcess(list.get(), child.id()));
        OwnedList<ModuleEntry> modules(list->modules());
        ASSERT_TRUE(modules);
        EXPECT_EQ(child.id(), modules->processId());
        std::vector<std::string> copies;
        uint32_t previousBase = 0;
        do {
            EXPECT_LT(previousBase, modules->baseAddress());
            EXPECT_LT(modules->baseAddress(), modules->endAddress());
            previousBase = modules->baseAddress();
            std::string name = modules->name();
            if (_strnicmp(name.c_str(), "tiny_", 5) == 0) {
                copies.push_back(name);
                EXPECT_STRCASEEQ((folder.path() + "\\" + name).c_str(), modules->path());
            }
        } while (modules->next());
        std::sort(copies.begin(), copies.end());
        EXPECT_EQ(70u, copies.size());
        EXPECT_EQ(copies.end(), std::adjacent_find(copies.begin(), copies.end()));

        ASSERT_TRUE(modules->first());
        uint32_t inside = modules->baseAddress() + 16;
        ASSERT_TRUE(modules->last());
        ASSERT_TRUE(modules->seekAddress(inside));
        EXPECT_TRUE(modules->isFirst());
        EXPECT_FALSE(modules->seekAddress(0x10));
        EXPECT_TRUE(modules->isFirst());
    }
}

}  // namespace
