#include "engine/EngineFileCallbacks.h"

#include <windows.h>

#include "run/MachineActions.h"

namespace {

constexpr uint32_t kAccessMask = 0x0F;
constexpr uint32_t kSharingMask = 0xF0;

HANDLE asHandle(uint32_t handle) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
}

bool accessOf(uint32_t mode, DWORD& access) {
    switch (mode & kAccessMask) {
        case 0:
            access = GENERIC_READ;
            return true;
        case 1:
            access = GENERIC_WRITE;
            return true;
        case 2:
            access = GENERIC_READ | GENERIC_WRITE;
            return true;
        default:
            return false;
    }
}

bool sharingOf(uint32_t mode, DWORD& sharing) {
    switch (mode & kSharingMask) {
        case 0x00:
        case 0x40:
            sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
            return true;
        case 0x10:
            sharing = 0;
            return true;
        case 0x20:
            sharing = FILE_SHARE_READ;
            return true;
        case 0x30:
            sharing = FILE_SHARE_WRITE;
            return true;
        default:
            return false;
    }
}

int openFile(const char* path, uint32_t mode, uint32_t* handle) {
    DWORD access, sharing;
    if (!accessOf(mode, access) || !sharingOf(mode, sharing)) return 0;
    HANDLE file =
        CreateFileA(path, access, sharing, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    *handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(file));
    return 1;
}

int closeFile(uint32_t handle) { return CloseHandle(asHandle(handle)) ? 1 : 0; }

uint32_t seekFile(uint32_t handle, int32_t distance, uint32_t method) {
    return SetFilePointer(asHandle(handle), distance, nullptr, method);
}

int32_t readFile(uint32_t handle, void* buffer, uint32_t count) {
    DWORD done = 0;
    if (!ReadFile(asHandle(handle), buffer, count, &done, nullptr)) return -1;
    return static_cast<int32_t>(done);
}

// The engine calls these outside any run's reach (plain functions, no
// context): each change goes through an action object of its own.
int32_t writeFile(uint32_t handle, const void* buffer, uint32_t count) {
    MachineActions actions;
    if (count == 0) return actions.cutFile(asHandle(handle)) ? 0 : -1;
    DWORD written = 0;
    // A short write is the engine's to see, as WriteFile reports it.
    if (!actions.writeFile(asHandle(handle), buffer, count, &written) && written == 0) return -1;
    return static_cast<int32_t>(written);
}

// The engine's own deletion never reaches a Windows system file (the action
// layer refuses it): it hears of a failure, and the walk settles the file as
// the system file it is.
int removeFile(const char* path) {
    MachineActions actions;
    return actions.deleteFile(path) ? 1 : 0;
}

int nothingToDo() { return 1; }

}  // namespace

EngineFileCallbacks engineFileCallbacks() {
    return {&openFile,  &closeFile,  &seekFile,    &readFile,
            &writeFile, &removeFile, &nothingToDo, &nothingToDo};
}
