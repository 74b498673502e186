#pragma once
// Reading a ZIP archive that lies in memory: bytes in, entries and their data
// out. No Windows types and no file access here, so that the same source builds
// natively as well (file access is the caller's).
//
// Every count, offset and size read from the archive is checked against the
// archive's bounds before it is used; an entry whose data cannot be trusted is
// refused, never half-trusted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zip {

// One record of the central directory.
struct Entry {
    std::string name;  // as stored; a name ending in "/" is a folder
    uint16_t flags;
    uint16_t method;
    uint32_t crc;
    uint32_t compressedSize;
    uint32_t size;
    uint32_t localHeaderOffset;
};

// Lists the central directory in its order. False when there is no end record
// whose comment reaches exactly to the end of the archive, when the archive
// spans several disks, or when the directory does not lie between the start
// of the archive and the end record. A record that runs past the directory or
// lacks its signature ends the list; the records before it stay listed.
bool readDirectory(const uint8_t* archive, size_t archiveSize, std::vector<Entry>& entries);

// Where the bytes of one entry go, in order. False stops the extraction.
class Sink {
public:
    virtual bool write(const uint8_t* bytes, size_t count) = 0;

protected:
    ~Sink() = default;
};

enum class Extraction {
    ok,
    unsupported,  // encrypted, or neither stored nor deflated
    outOfBounds,  // the local header or the data lies outside the archive
    corrupt,      // a broken deflate stream, or data shorter than the declared size
    tooLarge,     // the data holds more than the declared size
    badChecksum,  // the CRC-32 of the data differs from the directory's
    sinkFailed,
};

// Writes the data of `entry` to `sink`. The sizes and the CRC-32 come from the
// central directory (so entries followed by a data descriptor read like any
// other); the sink never receives more than the declared size. Only `ok` means
// the data is complete and checked; on anything else the caller discards what
// the sink received.
Extraction extract(const uint8_t* archive, size_t archiveSize, const Entry& entry, Sink& sink);

// True when extract can read the entry: not encrypted, stored or deflated.
bool isSupported(const Entry& entry);

// The bytes the entry occupies, from its local header to the end of its data:
// [begin, end). False when they do not lie within the archive (then extract
// answers outOfBounds).
bool span(const uint8_t* archive, size_t archiveSize, const Entry& entry, uint64_t& begin,
          uint64_t& end);

// True when the name, joined to a folder, can only name something inside that
// folder: not empty, no NUL, not absolute, no drive or stream colon, no part
// made only of dots and blanks ("..", "...", ". ."), no empty part except a
// final "/", and no part that Windows reads as a device (CON, NUL, CLOCK$,
// CONIN$, CONOUT$, COM0-COM9, LPT0-LPT9 and the superscript-digit ports, with
// or without an extension).
// Both "/" and "\" separate parts.
bool isSafeName(const std::string& name);

}  // namespace zip
