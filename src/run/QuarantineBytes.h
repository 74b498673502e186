#pragma once
// Little-endian fields written to and read from the quarantine's byte formats.
// The reader never reads past its end: every take answers false instead, and
// then leaves the cursor where it was. No Windows types (built natively for
// fuzzing too).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// True when a count or length fits a 32-bit field (always, where size_t has
// 32 bits: the check is for native builds).
inline bool fits32(uint64_t value) { return value <= 0xFFFFFFFFu; }

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void number(uint64_t value, size_t width) {
        for (size_t i = 0; i < width; ++i) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void bytes(const void* data, size_t length) {
        const uint8_t* from = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), from, from + length);
    }

private:
    std::vector<uint8_t>& out_;
};

class ByteReader {
public:
    ByteReader(const uint8_t* bytes, size_t length) : at_(bytes), left_(length) {}
    size_t left() const { return left_; }

    template <typename Number>
    bool number(Number& value) {
        if (left_ < sizeof(Number)) return false;
        uint64_t read = 0;
        for (size_t i = 0; i < sizeof(Number); ++i) read |= uint64_t{at_[i]} << (8 * i);
        value = static_cast<Number>(read);
        skip(sizeof(Number));
        return true;
    }
    // `length` bytes as text; false when fewer are left or one of them is zero
    // (a name with a zero in it would reach Windows cut short).
    bool text(size_t length, std::string& value) {
        if (left_ < length) return false;
        for (size_t i = 0; i < length; ++i)
            if (at_[i] == 0) return false;
        value.assign(reinterpret_cast<const char*>(at_), length);
        skip(length);
        return true;
    }
    bool copy(void* into, size_t length) {
        if (left_ < length) return false;
        memcpy(into, at_, length);
        skip(length);
        return true;
    }
    bool bytes(size_t length, std::vector<uint8_t>& value) {
        if (left_ < length) return false;
        value.assign(at_, at_ + length);
        skip(length);
        return true;
    }

private:
    void skip(size_t length) {
        at_ += length;
        left_ -= length;
    }

    const uint8_t* at_;
    size_t left_;
};
