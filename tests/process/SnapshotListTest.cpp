#include <gtest/gtest.h>

#include <vector>

#include "ProcessTestSupport.h"
#include "process/NativeLists.h"
#include "process/RegionList.h"
#include "process/SnapshotPlatform.h"
#include "process/ToolhelpLists.h"

namespace {

enum class Provider { None, Native, Toolhelp };

Provider providerOf(ProcessEntry* list) {
    if (!list) return Provider::None;
    if (dynamic_cast<NativeProcessList*>(list)) return Provider::Native;
    if (dynamic_cast<ToolhelpProcessList*>(list)) return Provider::Toolhelp;
    return Provider::None;
}

TEST(ProcessListFactory, ChoosesTheProviderByTheReportedVersion) {
    struct Row {
        DWORD platform, major, minor;
        Provider expected, expectedNativeOnly;
    };
    const Row rows[] = {
        {VER_PLATFORM_WIN32_NT, 5, 1, Provider::Native, Provider::Native},        // winxp
        {VER_PLATFORM_WIN32_NT, 5, 2, Provider::Toolhelp, Provider::None},        // win2003
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, Provider::Toolhelp, Provider::None},  // win98
    };
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    ASSERT_TRUE(GetVersionExA(&version));
    const Row* row = nullptr;
    for (const Row& candidate : rows)
        if (candidate.platform == version.dwPlatformId &&
            candidate.major == version.dwMajorVersion && candidate.minor == version.dwMinorVersion)
            row = &candidate;
    ASSERT_NE(nullptr, row) << "no expectation for this Windows version";

    OwnedList<ProcessEntry> any(createProcessList(false));
    EXPECT_EQ(row->expected, providerOf(any.get()));
    ASSERT_TRUE(any);
    EXPECT_FALSE(any->isEmpty());
    EXPECT_TRUE(any->isFirst());
    OwnedList<ProcessEntry> nativeOnly(createProcessList(true));
    EXPECT_EQ(row->expectedNativeOnly, providerOf(nativeOnly.get()));
}

// Both providers over the same machine follow the same cursor rules.
TEST(ProcessListCursor, BothProvidersFollowTheCursorRules) {
    TempFolder folder;
    ChildProcess extra[3];
    for (ChildProcess& child : extra)
        ASSERT_TRUE(startFixture(child, "sweep_target.exe", "plain", folder));
    ASSERT_TRUE(refreshSnapshotPlatform());

    for (const ProviderRow& provider : kProviders) {
        SCOPED_TRACE(provider.name);
        // The native records are laid out by NT version; Windows 9x has none.
        if (provider.build == nativeList && !snapshotPlatformIsNT()) continue;
        OwnedList<ProcessEntry> list(provider.build());
        ASSERT_TRUE(list);
        ASSERT_GE(list->count(), 6u);
        EXPECT_TRUE(list->isFirst());
        EXPECT_FALSE(list->isLast());
        EXPECT_FALSE(list->previous());
        EXPECT_TRUE(list->isFirst());

        std::vector<uint32_t> ids = {list->processId()};
        while (list->next()) ids.push_back(list->processId());
        EXPECT_EQ(list->count(), ids.size());
        EXPECT_TRUE(list->isLast());
        EXPECT_FALSE(list->next());
        EXPECT_EQ(ids.back(), list->processId());
        for (const ChildProcess& child : extra)
            EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), child.id()));

        std::vector<uint32_t> backwards;
        ASSERT_TRUE(list->last());
        do backwards.insert(backwards.begin(), list->processId());
        while (list->previous());
        EXPECT_EQ(ids, backwards);
        EXPECT_TRUE(list->isFirst());

        EXPECT_TRUE(list->last());
        EXPECT_TRUE(list->first());
        EXPECT_TRUE(list->isFirst());
        EXPECT_EQ(ids[0], list->processId());

        for (int i = 0; i < 5; ++i) ASSERT_TRUE(list->next());
        ProcessEntry* clone = dynamic_cast<ProcessEntry*>(list->clone());
        ASSERT_NE(nullptr, clone);
        OwnedList<ProcessEntry> copy(clone);
        EXPECT_EQ(providerOf(list.get()), providerOf(copy.get()));
        EXPECT_EQ(ids[5], list->processId());
        list.reset();
        EXPECT_TRUE(copy->isFirst());
        EXPECT_EQ(ids.size(), copy->count());
        std::vector<uint32_t> cloneIds = {copy->processId()};
        while (copy->next()) cloneIds.push_back(copy->processId());
        EXPECT_EQ(ids, cloneIds);
        EXPECT_STRNE("", copy->name());

        ASSERT_TRUE(seekProcess(copy.get(), extra[0].id()));
        EXPECT_STRCASEEQ("sweep_target.exe", copy->name());
        const char* path = copy->imagePath();
        ASSERT_NE(nullptr, path);
        EXPECT_STRCASEEQ(labProgram("sweep_target.exe").c_str(), path);
        OwnedList<ThreadEntry> threads(copy->threads());
        ASSERT_TRUE(threads);
        EXPECT_EQ(extra[0].id(), threads->processId());
        OwnedList<ModuleEntry> modules(copy->modules());
        ASSERT_TRUE(modules);
        ASSERT_TRUE(modules->seekMainModule());
        EXPECT_TRUE(modules->isMainModule());
        EXPECT_EQ(0x00300000u, modules->baseAddress());
        EXPECT_STRCASEEQ("sweep_target.exe", modules->name());
    }
}

// A single-record list is first and last at once; an empty list has no last record.
TEST(ProcessListCursor, OneRecordAndEmptyLists) {
    OwnedList<RegionEntry> empty(new RegionList(buildRegionSnapshot(0)));
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(empty->last());
    EXPECT_FALSE(empty->isLast());
    EXPECT_FALSE(empty->next());
    EXPECT_TRUE(empty->first());
    EXPECT_EQ(0u, empty->count());

    TempFolder folder;
    ChildProcess child;
    ASSERT_TRUE(startFixture(child, "sweep_target.exe", "plain", folder));
    OwnedList<ProcessEntry> processes(createProcessList(false));
    ASSERT_TRUE(processes);
    ASSERT_TRUE(seekProcess(processes.get(), child.id()));
    OwnedList<ThreadEntry> threads(processes->threads());
    ASSERT_TRUE(threads);
    ASSERT_EQ(1u, threads->count());
    EXPECT_TRUE(threads->isFirst());
    EXPECT_TRUE(threads->isLast());
    EXPECT_FALSE(threads->next());
    EXPECT_FALSE(threads->previous());
    EXPECT_EQ(child.id(), threads->processId());
}

// Process id 0 never has threads or modules, whichever provider lists it.
TEST(ProcessListCursor, TheIdleProcessHasNoThreadOrModuleList) {
    ASSERT_TRUE(refreshSnapshotPlatform());
    EXPECT_EQ(nullptr, wrapNonEmpty<ToolhelpThreadList>(buildToolhelpThreads(0)));
    EXPECT_EQ(nullptr, wrapNonEmpty<ToolhelpModuleList>(buildToolhelpModules(0, 0)));
    EXPECT_EQ(nullptr, wrapNonEmpty<NativeModuleList>(buildNativeModules(0)));
    for (const ProviderRow& provider : kProviders) {
        OwnedList<ProcessEntry> list(provider.build());
        ASSERT_TRUE(list);
        if (!seekProcess(list.get(), 0)) continue;
        SCOPED_TRACE(list->name());
        EXPECT_EQ(nullptr, OwnedList<ModuleEntry>(list->modules()));
        EXPECT_EQ(nullptr, OwnedList<RegionEntry>(list->memoryRegions()));
    }
}

}  // namespace
