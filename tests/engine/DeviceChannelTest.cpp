#include <gtest/gtest.h>

#include <cstring>

#include "engine/DeviceChannel.h"
#include "engine/FakeDevice.h"

namespace {

uint32_t addressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

TEST(DeviceChannel, RequestRecordLayout) {
    uint8_t input[8] = {};
    uint8_t output[16] = {};
    uint32_t returned = 0;
    DeviceRequestRecord record;
    ASSERT_TRUE(buildDeviceRequest(0x222AF3, input, sizeof input, output, sizeof output, &returned,
                                   record));
    uint8_t bytes[32];
    std::memcpy(bytes, &record, sizeof bytes);
    auto field = [&](int offset) {
        return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
               static_cast<uint32_t>(bytes[offset + 3]) << 24;
    };
    EXPECT_EQ(0, std::memcmp(bytes, "RS>>", 4));
    EXPECT_EQ(0x222AF3u, field(4));
    EXPECT_EQ(addressOf(input), field(8));
    EXPECT_EQ(8u, field(12));
    EXPECT_EQ(addressOf(output), field(16));
    EXPECT_EQ(16u, field(20));
    EXPECT_EQ(addressOf(&returned), field(24));
    EXPECT_EQ(0, std::memcmp(bytes + 28, "RS<<", 4));
}

TEST(DeviceChannel, ArgumentChecks) {
    uint8_t input[4] = {};
    uint8_t output[4] = {};
    uint32_t returned = 0;
    struct Case {
        const char* name;
        const void* input;
        uint32_t inputLength;
        void* output;
        uint32_t outputLength;
        uint32_t* returned;
        bool accepted;
        uint32_t recordedInputLength;
        uint32_t recordedOutputLength;
        bool recordsReturned;
    };
    const Case cases[] = {
        {"nothing at all", nullptr, 0, nullptr, 0, nullptr, true, 0, 0, false},
        {"no input forces its length to 0", nullptr, 9, nullptr, 0, nullptr, true, 0, 0, false},
        {"input without a length", input, 0, nullptr, 0, nullptr, false, 0, 0, false},
        {"input with a length", input, 4, nullptr, 0, nullptr, true, 4, 0, false},
        {"no output drops its length and variable", nullptr, 0, nullptr, 7, &returned, true, 0, 0,
         false},
        {"output without a length", nullptr, 0, output, 0, &returned, false, 0, 0, false},
        {"output without a variable", nullptr, 0, output, 4, nullptr, false, 0, 0, false},
        {"output with both", nullptr, 0, output, 4, &returned, true, 0, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceRequestRecord record = {};
        ASSERT_EQ(c.accepted, buildDeviceRequest(1, c.input, c.inputLength, c.output,
                                                 c.outputLength, c.returned, record));
        if (!c.accepted) continue;
        EXPECT_EQ(c.recordedInputLength, record.inputLength);
        EXPECT_EQ(c.recordedOutputLength, record.outputLength);
        EXPECT_EQ(c.recordsReturned ? addressOf(&returned) : 0u, record.outputLengthAddress);
    }
}

TEST(DeviceChannel, OpenAndRequest) {
    {
        DeviceChannel channel;
        EXPECT_FALSE(channel.request(0x222A87, 0x222AF3, nullptr, 0, nullptr, 0, nullptr))
            << "a request before open";
        EXPECT_FALSE(channel.open("KEV\\AP"));
        EXPECT_FALSE(channel.open("KEV/AP"));
        EXPECT_TRUE(channel.devicePath().empty());
    }
    DeviceChannel channel;
    // No scanner driver in the lab: the device cannot be opened.
    EXPECT_FALSE(channel.open("KEVAP"));
    EXPECT_EQ("\\\\.\\KEVAP", channel.devicePath());
    EXPECT_FALSE(channel.request(0x222A87, 0x222AF3, nullptr, 0, nullptr, 0, nullptr));
}

// A request goes on a handle of its own, opened and closed around it; only a
// call that succeeds with exactly four bytes holding the success status counts.
TEST(DeviceChannel, OnlyAnExactSuccessReplyCounts) {
    const struct {
        const char* note;
        BOOL result;
        DWORD bytes;
        uint32_t status;
        bool succeeds;
    } replies[] = {
        {"four bytes of success", TRUE, 4, kDriverSuccess, true},
        {"three bytes", TRUE, 3, kDriverSuccess, false},
        {"five bytes", TRUE, 5, kDriverSuccess, false},
        {"no bytes", TRUE, 0, kDriverSuccess, false},
        {"another status", TRUE, 4, kDriverSuccess + 1, false},
        {"the call failed", FALSE, 4, kDriverSuccess, false},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.note);
        FakeDevice device;
        device.answer(reply.result, reply.bytes, reply.status);
        bool opened = false;
        bool succeeded = false;
        {
            DeviceChannel channel;
            opened = channel.open("KEVAP");
            succeeded = channel.request(0x222A87, 0x222AF3, nullptr, 0, nullptr, 0, nullptr);
        }
        // Checked first: a failure message may take a closed handle's value.
        EXPECT_TRUE(device.allClosed());
        ASSERT_TRUE(opened);
        EXPECT_EQ(reply.succeeds, succeeded);
        ASSERT_EQ(2u, device.opens.size());
        for (const FakeDevice::Open& open : device.opens) {
            EXPECT_EQ(static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE), open.access);
            EXPECT_EQ(static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE), open.sharing);
            EXPECT_EQ(static_cast<DWORD>(OPEN_EXISTING), open.disposition);
        }
        ASSERT_EQ(1u, device.calls.size());
        EXPECT_EQ(device.opens[1].handle, device.calls[0].device);
        EXPECT_EQ(4u, device.calls[0].outputSize);
        EXPECT_TRUE(device.calls[0].returnedLengthGiven);
        EXPECT_FALSE(device.calls[0].overlappedGiven);
    }
}

}  // namespace
