#pragma once
#include <windows.h>

// Owns a value that is released through an entry point looked up at run time
// (FreeSid, NetApiBufferFree). The release must happen while that library is
// loaded, so declare the owner after the library's owner. Releasing keeps
// GetLastError, like UniqueResource.
template <typename T, typename Release>
class LookedUpResource {
public:
    explicit LookedUpResource(Release release) : release_(release) {}
    ~LookedUpResource() { reset(); }
    LookedUpResource(const LookedUpResource&) = delete;
    LookedUpResource& operator=(const LookedUpResource&) = delete;

    T get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }
    void reset() {
        if (value_) {
            DWORD error = GetLastError();
            release_(value_);
            SetLastError(error);
        }
        value_ = nullptr;
    }
    // Out-parameter access: releases the old value first.
    T* put() {
        reset();
        return &value_;
    }

private:
    Release release_;
    T value_ = nullptr;
};
