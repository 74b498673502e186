#include "engine/DeviceChannel.h"

#include <cstring>

#include "platform/LazyCalls.h"
#include "platform/UniqueHandle.h"

namespace {

uint32_t addressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

HANDLE openDevice(const std::string& path) {
    return kernel32::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
}

}  // namespace

bool buildDeviceRequest(uint32_t requestCode, const void* input, uint32_t inputLength, void* output,
                        uint32_t outputLength, uint32_t* returnedLength,
                        DeviceRequestRecord& record) {
    if (!input)
        inputLength = 0;
    else if (inputLength == 0)
        return false;
    if (!output) {
        outputLength = 0;
        returnedLength = nullptr;
    } else if (outputLength == 0 || !returnedLength) {
        return false;
    }
    record.startMarker = kRequestStartMarker;
    record.requestCode = requestCode;
    record.inputAddress = addressOf(input);
    record.inputLength = inputLength;
    record.outputAddress = addressOf(output);
    record.outputLength = outputLength;
    record.outputLengthAddress = addressOf(returnedLength);
    record.endMarker = kRequestEndMarker;
    return true;
}

DeviceChannel::~DeviceChannel() {
    if (deviceHandle_ != INVALID_HANDLE_VALUE) CloseHandle(deviceHandle_);
}

bool DeviceChannel::open(const char* deviceName) {
    if (std::strchr(deviceName, '\\') || std::strchr(deviceName, '/')) return false;
    devicePath_ = std::string("\\\\.\\") + deviceName;
    if (deviceHandle_ == INVALID_HANDLE_VALUE) deviceHandle_ = openDevice(devicePath_);
    return deviceHandle_ != INVALID_HANDLE_VALUE;
}

bool DeviceChannel::request(DWORD controlCode, uint32_t requestCode, const void* input,
                            uint32_t inputLength, void* output, uint32_t outputLength,
                            uint32_t* returnedLength) {
    DeviceRequestRecord record;
    if (!buildDeviceRequest(requestCode, input, inputLength, output, outputLength, returnedLength,
                            record) ||
        devicePath_.empty())
        return false;
    UniqueFile device(openDevice(devicePath_));
    if (!device) return false;
    uint32_t status = 0;
    DWORD answered = 0;
    BOOL ok = kernel32::DeviceIoControl(device.get(), controlCode, &record, sizeof record, &status,
                                        sizeof status, &answered, nullptr);
    return ok && answered == sizeof status && status == kDriverSuccess;
}
