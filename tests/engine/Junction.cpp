#include "engine/Junction.h"

#include <windows.h>

#include <winioctl.h>
#include <vector>

#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"

namespace {

// The mount-point form of the reparse data (ntifs.h, not in the user headers).
struct MountPointHeader {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
};

std::wstring wide(const std::string& text) {
    std::wstring result(text.size() + 1, L'\0');
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &result[0],
                                     static_cast<int>(result.size()));
    result.resize(length > 0 ? length - 1 : 0);
    return result;
}

std::string failure(const char* step) {
    return std::string(step) + " failed with error " + std::to_string(GetLastError());
}

}  // namespace

bool makeJunction(const std::string& link, const std::string& target, std::string& whyNot) {
    if (!runningOnNT()) {
        whyNot = "the 95 family has no junctions";
        return false;
    }
    if (!CreateDirectoryA(link.c_str(), nullptr)) {
        whyNot = failure("CreateDirectoryA");
        return false;
    }
    UniqueFile folder(CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    const std::wstring substitute = L"\\??\\" + wide(target);
    const std::wstring print = wide(target);
    const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    const WORD printBytes = static_cast<WORD>(print.size() * sizeof(wchar_t));
    std::vector<char> buffer(sizeof(MountPointHeader) + substituteBytes + printBytes + 4);
    MountPointHeader header = {};
    header.tag = IO_REPARSE_TAG_MOUNT_POINT;
    header.dataLength = static_cast<WORD>(buffer.size() - 8);
    header.substituteLength = substituteBytes;
    header.printOffset = static_cast<WORD>(substituteBytes + sizeof(wchar_t));
    header.printLength = printBytes;
    memcpy(buffer.data(), &header, sizeof header);
    memcpy(buffer.data() + sizeof header, substitute.data(), substituteBytes);
    memcpy(buffer.data() + sizeof header + header.printOffset, print.data(), printBytes);
    DWORD returned = 0;
    bool made = folder &&
                DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    // Wine 8 answers 50 (not supported): it makes no junctions.
    if (!made) whyNot = "no junction can be made here: " + failure("FSCTL_SET_REPARSE_POINT");
    folder.reset();
    DWORD attributes = GetFileAttributesA(link.c_str());
    if (made &&
        (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        whyNot = "the junction is not reported as a reparse point";
        made = false;
    }
    if (!made) RemoveDirectoryA(link.c_str());
    return made;
}

void removeJunction(const std::string& link) { RemoveDirectoryA(link.c_str()); }
