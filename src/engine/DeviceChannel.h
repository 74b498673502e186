#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// The request record the scanner's driver reads: eight 32-bit little-endian fields.
struct DeviceRequestRecord {
    uint32_t startMarker;
    uint32_t requestCode;
    uint32_t inputAddress;
    uint32_t inputLength;
    uint32_t outputAddress;
    uint32_t outputLength;
    uint32_t outputLengthAddress;
    uint32_t endMarker;
};
static_assert(sizeof(DeviceRequestRecord) == 32, "the driver reads exactly 32 bytes");

constexpr uint32_t kRequestStartMarker = 0x3E3E5352;  // "RS>>"
constexpr uint32_t kRequestEndMarker = 0x3C3C5352;    // "RS<<"
constexpr uint32_t kDriverSuccess = 0xF000;

// Fills the record for one request; false when the arguments do not fit together
// (an input address needs a length, an output address needs a length and a
// variable for the returned length, and no address means no length).
bool buildDeviceRequest(uint32_t requestCode, const void* input, uint32_t inputLength, void* output,
                        uint32_t outputLength, uint32_t* returnedLength,
                        DeviceRequestRecord& record);

// Client of a driver on the NT family.
class DeviceChannel {
public:
    DeviceChannel() = default;
    ~DeviceChannel();
    DeviceChannel(const DeviceChannel&) = delete;
    DeviceChannel& operator=(const DeviceChannel&) = delete;

    // Opens "\\.\<name>"; a name with a backslash or a slash is refused.
    bool open(const char* deviceName);
    // Sends one request on a handle of its own; true when the driver answered
    // with exactly four bytes holding kDriverSuccess.
    bool request(DWORD controlCode, uint32_t requestCode, const void* input, uint32_t inputLength,
                 void* output, uint32_t outputLength, uint32_t* returnedLength);

    const std::string& devicePath() const { return devicePath_; }

private:
    std::string devicePath_;
    HANDLE deviceHandle_ = INVALID_HANDLE_VALUE;
};
