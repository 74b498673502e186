#include "engine/FolderAccess.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>

#include "platform/LookedUpResource.h"
#include "platform/UniqueHandle.h"

namespace {

std::vector<BYTE> processUser() {
    UniqueHandle token;
    std::vector<BYTE> user;
    DWORD size = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return user;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    user.resize(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
        user.clear();
    return user;
}

}  // namespace

FolderAccess describeAccess(PSECURITY_DESCRIPTOR descriptor) {
    FolderAccess access;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) || !present || !acl) {
        access.error = "the descriptor has no access list";
        return access;
    }
    access.read = true;
    access.protectedFromAbove = (control & SE_DACL_PROTECTED) != 0;
    char* text = nullptr;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        access.text = text;
        LocalFree(text);
    }

    SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
    LookedUpResource<PSID, decltype(&::FreeSid)> administrators(&::FreeSid);
    LookedUpResource<PSID, decltype(&::FreeSid)> system(&::FreeSid);
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                             0, 0, 0, administrators.put());
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, system.put());
    std::vector<BYTE> user = processUser();
    PSID account = user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(acl, i, &raw)) continue;
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        PSID sid = &ace->SidStart;
        if (system && EqualSid(sid, system.get())) continue;
        const char* who = administrators && EqualSid(sid, administrators.get()) ? "Administrators"
                          : account && EqualSid(sid, account)                   ? "run's account"
                                                                                : nullptr;
        if (!who) {
            ++access.others;
            continue;
        }
        bool full = ace->Mask == GENERIC_ALL || (ace->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && full &&
            (ace->Header.AceFlags & inherited) == inherited)
            access.fullControlInherited.push_back(who);
    }
    std::sort(access.fullControlInherited.begin(), access.fullControlInherited.end());
    access.fullControlInherited.erase(
        std::unique(access.fullControlInherited.begin(), access.fullControlInherited.end()),
        access.fullControlInherited.end());
    return access;
}

FolderAccess folderAccess(const std::string& path) {
    DWORD size = 0;
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<BYTE> descriptor(size);
    if (size == 0 || !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                       size, &size)) {
        FolderAccess access;
        access.error = "GetFileSecurityA failed with error " + std::to_string(GetLastError());
        return access;
    }
    return describeAccess(descriptor.data());
}
