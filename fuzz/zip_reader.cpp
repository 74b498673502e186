// The ZIP reader over any archive: the directory is listed, every name judged,
// and every entry extracted into a sink that holds the reader to its promises
// (never more than the declared size; on success exactly that size, with the
// directory's CRC-32).
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/ZipReader.h"

namespace {

class CheckingSink : public zip::Sink {
public:
    explicit CheckingSink(uint32_t declared) : declared_(declared) {}

    bool write(const uint8_t* bytes, size_t count) override {
        if (count > declared_ - received_) std::abort();
        crc_ = crc32(crc_, bytes, static_cast<uInt>(count));
        received_ += static_cast<uint32_t>(count);
        return true;
    }

    uint32_t received() const { return received_; }
    uLong crc() const { return crc_; }

private:
    uint32_t declared_;
    uint32_t received_ = 0;
    uLong crc_ = crc32(0, nullptr, 0);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A block of exactly the archive's size, so that any read beyond it is caught.
    std::unique_ptr<uint8_t[]> archive(new uint8_t[size]);
    std::copy(data, data + size, archive.get());
    std::vector<zip::Entry> entries;
    if (!zip::readDirectory(archive.get(), size, entries)) return 0;
    for (const zip::Entry& entry : entries) {
        zip::isSafeName(entry.name);
        CheckingSink sink(entry.size);
        if (zip::extract(archive.get(), size, entry, sink) != zip::Extraction::ok) continue;
        if (sink.received() != entry.size || sink.crc() != entry.crc) std::abort();
    }
    return 0;
}
