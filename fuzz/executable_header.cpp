// The executable header check over any file. The input describes a file
// sparsely, so that large files and far header offsets are reached: its first
// four bytes are the file's size (little-endian), the rest its first bytes;
// everything after them reads as zero.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/ExecutableHeader.h"

namespace {

class SparseFile : public ExaminedFile {
public:
    SparseFile(const uint8_t* data, size_t size) {
        uint32_t declared = 0;
        if (size >= 4) std::memcpy(&declared, data, 4);
        declared_ = declared;
        if (size > 4) leading_.assign(data + 4, data + size);
        if (leading_.size() > declared_) leading_.resize(declared_);
    }

    uint32_t size() override { return declared_; }

    uint32_t read(uint32_t offset, uint8_t* into, uint32_t length) override {
        if (offset >= declared_) return 0;
        uint32_t count = declared_ - offset < length ? declared_ - offset : length;
        std::memset(into, 0, count);
        if (offset < leading_.size()) {
            size_t given = leading_.size() - offset < count ? leading_.size() - offset : count;
            std::memcpy(into, leading_.data() + offset, given);
        }
        return count;
    }

private:
    uint32_t declared_ = 0;
    std::vector<uint8_t> leading_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SparseFile file(data, size);
    // Nothing is below 0; every readable executable is below the highest stamp
    // unless its stamp is that value.
    if (linkedBefore(file, 0)) __builtin_trap();
    bool belowAll = linkedBefore(file, 0xFFFFFFFF);
    if (belowAll && (file.size() < 4096 || size < 6)) __builtin_trap();
    if (belowAll && !(data[4] == 'M' && data[5] == 'Z') && !(data[4] == 'Z' && data[5] == 'M'))
        __builtin_trap();
    return 0;
}
