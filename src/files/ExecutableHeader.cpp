#include "files/ExecutableHeader.h"

#include "platform/LittleEndian.h"

namespace {

constexpr uint32_t kMinimumSize = 4096;
constexpr uint32_t kDosHeaderSize = 64;
constexpr uint32_t kNewHeaderSize = 144;
constexpr uint32_t kNewHeaderOffsetField = 60;
constexpr uint32_t kTimeStampField = 8;

bool readExactly(ExaminedFile& file, uint32_t offset, uint8_t* into, uint32_t length) {
    return file.read(offset, into, length) == length;
}

}  // namespace

bool linkedBefore(ExaminedFile& file, uint32_t threshold) {
    if (file.size() < kMinimumSize) return false;
    uint8_t dosHeader[kDosHeaderSize];
    if (!readExactly(file, 0, dosHeader, sizeof dosHeader)) return false;
    uint16_t mark = little16(dosHeader);
    if (mark != 0x5A4D && mark != 0x4D5A) return false;
    uint8_t newHeader[kNewHeaderSize];
    if (!readExactly(file, little32(dosHeader + kNewHeaderOffsetField), newHeader,
                     sizeof newHeader))
        return false;
    return little32(newHeader + kTimeStampField) < threshold;
}
