#include "engine/ZipReader.h"

#include <zlib.h>

#include <algorithm>

#include "platform/LittleEndian.h"

namespace zip {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kDirectoryRecordSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kLongestComment = 0xFFFF;
constexpr uint16_t kEncrypted = 0x0001;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr size_t kChunk = 32 * 1024;

// The end record nearest the end of the archive whose comment ends exactly
// where the archive does; archiveSize when there is none.
size_t findEndRecord(const uint8_t* archive, size_t archiveSize) {
    if (archiveSize < kEndRecordSize) return archiveSize;
    size_t lowest = archiveSize > kEndRecordSize + kLongestComment
                        ? archiveSize - kEndRecordSize - kLongestComment
                        : 0;
    for (size_t at = archiveSize - kEndRecordSize + 1; at-- > lowest;) {
        if (little32(archive + at) != kEndSignature) continue;
        if (at + kEndRecordSize + little16(archive + at + 20) == archiveSize) return at;
    }
    return archiveSize;
}

// zlib's raw inflate state, ended on every path.
class Inflater {
public:
    Inflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ready_) inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ready() const { return ready_; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_ = {};
    bool ready_;
};

Extraction copyStored(const uint8_t* data, const Entry& entry, Sink& sink) {
    if (entry.compressedSize != entry.size)
        return entry.compressedSize > entry.size ? Extraction::tooLarge : Extraction::corrupt;
    uLong crc = crc32(0, Z_NULL, 0);
    for (uint32_t done = 0; done < entry.size;) {
        uInt count = static_cast<uInt>(std::min<uint32_t>(entry.size - done, kChunk));
        crc = crc32(crc, data + done, count);
        if (!sink.write(data + done, count)) return Extraction::sinkFailed;
        done += count;
    }
    return crc == entry.crc ? Extraction::ok : Extraction::badChecksum;
}

Extraction inflateData(const uint8_t* data, const Entry& entry, Sink& sink) {
    Inflater inflater;
    if (!inflater.ready()) return Extraction::corrupt;
    z_stream& stream = inflater.stream();
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = entry.compressedSize;
    uint8_t chunk[kChunk];
    uint32_t remaining = entry.size;
    uLong crc = crc32(0, Z_NULL, 0);
    for (;;) {
        // With the declared size reached, room for one byte more shows whether
        // the stream would go on beyond it.
        uInt room = remaining == 0 ? 1 : static_cast<uInt>(std::min<uint32_t>(remaining, kChunk));
        stream.next_out = chunk;
        stream.avail_out = room;
        int status = inflate(&stream, Z_NO_FLUSH);
        uInt produced = room - stream.avail_out;
        if (produced > remaining) return Extraction::tooLarge;
        if (produced != 0) {
            crc = crc32(crc, chunk, produced);
            if (!sink.write(chunk, produced)) return Extraction::sinkFailed;
            remaining -= produced;
        }
        if (status == Z_STREAM_END) break;
        if (status != Z_OK) return Extraction::corrupt;
    }
    // Both sizes hold: the stream ends exactly where the declared compressed
    // data does.
    if (remaining != 0 || stream.avail_in != 0) return Extraction::corrupt;
    return crc == entry.crc ? Extraction::ok : Extraction::badChecksum;
}

bool onlyDotsAndBlanks(const std::string& part) {
    return part.find_first_not_of(". ") == std::string::npos;
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The digits Windows takes after COM and LPT: 0-9 and, in the ANSI code page,
// the superscripts one, two and three.
bool portDigit(char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return (c >= '0' && c <= '9') || byte == 0xB9 || byte == 0xB2 || byte == 0xB3;
}

// CON, PRN, AUX, NUL, CLOCK$, CONIN$, CONOUT$, COM0-9 and LPT0-9 (and the
// superscript ports) name devices in every folder, also with an extension
// ("nul.txt") or trailing blanks.
bool namesDevice(const std::string& part) {
    std::string base = part.substr(0, part.find('.'));
    base.erase(base.find_last_not_of(' ') + 1);
    for (char& c : base) c = asciiUpper(c);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"})
        if (base == device) return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           portDigit(base[3]);
}

// Where the entry's data begins: after its local header, whose fields say how
// long it is. False when the header lies outside the archive or lacks its
// signature, or the data runs past the archive's end.
bool locateData(const uint8_t* archive, size_t archiveSize, const Entry& entry,
                uint64_t& dataStart) {
    uint64_t header = entry.localHeaderOffset;
    if (header + kLocalHeaderSize > archiveSize) return false;
    const uint8_t* local = archive + header;
    if (little32(local) != kLocalSignature) return false;
    dataStart = header + kLocalHeaderSize + little16(local + 26) + little16(local + 28);
    return dataStart + entry.compressedSize <= archiveSize;
}

}  // namespace

bool readDirectory(const uint8_t* archive, size_t archiveSize, std::vector<Entry>& entries) {
    size_t end = findEndRecord(archive, archiveSize);
    if (end == archiveSize) return false;
    const uint8_t* record = archive + end;
    if (little16(record + 4) != 0 || little16(record + 6) != 0) return false;  // several disks
    uint16_t count = little16(record + 10);
    uint64_t directorySize = little32(record + 12);
    uint64_t directoryStart = little32(record + 16);
    if (directoryStart + directorySize > end) return false;

    const uint8_t* at = archive + directoryStart;
    const uint8_t* const directoryEnd = at + directorySize;
    for (uint16_t i = 0; i < count; ++i) {
        if (static_cast<size_t>(directoryEnd - at) < kDirectoryRecordSize) break;
        if (little32(at) != kDirectorySignature) break;
        size_t nameLength = little16(at + 28);
        size_t recordSize =
            kDirectoryRecordSize + nameLength + little16(at + 30) + little16(at + 32);
        if (static_cast<size_t>(directoryEnd - at) < recordSize) break;
        Entry entry;
        entry.flags = little16(at + 8);
        entry.method = little16(at + 10);
        entry.crc = little32(at + 16);
        entry.compressedSize = little32(at + 20);
        entry.size = little32(at + 24);
        entry.localHeaderOffset = little32(at + 42);
        entry.name.assign(reinterpret_cast<const char*>(at + kDirectoryRecordSize), nameLength);
        entries.push_back(std::move(entry));
        at += recordSize;
    }
    return true;
}

Extraction extract(const uint8_t* archive, size_t archiveSize, const Entry& entry, Sink& sink) {
    if (!isSupported(entry)) return Extraction::unsupported;
    uint64_t dataStart;
    if (!locateData(archive, archiveSize, entry, dataStart)) return Extraction::outOfBounds;
    const uint8_t* data = archive + dataStart;
    return entry.method == kStored ? copyStored(data, entry, sink) : inflateData(data, entry, sink);
}

bool isSupported(const Entry& entry) {
    return !(entry.flags & kEncrypted) && (entry.method == kStored || entry.method == kDeflated);
}

bool span(const uint8_t* archive, size_t archiveSize, const Entry& entry, uint64_t& begin,
          uint64_t& end) {
    uint64_t dataStart;
    if (!locateData(archive, archiveSize, entry, dataStart)) return false;
    begin = entry.localHeaderOffset;
    end = dataStart + entry.compressedSize;
    return true;
}

bool isSafeName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    if (name.find(':') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t separator = name.find_first_of("/\\", start);
        std::string part = name.substr(start, separator - start);
        if (part.empty() || onlyDotsAndBlanks(part) || namesDevice(part)) return false;
        if (separator == std::string::npos || separator + 1 == name.size()) return true;
        start = separator + 1;
    }
}

}  // namespace zip
