#include "engine/DefinitionsArchive.h"

#include <cstring>

#include "engine/ArchivePlan.h"
#include "engine/ZipReader.h"
#include "platform/UniqueHandle.h"

namespace definitionsDisk {
decltype(&::WriteFile) WriteFile = ::WriteFile;
decltype(&::GetDiskFreeSpaceA) GetDiskFreeSpaceA = ::GetDiskFreeSpaceA;
}  // namespace definitionsDisk

namespace {

// Left free after unpacking, so that the log and WININIT.INI can still grow.
constexpr uint64_t kSpareRoom = uint64_t{4} << 20;
constexpr size_t kCompareChunk = 32 * 1024;

bool writeAll(HANDLE file, const void* bytes, DWORD length) {
    DWORD written = 0;
    return definitionsDisk::WriteFile(file, bytes, length, &written, nullptr) && written == length;
}

class FileSink final : public zip::Sink {
public:
    explicit FileSink(HANDLE file) : file_(file) {}
    bool write(const uint8_t* bytes, size_t count) override {
        return writeAll(file_, bytes, static_cast<DWORD>(count));
    }

private:
    HANDLE file_;
};

// Compares what an entry extracts to with what a file holds.
class ComparingSink final : public zip::Sink {
public:
    explicit ComparingSink(HANDLE file) : file_(file) {}
    bool write(const uint8_t* bytes, size_t count) override {
        while (count != 0) {
            DWORD part = static_cast<DWORD>(count < kCompareChunk ? count : kCompareChunk);
            DWORD read = 0;
            if (!ReadFile(file_, held_, part, &read, nullptr) || read != part ||
                std::memcmp(held_, bytes, part) != 0)
                return false;
            bytes += part;
            count -= part;
        }
        return true;
    }
    // True when the file holds nothing beyond what was compared.
    bool atEnd() {
        DWORD read = 0;
        return ReadFile(file_, held_, 1, &read, nullptr) && read == 0;
    }

private:
    HANDLE file_;
    uint8_t held_[kCompareChunk];
};

zip::Plan planFor(const uint8_t* archive, size_t size, const std::string& folder) {
    std::vector<zip::Entry> entries;
    if (!archive || !zip::readDirectory(archive, size, entries)) return zip::Plan();
    size_t room = folder.size() < MAX_PATH ? MAX_PATH - 1 - folder.size() : 0;
    return zip::planExtraction(archive, size, entries, room, {kArchiveCopyName});
}

// The root of the folder's drive as the free-space query wants it ("C:\" or
// "\\server\share\"); empty when the path has neither form.
std::string driveRoot(const std::string& folder) {
    if (folder.size() >= 3 && folder[1] == ':' && folder[2] == '\\') return folder.substr(0, 3);
    if (folder.compare(0, 2, "\\\\") != 0) return std::string();
    size_t server = folder.find('\\', 2);
    size_t share = server == std::string::npos ? server : folder.find('\\', server + 1);
    return share == std::string::npos ? std::string() : folder.substr(0, share + 1);
}

// False when the folder's drive has less free room than `bytes`, one cluster
// for each of `records` files and folders, and the room to spare. A drive that
// cannot tell is given the benefit of the doubt: writing stops cleanly anyway
// when it fills up.
bool hasRoom(const std::string& folder, uint64_t bytes, uint64_t records) {
    std::string root = driveRoot(folder);
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (root.empty() ||
        !definitionsDisk::GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector,
                                            &freeClusters, &clusters))
        return true;
    uint64_t cluster = uint64_t{sectorsPerCluster} * bytesPerSector;
    return uint64_t{freeClusters} * cluster >= bytes + records * cluster + kSpareRoom;
}

enum class EntryOutcome { written, skipped, stopped };

// Writes the entry under the scratch name, and renames it to its own name
// (never over an existing file) only when it is whole and its CRC-32 holds.
EntryOutcome extractEntry(const uint8_t* archive, size_t size, const zip::Entry& entry,
                          const std::string& scratch, const std::string& path) {
    UniqueFile file(CreateFileA(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return EntryOutcome::skipped;
    FileSink sink(file.get());
    zip::Extraction result = zip::extract(archive, size, entry, sink);
    file.reset();
    if (result == zip::Extraction::ok && MoveFileA(scratch.c_str(), path.c_str()))
        return EntryOutcome::written;
    DeleteFileA(scratch.c_str());
    return result == zip::Extraction::sinkFailed ? EntryOutcome::stopped : EntryOutcome::skipped;
}

// Writes the archive's own copy; noArchiveFile when it cannot be created.
Unpacking writeCopy(const uint8_t* archive, size_t size, const std::string& path,
                    ExtractedFiles& made) {
    UniqueFile copy(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy) return Unpacking::noArchiveFile;
    made.files.push_back(path);
    if (size != 0 && !writeAll(copy.get(), archive, static_cast<DWORD>(size)))
        return Unpacking::stoppedWriting;
    return Unpacking::done;
}

Unpacking unpackInto(const uint8_t* archive, size_t size, const std::string& folder,
                     ExtractedFiles& made) {
    const zip::Plan plan = planFor(archive, size, folder);
    uint64_t bytes = size + (plan.accepted ? plan.bytesToWrite : 0);
    uint64_t records = 1 + (plan.accepted ? plan.files.size() + plan.folders.size() : 0);
    if (!hasRoom(folder, bytes, records)) return Unpacking::noRoom;
    Unpacking copied = writeCopy(archive, size, folder + kArchiveCopyName, made);
    if (copied != Unpacking::done) return copied;
    if (!plan.accepted) return Unpacking::refused;

    for (const std::string& relative : plan.folders) {
        std::string path = folder + relative;
        if (CreateDirectoryA(path.c_str(), nullptr)) made.folders.push_back(path);
    }
    std::vector<zip::Entry> entries;
    zip::readDirectory(archive, size, entries);
    const std::string scratch = folder + plan.scratchName;
    for (const zip::PlannedFile& file : plan.files) {
        std::string path = folder + file.path;
        EntryOutcome result = extractEntry(archive, size, entries[file.entry], scratch, path);
        if (result == EntryOutcome::stopped) return Unpacking::stoppedWriting;
        if (result == EntryOutcome::written) made.files.push_back(path);
    }
    return Unpacking::done;
}

}  // namespace

Unpacking unpackDefinitions(const uint8_t* archive, size_t size, const std::string& folder,
                            ExtractedFiles& written) {
    ExtractedFiles made;
    Unpacking outcome = unpackInto(archive, size, folder, made);
    if (outcome == Unpacking::stoppedWriting) {
        // The disk is full: all of it is given back, so that the run can still log.
        removeExtracted(made);
        return outcome;
    }
    written.files.insert(written.files.end(), made.files.begin(), made.files.end());
    written.folders.insert(written.folders.end(), made.folders.begin(), made.folders.end());
    return outcome;
}

bool holdsEntry(HANDLE file, const uint8_t* archive, size_t size, const std::string& folder,
                const std::string& relativePath) {
    const zip::Plan plan = planFor(archive, size, folder);
    if (!plan.accepted) return false;
    const std::string wanted = zip::foldedPath(relativePath);
    std::vector<zip::Entry> entries;
    zip::readDirectory(archive, size, entries);
    for (const zip::PlannedFile& planned : plan.files) {
        if (zip::foldedPath(planned.path) != wanted) continue;
        if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) return false;
        ComparingSink sink(file);
        return zip::extract(archive, size, entries[planned.entry], sink) == zip::Extraction::ok &&
               sink.atEnd();
    }
    return false;
}

void removeExtracted(const ExtractedFiles& written) {
    for (const std::string& file : written.files) DeleteFileA(file.c_str());
    for (auto folder = written.folders.rbegin(); folder != written.folders.rend(); ++folder)
        RemoveDirectoryA(folder->c_str());
}
