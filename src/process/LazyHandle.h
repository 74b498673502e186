#pragma once
#include "platform/LazyCalls.h"
#include "platform/UniqueHandle.h"

// Handles the snapshot library opens and closes through the lazily bound tables.
struct LazyHandleTraits {
    using Type = HANDLE;
    static Type empty() { return nullptr; }
    static void close(Type h) { kernel32::CloseHandle(h); }
};
struct LazySnapshotTraits {
    using Type = HANDLE;
    static Type empty() { return INVALID_HANDLE_VALUE; }
    static void close(Type h) { kernel32::CloseHandle(h); }
};
struct NtHandleTraits {
    using Type = HANDLE;
    static Type empty() { return nullptr; }
    static void close(Type h) { ntdll::NtClose(h); }
};
using LazyHandle = UniqueResource<LazyHandleTraits>;
using ToolhelpSnapshotHandle = UniqueResource<LazySnapshotTraits>;
using NtHandle = UniqueResource<NtHandleTraits>;
