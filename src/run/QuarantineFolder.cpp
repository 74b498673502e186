#include "run/QuarantineFolder.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/PlatformInfo.h"
#include "platform/PrivateFolderSecurity.h"
#include "platform/UniqueHandle.h"

namespace quarantineSeams {
void (*step)(QuarantineStep) = [](QuarantineStep) {};
decltype(&::WriteFile) WriteFile = ::WriteFile;
}  // namespace quarantineSeams

namespace {

constexpr size_t kItemNameLength = 12;  // "NNNNNNNN.rdq"
// Names taken by files of another writer that are tried before giving up.
constexpr int kNumberAttempts = 100;
// The longest manifest a restore reads.
constexpr DWORD kMaxManifestBytes = 64u * 1024 * 1024;

std::string numbered(uint32_t number, const char* extension) {
    char name[24];
    snprintf(name, sizeof name, "%08lu.%s", static_cast<unsigned long>(number % 100000000u),
             extension);
    return name;
}

// The number of "NNNNNNNN.rdq" or "NNNNNNNN.tmp"; 0 for any other name.
uint32_t numberOf(const char* fileName) {
    std::string name(fileName);
    if (name.size() == kItemNameLength && name.compare(8, 4, ".tmp") == 0)
        name.replace(8, 4, ".rdq");
    return isItemFileName(name) ? static_cast<uint32_t>(strtoul(name.c_str(), nullptr, 10)) : 0;
}

uint64_t sizeOf(const WIN32_FIND_DATAA& found) {
    return uint64_t{found.nFileSizeHigh} << 32 | found.nFileSizeLow;
}

bool isFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool diskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

// Writes the bytes in two parts, with the given step between them.
StoreOutcome writeInTwo(HANDLE file, const void* bytes, DWORD length, QuarantineStep between) {
    const DWORD first = length / 2;
    const DWORD parts[2][2] = {{0, first}, {first, length - first}};
    for (const DWORD* part : parts) {
        DWORD written = 0;
        SetLastError(ERROR_SUCCESS);
        if (!quarantineSeams::WriteFile(file, static_cast<const uint8_t*>(bytes) + part[0], part[1],
                                        &written, nullptr) ||
            written != part[1]) {
            // A short write without an error is a full disk too.
            DWORD error = GetLastError();
            return diskFull(error) || error == ERROR_SUCCESS ? StoreOutcome::NoRoom
                                                             : StoreOutcome::Failed;
        }
        if (part == parts[0]) quarantineSeams::step(between);
    }
    return StoreOutcome::Stored;
}

bool readWhole(HANDLE file, DWORD size, std::string& bytes) {
    bytes.resize(size);
    DWORD read = 0;
    return size == 0 || (ReadFile(file, &bytes[0], size, &read, nullptr) && read == size);
}

}  // namespace

bool QuarantineFolder::create(const std::string& path, uint64_t sizeLimit) {
    if (path.empty() || path.size() + 1 + kItemNameLength >= MAX_PATH) return false;
    if (!isFolder(path)) {
        PrivateFolderSecurity security;
        if (runningOnNT() && !security.build()) return false;
        if (!CreateDirectoryA(path.c_str(), security.attributes()) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return adopt(path, sizeLimit);
}

bool QuarantineFolder::openExisting(const std::string& path) { return adopt(path, 0); }

// Counts what the folder holds and numbers on after every item and temporary
// file present (a number is never used twice, even for an item never listed).
bool QuarantineFolder::adopt(const std::string& path, uint64_t sizeLimit) {
    if (path.empty() || path.size() + 1 + kItemNameLength >= MAX_PATH || !isFolder(path))
        return false;
    std::string folder = path.back() == '\\' ? path : path + "\\";
    WIN32_FIND_DATAA found;
    UniqueFind find(FindFirstFileA((folder + "*").c_str(), &found));
    // A share's or drive's root lists no "." entry: empty, it lists nothing.
    if (!find && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    uint64_t used = 0;
    uint32_t highest = 0;
    for (bool more = static_cast<bool>(find); more; more = FindNextFileA(find.get(), &found)) {
        uint32_t number = numberOf(found.cFileName);
        if (number > highest) highest = number;
        if (isItemFileName(found.cFileName) || lstrcmpiA(found.cFileName, kManifestName) == 0)
            used += sizeOf(found);
    }
    path_ = folder;
    limit_ = sizeLimit;
    used_ = used;
    next_ = highest + 1;
    return true;
}

StoreResult QuarantineFolder::store(const QuarantineItem& item,
                                    const uint8_t (&key)[kItemKeySize]) {
    if (path_.empty()) return {StoreOutcome::Failed, ""};
    const std::vector<uint8_t> bytes = encodeItem(item, key);
    if (bytes.empty()) return {StoreOutcome::Failed, ""};
    ManifestEntry entry = {numbered(next_, "rdq"), item.kind, item.origin, item.name};
    // Every line is as long whatever its number; a line end may go first.
    const uint64_t needed = bytes.size() + formatManifestLine(entry).size() + 2;
    if (bytes.size() > kMaxItemFileBytes || (limit_ != 0 && used_ + needed > limit_))
        return {StoreOutcome::NoRoom, ""};

    std::string temporary;
    StoreOutcome outcome = StoreOutcome::Failed;
    for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
        const uint32_t number = next_++;
        entry.fileName = numbered(number, "rdq");
        if (GetFileAttributesA((path_ + entry.fileName).c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        temporary = path_ + numbered(number, "tmp");
        outcome = writeItem(temporary, bytes);
        if (outcome != StoreOutcome::Failed || GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (outcome != StoreOutcome::Stored) return {outcome, ""};

    const std::string itemPath = path_ + entry.fileName;
    if (!MoveFileA(temporary.c_str(), itemPath.c_str())) {
        DeleteFileA(temporary.c_str());
        return {StoreOutcome::Failed, ""};
    }
    quarantineSeams::step(QuarantineStep::ItemRenamed);
    outcome = appendLine(formatManifestLine(entry));
    if (outcome != StoreOutcome::Stored) {
        DeleteFileA(itemPath.c_str());
        return {outcome, ""};
    }
    used_ += bytes.size();
    return {StoreOutcome::Stored, entry.fileName};
}

// Writes the item file under its temporary name, never over a file already
// there (GetLastError is then ERROR_FILE_EXISTS); on failure nothing is left.
StoreOutcome QuarantineFolder::writeItem(const std::string& temporary,
                                         const std::vector<uint8_t>& bytes) {
    UniqueFile file(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return StoreOutcome::Failed;
    StoreOutcome outcome = writeInTwo(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                      QuarantineStep::ItemHalfWritten);
    if (outcome == StoreOutcome::Stored && !FlushFileBuffers(file.get()))
        outcome = diskFull(GetLastError()) ? StoreOutcome::NoRoom : StoreOutcome::Failed;
    file.reset();
    if (outcome != StoreOutcome::Stored) {
        DeleteFileA(temporary.c_str());
        SetLastError(ERROR_SUCCESS);
        return outcome;
    }
    quarantineSeams::step(QuarantineStep::ItemWritten);
    return outcome;
}

// Appends the line, first ending a line that a power loss cut short (so that
// only that line is lost); on failure the manifest is cut back to what it was.
StoreOutcome QuarantineFolder::appendLine(const std::string& line) {
    UniqueFile file(CreateFileA((path_ + kManifestName).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!file) return StoreOutcome::Failed;
    const DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE) return StoreOutcome::Failed;
    std::string text = line;
    if (size > 0) {
        char end[2] = {};
        DWORD read = 0;
        const DWORD tail = size < 2 ? size : 2;
        if (SetFilePointer(file.get(), static_cast<LONG>(size - tail), nullptr, FILE_BEGIN) ==
                INVALID_SET_FILE_POINTER ||
            !ReadFile(file.get(), end, tail, &read, nullptr) || read != tail)
            return StoreOutcome::Failed;
        if (tail < 2 || end[0] != '\r' || end[1] != '\n') text = "\r\n" + line;
    }
    if (SetFilePointer(file.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER)
        return StoreOutcome::Failed;
    StoreOutcome outcome = writeInTwo(file.get(), text.data(), static_cast<DWORD>(text.size()),
                                      QuarantineStep::LineHalfWritten);
    if (outcome == StoreOutcome::Stored && !FlushFileBuffers(file.get()))
        outcome = diskFull(GetLastError()) ? StoreOutcome::NoRoom : StoreOutcome::Failed;
    if (outcome != StoreOutcome::Stored) {
        SetFilePointer(file.get(), static_cast<LONG>(size), nullptr, FILE_BEGIN);
        SetEndOfFile(file.get());
        return outcome;
    }
    used_ += text.size();
    quarantineSeams::step(QuarantineStep::LineWritten);
    return outcome;
}

ManifestReading QuarantineFolder::readManifest() const {
    ManifestReading reading;
    if (path_.empty()) return reading;
    UniqueFile file(CreateFileA((path_ + kManifestName).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        // No manifest: nothing was ever listed.
        reading.read = GetLastError() == ERROR_FILE_NOT_FOUND;
        return reading;
    }
    const DWORD size = GetFileSize(file.get(), nullptr);
    std::string text;
    if (size == INVALID_FILE_SIZE || size > kMaxManifestBytes || !readWhole(file.get(), size, text))
        return reading;
    reading.read = true;
    // What follows the last line end is a line cut short: never counted.
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        ManifestEntry entry;
        if (parseManifestLine(text.substr(start, end - start), entry))
            reading.entries.push_back(std::move(entry));
        else
            ++reading.skippedLines;
    }
    return reading;
}

bool QuarantineFolder::readItem(const std::string& fileName, std::vector<uint8_t>& bytes) const {
    if (path_.empty() || !isItemFileName(fileName)) return false;
    UniqueFile file(CreateFileA((path_ + fileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file.get(), &high);
    std::string text;
    if (high != 0 || size > kMaxItemFileBytes || !readWhole(file.get(), size, text)) return false;
    bytes.assign(text.begin(), text.end());
    return true;
}
