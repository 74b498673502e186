#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/LazyCalls.h"

// A stand-in for the scanner's driver, at the two lazily bound calls that reach
// it (the lab has no driver): opening "\\.\KEVAP" gives a handle of the test's
// own, and every DeviceIoControl on such a handle is recorded and answered as
// the test says. Every other path and handle goes to the system.
class FakeDevice {
public:
    struct Open {
        std::string path;
        DWORD access;
        DWORD sharing;
        DWORD disposition;
        HANDLE handle;
    };
    struct Call {
        HANDLE device;
        DWORD code;
        std::vector<uint8_t> input;  // empty without an input buffer
        bool inputGiven;
        DWORD outputSize;
        bool outputGiven;
        bool returnedLengthGiven;
        bool overlappedGiven;
    };

    FakeDevice();
    ~FakeDevice();
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    // How the next calls are answered: the call's result, the byte count it
    // reports, and the 4-byte status it writes when there is room for it.
    void answer(BOOL result, DWORD bytes, uint32_t status);
    // True when no handle the device gave out is still open.
    bool allClosed() const;

    std::vector<Open> opens;
    std::vector<Call> calls;

private:
    static HANDLE WINAPI open(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    static BOOL WINAPI control(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);

    decltype(kernel32::CreateFileA) realOpen_;
    decltype(kernel32::DeviceIoControl) realControl_;
    BOOL result_ = TRUE;
    DWORD bytes_ = 4;
    uint32_t status_ = 0xF000;
};
