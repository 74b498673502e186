#pragma once
#include <cstddef>
#include <string>

// Letter case folded for ASCII letters only: the names these compare (paths
// in the system's own lists, computer names) are matched the same way whatever
// code page the machine runs, and the comparison needs no system call.
inline char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equalIgnoringAsciiCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

inline bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && equalIgnoringAsciiCase(a.data(), b.data(), a.size());
}
