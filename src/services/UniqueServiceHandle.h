#pragma once
#include "platform/LazyCalls.h"
#include "platform/UniqueHandle.h"

// Service manager and service handles, and the enumeration buffer, released
// through the lazily bound tables like every other service call.
struct ServiceHandleTraits {
    using Type = SC_HANDLE;
    static Type empty() { return nullptr; }
    static void close(Type h) { advapi32::CloseServiceHandle(h); }
};
struct LazyLocalMemoryTraits {
    using Type = HLOCAL;
    static Type empty() { return nullptr; }
    static void close(Type m) { kernel32::LocalFree(m); }
};

using UniqueServiceHandle = UniqueResource<ServiceHandleTraits>;
using UniqueLazyLocal = UniqueResource<LazyLocalMemoryTraits>;
