#include "platform/WholeFile.h"

#include "platform/UniqueHandle.h"

bool readWholeFile(const char* path, std::string& text, DWORD sharing) {
    UniqueFile file(CreateFileA(path, GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE) return false;
    text.assign(size, '\0');
    DWORD read = 0;
    return size == 0 || (ReadFile(file.get(), &text[0], size, &read, nullptr) && read == size);
}
