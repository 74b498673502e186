#include "engine/FakeDevice.h"

#include <cstring>

namespace {

FakeDevice* current = nullptr;

}  // namespace

FakeDevice::FakeDevice() {
    // Binds both slots before they are replaced.
    kernel32::CreateFileA(nullptr, 0, 0, nullptr, 0, 0, nullptr);
    kernel32::DeviceIoControl(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr);
    realOpen_ = kernel32::CreateFileA;
    realControl_ = kernel32::DeviceIoControl;
    kernel32::CreateFileA = open;
    kernel32::DeviceIoControl = control;
    current = this;
}

FakeDevice::~FakeDevice() {
    kernel32::CreateFileA = realOpen_;
    kernel32::DeviceIoControl = realControl_;
    current = nullptr;
}

void FakeDevice::answer(BOOL result, DWORD bytes, uint32_t status) {
    result_ = result;
    bytes_ = bytes;
    status_ = status;
}

bool FakeDevice::allClosed() const {
    DWORD flags = 0;
    for (const Open& o : opens)
        if (GetHandleInformation(o.handle, &flags)) return false;
    return true;
}

HANDLE WINAPI FakeDevice::open(LPCSTR path, DWORD access, DWORD sharing,
                               LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                               HANDLE pattern) {
    if (!path || lstrcmpiA(path, "\\\\.\\KEVAP") != 0)
        return current->realOpen_(path, access, sharing, security, disposition, flags, pattern);
    HANDLE handle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    current->opens.push_back({path, access, sharing, disposition, handle});
    return handle;
}

BOOL WINAPI FakeDevice::control(HANDLE device, DWORD code, LPVOID input, DWORD inputSize,
                                LPVOID output, DWORD outputSize, LPDWORD returned,
                                LPOVERLAPPED overlapped) {
    bool ours = false;
    for (const Open& o : current->opens) ours |= o.handle == device;
    if (!ours)
        return current->realControl_(device, code, input, inputSize, output, outputSize, returned,
                                     overlapped);
    Call call = {device,
                 code,
                 {},
                 input != nullptr,
                 outputSize,
                 output != nullptr,
                 returned != nullptr,
                 overlapped != nullptr};
    if (input)
        call.input.assign(static_cast<uint8_t*>(input), static_cast<uint8_t*>(input) + inputSize);
    current->calls.push_back(call);
    if (output && outputSize >= sizeof current->status_)
        std::memcpy(output, &current->status_, sizeof current->status_);
    if (returned) *returned = current->bytes_;
    return current->result_;
}
