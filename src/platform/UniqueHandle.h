#pragma once
#include <windows.h>

#include <utility>

// One owning type per kind of handle. The empty value is part of each type;
// closing keeps GetLastError, so clean-up never hides the error being reported.
template <typename Traits>
class UniqueResource {
public:
    using Type = typename Traits::Type;

    UniqueResource() = default;
    explicit UniqueResource(Type value) : value_(value) {}
    ~UniqueResource() { reset(); }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Type get() const { return value_; }
    explicit operator bool() const { return value_ != Traits::empty(); }

    void reset(Type value = Traits::empty()) {
        if (value_ != Traits::empty()) {
            DWORD error = GetLastError();
            Traits::close(value_);
            SetLastError(error);
        }
        value_ = value;
    }
    Type release() { return std::exchange(value_, Traits::empty()); }
    // Out-parameter access: closes the old value first.
    Type* put() {
        reset();
        return &value_;
    }

private:
    Type value_ = Traits::empty();
};

struct HandleTraits {
    using Type = HANDLE;
    static Type empty() { return nullptr; }
    static void close(Type h) { CloseHandle(h); }
};
struct FileTraits {
    using Type = HANDLE;
    static Type empty() { return INVALID_HANDLE_VALUE; }
    static void close(Type h) { CloseHandle(h); }
};
struct FindTraits {
    using Type = HANDLE;
    static Type empty() { return INVALID_HANDLE_VALUE; }
    static void close(Type h) { FindClose(h); }
};
struct KeyTraits {
    using Type = HKEY;
    static Type empty() { return nullptr; }
    static void close(Type k) { RegCloseKey(k); }
};
struct LibraryTraits {
    using Type = HMODULE;
    static Type empty() { return nullptr; }
    static void close(Type m) { FreeLibrary(m); }
};
struct ViewTraits {
    using Type = const void*;
    static Type empty() { return nullptr; }
    static void close(Type v) { UnmapViewOfFile(v); }
};
struct LocalMemoryTraits {
    using Type = HLOCAL;
    static Type empty() { return nullptr; }
    static void close(Type m) { LocalFree(m); }
};

using UniqueHandle = UniqueResource<HandleTraits>;  // process, thread, semaphore, mapping
using UniqueFile = UniqueResource<FileTraits>;
using UniqueFind = UniqueResource<FindTraits>;
using UniqueKey = UniqueResource<KeyTraits>;
using UniqueLibrary = UniqueResource<LibraryTraits>;
using UniqueView = UniqueResource<ViewTraits>;
using UniqueLocal = UniqueResource<LocalMemoryTraits>;
