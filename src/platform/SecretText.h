#pragma once
#include <cstddef>
#include <cstring>

// Secrets (share passwords) kept in fixed buffers that are wiped when they go,
// never in growable strings, whose reallocations and in-place short storage
// leave copies behind. No Windows types: the command-line parser, which fills
// them, also builds natively for fuzzing.

// Overwrites `size` bytes with zeros through a volatile pointer, so the
// compiler cannot drop the stores as dead (what SecureZeroMemory does).
inline void wipeSecret(void* bytes, size_t size) {
    volatile unsigned char* byte = static_cast<volatile unsigned char*>(bytes);
    while (size-- > 0) *byte++ = 0;
}

// A short secret text in a buffer of its own, always ended by a zero. Replacing,
// clearing, moving from or destroying it wipes the whole buffer. It cannot be
// copied (every copy would be one more place to wipe); move it instead.
class SecretText {
public:
    // The longest text kept; a longer one is cut.
    static constexpr size_t kCapacity = 255;

    SecretText() = default;
    explicit SecretText(const char* text) { assign(text); }
    ~SecretText() { clear(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    SecretText(SecretText&& other) noexcept { take(other); }
    SecretText& operator=(SecretText&& other) noexcept {
        if (this != &other) take(other);
        return *this;
    }

    // Takes at most kCapacity of the `length` bytes (a zero among them ends the text).
    void assign(const char* text, size_t length) {
        clear();
        memcpy(text_, text, length < kCapacity ? length : kCapacity);
    }
    void assign(const char* text) { assign(text, strnlen(text, kCapacity)); }
    void clear() { wipeSecret(text_, sizeof(text_)); }

    const char* c_str() const { return text_; }
    size_t size() const { return strnlen(text_, kCapacity); }
    bool empty() const { return text_[0] == '\0'; }
    // The buffer itself, kCapacity + 1 bytes, for a call that writes the text in
    // place; it must leave a zero within them.
    char* data() { return text_; }

    bool operator==(const SecretText& other) const { return strcmp(text_, other.text_) == 0; }
    bool operator!=(const SecretText& other) const { return !(*this == other); }

private:
    void take(SecretText& other) {
        memcpy(text_, other.text_, sizeof(text_));
        other.clear();
    }

    char text_[kCapacity + 1] = {};
};

// A fixed block of bytes that held secrets (a parsed command line, a share
// record with its passwords), wiped when it goes. Aligned for any record.
template <size_t Size>
struct WipedBytes {
    WipedBytes() = default;
    ~WipedBytes() { wipeSecret(bytes, Size); }
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;

    alignas(8) char bytes[Size] = {};
};
