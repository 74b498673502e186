// The Windows 95/98 OpenThread routine on process objects, thread objects and
// handle tables laid out in the test's own memory like the kernel's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/LazyCalls.h"
#include "platform/UniqueHandle.h"
#include "platform/UnreadableMemory.h"
#include "platform/Win9xOpenThread.h"
#include "support/Patience.h"
#include "support/SlotOverride.h"

namespace {

using win9x::addThreadHandle;

DWORD dwordAt(const void* base, size_t offset) {
    DWORD value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof(value));
    return value;
}

DWORD addressOf(const void* p) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)); }

struct ReallocationCall {
    DWORD flags;
    void* table;
    DWORD newSize;
    DWORD option;
};

// The reallocation routine's stand-in: records its calls and answers a grown
// copy (zero-filled beyond the old size), or null when told to fail.
std::vector<ReallocationCall> reallocationCalls;
std::vector<std::vector<uint8_t>> grownTables;
bool reallocationFails = false;

void* WINAPI recordingReallocation(DWORD flags, void* table, DWORD newSize, DWORD option) {
    reallocationCalls.push_back({flags, table, newSize, option});
    if (reallocationFails) return nullptr;
    DWORD oldSize = 4 + 8 * dwordAt(table, 0);
    grownTables.emplace_back(newSize, 0);
    std::memcpy(grownTables.back().data(), table, oldSize < newSize ? oldSize : newSize);
    return grownTables.back().data();
}

// A process object pointing at a handle table of `capacity` entries, and a
// thread object with a reference count.
class SyntheticKernel : public testing::Test {
protected:
    void SetUp() override {
        reallocationCalls.clear();
        grownTables.clear();
        grownTables.reserve(64);
        reallocationFails = false;
        setCapacity(4);
        std::memset(thread, 0xEE, sizeof(thread));
        setReferences(5);
    }
    void setCapacity(DWORD capacity) {
        table.assign(4 + 8 * capacity, 0);
        std::memcpy(table.data(), &capacity, 4);
        pointProcessAt(table.data());
    }
    void pointProcessAt(const void* t) {
        std::memset(process, 0, sizeof(process));
        DWORD address = addressOf(t);
        std::memcpy(process + win9x::kHandleTableOffset, &address, 4);
    }
    void useEntry(DWORD index, DWORD object) {
        std::memcpy(table.data() + 4 + 8 * index, "\x11\x22\x33\x44", 4);
        std::memcpy(table.data() + 8 + 8 * index, &object, 4);
    }
    void setReferences(uint16_t count) { std::memcpy(thread + 2, &count, 2); }
    uint16_t references() const {
        uint16_t count;
        std::memcpy(&count, thread + 2, 2);
        return count;
    }
    const uint8_t* currentTable() const {
        return reinterpret_cast<const uint8_t*>(
            static_cast<uintptr_t>(dwordAt(process, win9x::kHandleTableOffset)));
    }
    HANDLE add(DWORD access = 0x001F03FF) {
        return addThreadHandle(process, thread, access, &recordingReallocation);
    }

    alignas(4) uint8_t process[0x80];
    alignas(4) uint8_t thread[16];
    std::vector<uint8_t> table;
};

TEST_F(SyntheticKernel, TakesTheFirstFreeEntryFromIndexOne) {
    // Entry 0 is free but never handed out; entry 1 is taken.
    useEntry(1, 0x1234);
    HANDLE handle = add(0x80000123);
    EXPECT_EQ(reinterpret_cast<HANDLE>(8), handle);
    EXPECT_EQ(0x80000123u, dwordAt(table.data(), 4 + 8 * 2));
    EXPECT_EQ(addressOf(thread), dwordAt(table.data(), 8 + 8 * 2));
    EXPECT_EQ(0u, dwordAt(table.data(), 8 + 8 * 0));
    EXPECT_EQ(0u, dwordAt(table.data(), 8 + 8 * 3));
    EXPECT_EQ(6, references());
    EXPECT_TRUE(reallocationCalls.empty());
    EXPECT_EQ(table.data(), currentTable());

    // The next one takes the next free entry.
    EXPECT_EQ(reinterpret_cast<HANDLE>(12), add());
    EXPECT_EQ(7, references());
}

TEST_F(SyntheticKernel, AFullTableGrowsBySixteenEntriesThroughTheReallocationRoutine) {
    for (DWORD i = 1; i < 4; ++i) useEntry(i, 0x1000 + i);
    uint8_t* oldTable = table.data();
    HANDLE handle = add(0x00100000);

    ASSERT_EQ(1u, reallocationCalls.size());
    EXPECT_EQ(0x1000Cu, reallocationCalls[0].flags);
    EXPECT_EQ(oldTable, reallocationCalls[0].table);
    EXPECT_EQ((4u + 16u) * 8u + 4u, reallocationCalls[0].newSize);
    EXPECT_EQ(1u, reallocationCalls[0].option);

    const uint8_t* grown = grownTables[0].data();
    EXPECT_EQ(grown, currentTable());
    EXPECT_EQ(20u, dwordAt(grown, 0));
    EXPECT_EQ(reinterpret_cast<HANDLE>(4 * 4), handle);
    EXPECT_EQ(0x00100000u, dwordAt(grown, 4 + 8 * 4));
    EXPECT_EQ(addressOf(thread), dwordAt(grown, 8 + 8 * 4));
    EXPECT_EQ(0x1003u, dwordAt(grown, 8 + 8 * 3));
    EXPECT_EQ(6, references());

    // The grown table has room: no second reallocation.
    EXPECT_EQ(reinterpret_cast<HANDLE>(5 * 4), add());
    EXPECT_EQ(1u, reallocationCalls.size());
}

TEST_F(SyntheticKernel, AFailedGrowthAnswersNullWithoutTouchingAnything) {
    for (DWORD i = 1; i < 4; ++i) useEntry(i, 0x1000 + i);
    std::vector<uint8_t> before = table;
    reallocationFails = true;
    SetLastError(0x5EED);
    EXPECT_EQ(nullptr, add());
    EXPECT_EQ(0x5EEDu, GetLastError());
    EXPECT_EQ(1u, reallocationCalls.size());
    EXPECT_EQ(before, table);
    EXPECT_EQ(table.data(), currentTable());
    EXPECT_EQ(5, references());
}

TEST_F(SyntheticKernel, AnEmptyTableNeverHandsOutEntryZero) {
    setCapacity(0);
    HANDLE handle = add();
    ASSERT_EQ(1u, reallocationCalls.size());
    EXPECT_EQ(16u * 8u + 4u, reallocationCalls[0].newSize);
    EXPECT_EQ(reinterpret_cast<HANDLE>(4), handle);
}

TEST_F(SyntheticKernel, OnlyTheSixteenBitReferenceCountIsRaised) {
    setReferences(0xFFFF);
    add();
    EXPECT_EQ(0, references());
    EXPECT_EQ(0xEEEEu, static_cast<unsigned>(thread[0] | thread[1] << 8));
    EXPECT_EQ(0xEEu, thread[4]);
}

TEST(Win9xHandleAccess, KeepsTheKernelsAccessBitsAndAddsInherit) {
    struct Row {
        DWORD desired;
        BOOL inherit;
        DWORD word;
    } const rows[] = {
        {THREAD_ALL_ACCESS, FALSE, 0x001F03FF},
        {0xFFFFFFFF, FALSE, 0x001F03FF},
        {0xFFFFFFFF, TRUE, 0x801F03FF},
        {THREAD_SUSPEND_RESUME | THREAD_TERMINATE, TRUE, 0x80000003},
        {GENERIC_ALL | SYNCHRONIZE, FALSE, SYNCHRONIZE},
        {0, FALSE, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.desired << " inherit " << row.inherit);
        EXPECT_EQ(row.word, win9x::handleAccessWord(row.desired, row.inherit));
    }
}

constexpr int kOpeners = 4, kOpensEach = 25;

struct Opener {
    win9x::OpenThreadState* state;
    DWORD threadId;
    HANDLE handles[kOpensEach];
};

DWORD WINAPI openRepeatedly(void* parameter) {
    Opener* opener = static_cast<Opener*>(parameter);
    for (HANDLE& handle : opener->handles)
        handle = win9x::openThreadWith(*opener->state, 0x3, TRUE, opener->threadId);
    return 0;
}

// The routine itself: identifiers are object addresses XORed with the obfuscator.
TEST_F(SyntheticKernel, TheRoutineDecodesIdentifiersAndSerialisesTheTable) {
    win9x::OpenThreadState state = {};
    state.reallocate = &recordingReallocation;
    state.obfuscator = GetCurrentProcessId() ^ addressOf(process);
    InitializeCriticalSection(&state.section);
    setCapacity(2);
    setReferences(0);

    DWORD threadId = addressOf(thread) ^ state.obfuscator;
    Opener work[kOpeners];
    std::vector<HANDLE> workers;
    for (Opener& opener : work) {
        opener = {&state, threadId, {}};
        workers.push_back(CreateThread(nullptr, 0, &openRepeatedly, &opener, 0, nullptr));
    }
    WaitForMultipleObjects(static_cast<DWORD>(workers.size()), workers.data(), TRUE, INFINITE);
    for (HANDLE worker : workers) CloseHandle(worker);
    DeleteCriticalSection(&state.section);

    // Every handle is a distinct entry holding the decoded thread object.
    std::vector<bool> seen(1 + kOpeners * kOpensEach + 16, false);
    for (const Opener& opener : work) {
        for (HANDLE h : opener.handles) {
            uintptr_t value = reinterpret_cast<uintptr_t>(h);
            ASSERT_NE(0u, value);
            ASSERT_EQ(0u, value % 4);
            size_t index = value / 4;
            ASSERT_LT(index, seen.size());
            EXPECT_FALSE(seen[index]) << "entry " << index << " handed out twice";
            seen[index] = true;
            EXPECT_EQ(0x80000003u, dwordAt(currentTable(), 4 + 8 * index));
            EXPECT_EQ(addressOf(thread), dwordAt(currentTable(), 8 + 8 * index));
        }
    }
    EXPECT_EQ(kOpeners * kOpensEach, references());
    EXPECT_EQ(2u + 7u * 16u, dwordAt(currentTable(), 0));
}

DWORD WINAPI enterAndLeave(void* section) {
    EnterCriticalSection(static_cast<CRITICAL_SECTION*>(section));
    LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(section));
    return 0;
}

// A committed page holding a copy of `bytes`, then made read-only: reads answer
// and writes fault, which is what Wine's 95-family settings make of any page a
// read faults on, on a machine that runs 32-bit code itself (its 16-bit kernel
// answers such a read with made-up data).
class ReadOnlyCopy {
public:
    ReadOnlyCopy(const void* bytes, size_t size)
        : page_(static_cast<uint8_t*>(
              VirtualAlloc(nullptr, 0x1000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))) {
        if (!page_) return;
        std::memcpy(page_, bytes, size);
        DWORD previous;
        if (!VirtualProtect(page_, 0x1000, PAGE_READONLY, &previous)) release();
    }
    ~ReadOnlyCopy() { release(); }
    ReadOnlyCopy(const ReadOnlyCopy&) = delete;
    ReadOnlyCopy& operator=(const ReadOnlyCopy&) = delete;
    uint8_t* at() const { return page_; }

private:
    void release() {
        if (page_) VirtualFree(page_, 0, MEM_RELEASE);
        page_ = nullptr;
    }
    uint8_t* page_;
};

// Each kernel object in turn where a read faults, and where a read answers
// but a write faults (the answer may be made up, so nothing it leads to may be
// used): the table and the thread object stay as they were.
TEST_F(SyntheticKernel, AFaultInTheKernelsObjectsAnswersLikeTheNotImplementedRoutine) {
    UnreadableMemory unreadable;
    ASSERT_NE(nullptr, unreadable.at());
    win9x::OpenThreadState state = {};
    state.reallocate = &recordingReallocation;
    InitializeCriticalSection(&state.section);
    enum class Object { thread, process, table };
    struct Row {
        const char* what;
        Object object;
        bool readable;
    } const rows[] = {
        {"thread object unreadable", Object::thread, false},
        {"process object unreadable", Object::process, false},
        {"handle table unreadable", Object::table, false},
        {"thread object read-only", Object::thread, true},
        {"process object read-only", Object::process, true},
        {"handle table read-only", Object::table, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setCapacity(4);
        useEntry(2, 0x1234);
        setReferences(5);
        ReadOnlyCopy threadCopy(thread, sizeof(thread));
        ReadOnlyCopy processCopy(process, sizeof(process));
        ReadOnlyCopy tableCopy(table.data(), table.size());
        ASSERT_TRUE(threadCopy.at() && processCopy.at() && tableCopy.at());
        auto place = [&](Object object, uint8_t* own, uint8_t* copy) {
            if (row.object != object) return own;
            return row.readable ? copy : unreadable.at();
        };
        uint8_t* processObject = place(Object::process, process, processCopy.at());
        uint8_t* threadObject = place(Object::thread, thread, threadCopy.at());
        if (row.object == Object::table)
            pointProcessAt(row.readable ? tableCopy.at() : unreadable.at());
        const std::vector<uint8_t> before = table;
        state.obfuscator = GetCurrentProcessId() ^ addressOf(processObject);
        DWORD threadId = addressOf(threadObject) ^ state.obfuscator;
        SetLastError(0);
        EXPECT_EQ(nullptr, win9x::openThreadWith(state, 0x3, FALSE, threadId));
        EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
        EXPECT_EQ(before, table);
        EXPECT_EQ(5, references());
        EXPECT_TRUE(reallocationCalls.empty());
        // The lock was left on the way out.
        UniqueHandle other(CreateThread(nullptr, 0, &enterAndLeave, &state.section, 0, nullptr));
        ASSERT_TRUE(other);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(other.get(), kPatience));
    }
    DeleteCriticalSection(&state.section);
}

// An image with headers where the kernel's are: MZ, PE, export directory, table.
struct SyntheticImage {
    explicit SyntheticImage(DWORD functions) : bytes(0x400, 0) {
        bytes[0] = 'M';
        bytes[1] = 'Z';
        put(0x3C, 0x80);
        std::memcpy(&bytes[0x80], "PE\0\0", 4);
        put(0x80 + 0x50, 0x4000);      // size of the image
        put(0x80 + 0x78, 0x200);       // export directory
        put(0x200 + 0x14, functions);  // number of functions
        put(0x200 + 0x1C, 0x300);      // export address table
    }
    void put(size_t offset, DWORD value) { std::memcpy(&bytes[offset], &value, 4); }
    uintptr_t base() const { return reinterpret_cast<uintptr_t>(bytes.data()); }
    std::vector<uint8_t> bytes;
};

TEST(Win9xPreparation, TheReallocationRoutineIsTheNinthExportOfTheImage) {
    SyntheticImage image(12);
    image.put(0x300 + 4 * 7, 0x1111);
    image.put(0x300 + 4 * 8, 0x2222);
    image.put(0x300 + 4 * 9, 0x3333);
    EXPECT_EQ(image.base() + 0x2222, win9x::exportAddressAt(image.bytes.data(), 8));

    image.put(0x300 + 4 * 8, 0x3FFF);
    EXPECT_EQ(image.base() + 0x3FFF, win9x::exportAddressAt(image.bytes.data(), 8));

    for (DWORD outside : {0u, 0x4000u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(outside);
        image.put(0x300 + 4 * 8, outside);
        EXPECT_EQ(0u, win9x::exportAddressAt(image.bytes.data(), 8));
    }

    SyntheticImage shortTable(8);
    shortTable.put(0x300 + 4 * 8, 0x2222);
    EXPECT_EQ(0u, win9x::exportAddressAt(shortTable.bytes.data(), 8));

    SyntheticImage notAnImage(12);
    notAnImage.put(0x300 + 4 * 8, 0x2222);
    notAnImage.bytes[0x81] = 'X';
    EXPECT_EQ(0u, win9x::exportAddressAt(notAnImage.bytes.data(), 8));
}

// NTDLL as Windows 95 and 98 have it: without the native process query.
NTSTATUS_T WINAPI noNativeQuery(HANDLE, ULONG, PVOID, ULONG, PULONG) {
    throw new _dynamic_dll_exception{"NtQueryInformationProcess"};
}

TEST(Win9xPreparation, TheObfuscatorComesFromTheThreadBlocksProcessSlot) {
    // FS:[0x30]: on Windows 95/98 the process object, on the NT family (and
    // Wine) the process environment block, which the native query also names.
    NtProcessBasicInformation basic = {};
    ASSERT_EQ(0, ntdll::NtQueryInformationProcess(GetCurrentProcess(), 0, &basic, sizeof(basic),
                                                  nullptr));
    DWORD slot = basic.environmentBlock;
    ASSERT_NE(0u, slot);
    // An NT kernel's thread block holds no process object of the 95 kind.
    EXPECT_FALSE(win9x::prepareOpenThread());

    SlotOverride<decltype(ntdll::NtQueryInformationProcess)> nativeQuery(
        ntdll::NtQueryInformationProcess, &noNativeQuery);
    ASSERT_TRUE(win9x::prepareOpenThread());
    const win9x::OpenThreadState& state = win9x::preparedState();
    EXPECT_EQ(slot, state.obfuscator ^ GetCurrentProcessId());
    const uint8_t* kernel = reinterpret_cast<const uint8_t*>(GetModuleHandleA("KERNEL32.DLL"));
    EXPECT_EQ(win9x::exportAddressAt(kernel, 8), reinterpret_cast<uintptr_t>(state.reallocate));
    EXPECT_NE(nullptr, state.reallocate);
    // Once prepared, stays prepared with the same state.
    ASSERT_TRUE(win9x::prepareOpenThread());
    EXPECT_EQ(slot, win9x::preparedState().obfuscator ^ GetCurrentProcessId());
}

}  // namespace
