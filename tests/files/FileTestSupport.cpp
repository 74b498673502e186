#include <gtest/gtest.h>

#include "files/FileTestSupport.h"

#include "platform/UniqueHandle.h"
#include "profile/ActiveProfile.h"
#include "profile/Patterns.h"
#include "support/LabFiles.h"

std::string plainPattern(const uint8_t* stored, uint32_t length) {
    std::string plain(length, '\0');
    for (uint32_t i = 0; i < length; ++i)
        plain[i] = static_cast<char>(static_cast<uint8_t>(stored[i] - kEncodingOffset));
    return plain;
}

std::string plainFilePattern() {
    const FileSignatureEntry& entry = drevokProfile.fileSignatures.groups[0].entries[0];
    return plainPattern(entry.pattern, entry.patternLength);
}

std::string plainBodyPattern() {
    const FileSignatureEntry& entry = drevokProfile.fileSignatures.groups[2].entries[0];
    return plainPattern(entry.pattern, entry.patternLength);
}

std::vector<uint8_t> stored(const std::string& plain) {
    std::vector<uint8_t> bytes;
    for (char c : plain)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) + kEncodingOffset));
    return bytes;
}

RepairProfile::RepairProfile(const char* suffix, const std::string& start, const std::string& end,
                             const std::string& replacement)
    : start_(stored(start)), end_(stored(end)), replacement_(replacement) {
    records_[0] = {suffix,
                   start_.data(),
                   static_cast<uint32_t>(start_.size()),
                   end_.data(),
                   static_cast<uint32_t>(end_.size()),
                   reinterpret_cast<const uint8_t*>(replacement_.data()),
                   static_cast<uint32_t>(replacement_.size())};
    profile_->fileRepairs = records_;
}

std::string infectedBytes(uint32_t size, const std::string& pattern, uint32_t at) {
    std::string bytes(size, '\0');
    bytes.replace(at, pattern.size(), pattern);
    bytes.resize(size);
    return bytes;
}

bool writeInfected(const std::string& path, uint32_t size, const std::string& pattern,
                   uint32_t at) {
    return writeFile(path, infectedBytes(size, pattern, at));
}

std::string infectedSmallBytes() { return infectedBytes(1000, plainBodyPattern(), 1); }

bool writeInfectedSmall(const std::string& path) { return writeFile(path, infectedSmallBytes()); }

bool writeFileWide(const std::wstring& path, const std::string& bytes) {
    UniqueFile file(CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file &&
           WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
}

bool fileExistsWide(const std::wstring& path) {
    return GetFileAttributesW((L"\\\\?\\" + path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

std::string shortNameOf(const std::wstring& folder, const std::wstring& name) {
    WIN32_FIND_DATAW entry;
    UniqueFind listing(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!listing) return "";
    do {
        if (name == entry.cFileName) {
            // Short names are plain ASCII.
            std::wstring shortName = entry.cAlternateFileName;
            return std::string(shortName.begin(), shortName.end());
        }
    } while (FindNextFileW(listing.get(), &entry));
    return "";
}

HeldFile::HeldFile(const std::string& path, const char* sharing) {
    if (!holder_.start("\"" + labProgram("file_holder.exe") + "\" " + sharing + " \"" + path +
                       "\""))
        return;
    // Held once nobody else may write to it any more; starting a program under the
    // emulator can take a minute.
    for (int attempt = 0; attempt < 1200; ++attempt) {
        {
            UniqueFile probe(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
            if (!probe && GetLastError() == ERROR_SHARING_VIOLATION) {
                held_ = true;
                return;
            }
        }
        if (holder_.wait(100)) return;
    }
}
