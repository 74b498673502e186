#include <new>

#include "platform/LazyCalls.h"
#include "process/NativeLists.h"

namespace {

constexpr ACCESS_MASK kThreadAllAccess = 0x1F03FF;
constexpr ULONG kThreadQuerySetWin32StartAddress = 9;
constexpr uint32_t kPlausibleStart = 0x100000;

}  // namespace

NativeThreadList::NativeThreadList(NativeThreadData* data)
    : IndexCursor(data->count), data_(data) {}

SnapshotCursor* NativeThreadList::clone() const {
    return static_cast<ThreadEntry*>(new (std::nothrow) NativeThreadList(data_.get()));
}

uint32_t NativeThreadList::startAddress() {
    uint32_t start = 0;
    NtObjectAttributes attributes = {};
    attributes.length = sizeof(attributes);
    NtClientId client = {nullptr, reinterpret_cast<HANDLE>(threadId())};
    HANDLE opened = nullptr;
    if (ntdll::NtOpenThread(&opened, kThreadAllAccess, &attributes, &client) == 0) {
        NtHandle thread(opened);
        ntdll::NtQueryInformationThread(thread.get(), kThreadQuerySetWin32StartAddress, &start,
                                        sizeof(start), nullptr);
    }
    if (start >= kPlausibleStart) return start;
    uint32_t fromStack = ThreadEntryBase::startAddress();
    if (fromStack != 0) return fromStack;
    return field(native::kThreadStartAddress);
}
