#include <gtest/gtest.h>

#include "ProcessTestSupport.h"
#include "process/RegionList.h"

namespace {

struct VirtualBlock {
    explicit VirtualBlock(DWORD allocation, DWORD protection)
        : address(VirtualAlloc(nullptr, 8192, allocation, protection)) {}
    ~VirtualBlock() {
        if (address) VirtualFree(address, 0, MEM_RELEASE);
    }
    VirtualBlock(const VirtualBlock&) = delete;
    VirtualBlock& operator=(const VirtualBlock&) = delete;
    uint32_t at() const { return reinterpret_cast<uint32_t>(address); }
    void* address;
};

int writableData = 1;

OwnedList<RegionEntry> ownRegions() {
    OwnedList<ProcessEntry> processes(createProcessList(false));
    if (!processes || !seekProcess(processes.get(), GetCurrentProcessId())) return nullptr;
    return OwnedList<RegionEntry>(processes->memoryRegions());
}

TEST(RegionList, AccessFlagsFollowProtectionAndImageType) {
    const struct {
        const char* name;
        DWORD allocation;
        DWORD protection;
        bool listed;
        uint32_t access;
    } rows[] = {
        {"read-only", MEM_COMMIT | MEM_RESERVE, PAGE_READONLY, true, 1},
        {"read-write", MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, true, 3},
        {"execute", MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE, true, 4},
        {"execute-read", MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READ, true, 5},
        {"execute-read-write", MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE, true, 7},
        {"no access", MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS, false, 0},
        {"guard", MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE | PAGE_GUARD, false, 0},
        {"reserved", MEM_RESERVE, PAGE_READWRITE, false, 0},
    };
    VirtualBlock* blocks[sizeof(rows) / sizeof(rows[0])];
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        blocks[i] = new VirtualBlock(rows[i].allocation, rows[i].protection);
        ASSERT_NE(nullptr, blocks[i]->address) << rows[i].name;
    }
    OwnedList<RegionEntry> regions = ownRegions();
    ASSERT_TRUE(regions);
    EXPECT_EQ(GetCurrentProcessId(), regions->processId());
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(rows[i].listed, regions->seekAddress(blocks[i]->at() + 100));
        if (rows[i].listed) {
            EXPECT_EQ(rows[i].access, regions->access());
            EXPECT_LE(regions->baseAddress(), blocks[i]->at());
            EXPECT_GE(regions->endAddress(), blocks[i]->at() + 8191);
        }
    }
    for (VirtualBlock* block : blocks) delete block;

    ASSERT_TRUE(regions->seekAddress(reinterpret_cast<uint32_t>(&ownRegions)));
    EXPECT_EQ(13u, regions->access());
    ASSERT_TRUE(regions->seekAddress(reinterpret_cast<uint32_t>(&writableData)));
    EXPECT_EQ(11u, regions->access());

    uint32_t previousEnd = 0;
    regions->first();
    do {
        EXPECT_LT(previousEnd, regions->baseAddress());
        previousEnd = regions->endAddress();
    } while (regions->next());
}

TEST(RegionList, TagsAreSharedWithClones) {
    OwnedList<RegionEntry> regions = ownRegions();
    ASSERT_TRUE(regions);
    uint32_t code = reinterpret_cast<uint32_t>(&ownRegions);
    ASSERT_TRUE(regions->seekAddress(code));
    EXPECT_EQ(0u, regions->tag());
    EXPECT_EQ(0u, regions->setTag(7));
    OwnedList<RegionEntry> clone(dynamic_cast<RegionEntry*>(regions->clone()));
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->isFirst());
    ASSERT_TRUE(clone->seekAddress(code));
    EXPECT_EQ(7u, clone->tag());
    EXPECT_EQ(7u, clone->setTag(9));
    regions.reset();
    EXPECT_EQ(9u, clone->tag());
}

TEST(RegionList, NoListWithoutReadableRegions) {
    const uint32_t ids[] = {0, 0xFFFFFFF0};
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(nullptr, createRegionList(id));
    }
}

}  // namespace
