// The file callbacks the scanning engine is given.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineFileCallbacks.h"
#include "platform/UniqueHandle.h"
#include "support/LabFiles.h"

namespace {

const EngineFileCallbacks callbacks = engineFileCallbacks();

bool othersCanOpen(const std::string& path, DWORD access) {
    UniqueFile other(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(other);
}

TEST(EngineCallbacks, OpenModesSelectAccessAndSharing) {
    struct Row {
        uint32_t mode;
        bool opens = false, reads = false, writes = false, othersRead = false, othersWrite = false;
    } const rows[] = {
        {0x00, true, true, false, true, true},
        {0x01, true, false, true, true, true},
        {0x02, true, true, true, true, true},
        {0x03},
        {0x0F},
        {0x12, true, true, true, false, false},
        {0x22, true, true, true, true, false},
        {0x30, true, true, false, false, true},
        {0x42, true, true, true, true, true},
        {0x50},
        {0xF2},
    };
    TempFolder folder;
    const std::string path = folder.file("file.bin");
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << row.mode);
        ASSERT_TRUE(writeFile(path, "abc"));
        uint32_t handle = 0xDEADBEEF;
        ASSERT_EQ(row.opens ? 1 : 0, callbacks.open(path.c_str(), row.mode, &handle));
        if (!row.opens) {
            EXPECT_EQ(0xDEADBEEFu, handle);
            continue;
        }
        char buffer[8];
        EXPECT_EQ(row.reads ? 3 : -1, callbacks.read(handle, buffer, sizeof(buffer)));
        EXPECT_EQ(row.othersRead, othersCanOpen(path, GENERIC_READ));
        EXPECT_EQ(row.othersWrite, othersCanOpen(path, GENERIC_WRITE));
        EXPECT_EQ(row.writes ? 1 : -1, callbacks.write(handle, "x", 1));
        EXPECT_EQ(1, callbacks.close(handle));
    }
}

TEST(EngineCallbacks, OpenCreatesSeekReadWriteCutAndDelete) {
    TempFolder folder;
    const std::string path = folder.file("new.bin");
    uint32_t handle = 0;
    ASSERT_EQ(1, callbacks.open(path.c_str(), 0x02, &handle));  // a missing file is created
    EXPECT_EQ(6, callbacks.write(handle, "abcdef", 6));
    EXPECT_EQ(2u, callbacks.seek(handle, 2, FILE_BEGIN));
    EXPECT_EQ(0, callbacks.write(handle, nullptr, 0));  // cuts the file here
    EXPECT_EQ(2u, callbacks.seek(handle, 0, FILE_END));
    EXPECT_EQ(1u, callbacks.seek(handle, -1, FILE_CURRENT));
    char buffer[8] = {};
    EXPECT_EQ(1, callbacks.read(handle, buffer, sizeof(buffer)));
    EXPECT_EQ('b', buffer[0]);
    EXPECT_EQ(0, callbacks.read(handle, buffer, sizeof(buffer)));
    EXPECT_EQ(1, callbacks.close(handle));
    EXPECT_EQ("ab", readFile(path));

    ASSERT_EQ(1, callbacks.open(path.c_str(), 0x00, &handle));
    EXPECT_EQ(-1, callbacks.write(handle, nullptr, 0));  // a read-only handle cannot cut
    EXPECT_EQ(1, callbacks.close(handle));
    EXPECT_EQ("ab", readFile(path));

    EXPECT_NE(0, callbacks.remove(path.c_str()));
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(0, callbacks.remove(path.c_str()));
    EXPECT_EQ(1, callbacks.reserved1());
    EXPECT_EQ(1, callbacks.reserved2());
}

}  // namespace
