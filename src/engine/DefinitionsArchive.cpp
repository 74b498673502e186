#include "engine/DefinitionsArchive.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "engine/ZipReader.h"
#include "platform/FileWrites.h"
#include "platform/UniqueHandle.h"

namespace {

class FileSink final : public zip::Sink {
public:
    explicit FileSink(HANDLE file) : file_(file) {}
    bool write(const uint8_t* bytes, size_t count) override {
        return writeAll(file_, bytes, static_cast<DWORD>(count));
    }

private:
    HANDLE file_;
};

// Creates each folder that the entry's path passes through.
void makeFolders(const std::string& folder, const std::string& relative,
                 ExtractedFiles& extracted) {
    for (size_t separator = relative.find('\\'); separator != std::string::npos;
         separator = relative.find('\\', separator + 1)) {
        std::string path = folder + relative.substr(0, separator);
        CreateDirectoryA(path.c_str(), nullptr);
        if (std::find(extracted.folders.begin(), extracted.folders.end(), path) ==
            extracted.folders.end())
            extracted.folders.push_back(path);
    }
}

void extractEntry(const uint8_t* archive, size_t size, const zip::Entry& entry,
                  const std::string& folder, ExtractedFiles& extracted) {
    if (!zip::isSafeName(entry.name)) return;
    std::string relative = entry.name;
    std::replace(relative.begin(), relative.end(), '/', '\\');
    std::string path = folder + relative;
    if (path.size() >= MAX_PATH) return;
    makeFolders(folder, relative, extracted);
    if (relative.back() == '\\') return;  // a folder entry

    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    FileSink sink(file.get());
    zip::Extraction result = zip::extract(archive, size, entry, sink);
    file.reset();
    if (result == zip::Extraction::ok)
        extracted.files.push_back(path);
    else
        DeleteFileA(path.c_str());
}

}  // namespace

void extractArchive(const char* archivePath, const std::string& folder, ExtractedFiles& extracted) {
    UniqueFile file(CreateFileA(archivePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE || size == 0) return;
    UniqueHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return;
    UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return;
    const uint8_t* archive = static_cast<const uint8_t*>(view.get());
    std::vector<zip::Entry> entries;
    if (!zip::readDirectory(archive, size, entries)) return;
    for (const zip::Entry& entry : entries) extractEntry(archive, size, entry, folder, extracted);
}

void removeExtracted(const ExtractedFiles& extracted) {
    for (const std::string& file : extracted.files) DeleteFileA(file.c_str());
    for (auto folder = extracted.folders.rbegin(); folder != extracted.folders.rend(); ++folder)
        RemoveDirectoryA(folder->c_str());
}
