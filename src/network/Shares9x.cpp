#include <windows.h>

#include <svrapi.h>

#include <cstring>

#include "network/ShareSecuring.h"
#include "platform/EntryLookup.h"
#include "platform/SecretText.h"
#include "platform/UniqueHandle.h"
#include "run/MachineActions.h"
#include "run/Quarantine.h"

namespace {

const char kLanManKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan\\";
constexpr DWORD kShareNameRoom = 261;
// The level-50 record and the texts it points to.
constexpr unsigned short kRecordRoom = 564;

struct ServerCalls {
    decltype(&::NetShareGetInfo) netShareGetInfo;

    bool load(HMODULE svrapi) { return lookUp(svrapi, "NetShareGetInfo", netShareGetInfo); }
};

// Clears the 9-byte field and puts at most its 8 characters of the password, upper-cased.
void putPassword(char (&field)[SHPWLEN + 1], const char* password) {
    memset(field, 0, sizeof(field));
    size_t length = strnlen(password, SHPWLEN);
    memcpy(field, password, length);
    CharUpperBuffA(field, static_cast<DWORD>(length));
}

bool hasPassword(const share_info_50& share) {
    return share.shi50_rw_password[0] != '\0' || share.shi50_ro_password[0] != '\0';
}

// Only a share without either password is written, and only when there is a
// password to give it: writing any other would secure nothing.
void protectShare(MachineActions& actions, Quarantine& quarantine, const ServerCalls& calls,
                  const char* shareName, const char* rwPassword, const char* roPassword,
                  uint32_t* sharesFound, uint32_t* sharesSecured) {
    if (shareName[0] != '\0' && shareName[1] == '$') return;
    ++*sharesFound;
    // The record holds the share's passwords, and then the ones it is given.
    WipedBytes<kRecordRoom> record;
    unsigned short available = 0;
    if (calls.netShareGetInfo(nullptr, shareName, 50, record.bytes, kRecordRoom, &available) != 0)
        return;
    // Its remark and path point into the record itself, which is written as it is.
    share_info_50& share = *reinterpret_cast<share_info_50*>(record.bytes);
    if (hasPassword(share) || (roPassword[0] == '\0' && rwPassword[0] == '\0')) return;
    if (roPassword[0] != '\0') putPassword(share.shi50_ro_password, roPassword);
    if (rwPassword[0] != '\0') putPassword(share.shi50_rw_password, rwPassword);
    quarantine.keepRecord(ItemKind::Share, shareName, "no password");
    if (actions.setShare9x(shareName, record.bytes, kRecordRoom) == 0) ++*sharesSecured;
}

void protectShares(MachineActions& actions, Quarantine& quarantine, const ServerCalls& calls,
                   HKEY lanMan, const char* rwPassword, const char* roPassword,
                   uint32_t* sharesFound, uint32_t* sharesSecured) {
    for (DWORD index = 0;; ++index) {
        char shareName[kShareNameRoom] = {};
        DWORD nameLength = kShareNameRoom;
        if (RegEnumKeyExA(lanMan, index, shareName, &nameLength, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            return;
        protectShare(actions, quarantine, calls, shareName, rwPassword, roPassword, sharesFound,
                     sharesSecured);
    }
}

}  // namespace

int secureShares9x(MachineActions& actions, Quarantine& quarantine, uint32_t* sharesFound,
                   uint32_t* sharesSecured, const char* rwPassword, const char* roPassword,
                   int fixShares, int deleteAdminShares) {
    *sharesFound = 0;
    *sharesSecured = 0;
    UniqueLibrary svrapi(LoadLibraryA("svrapi.dll"));
    ServerCalls calls;
    if (!svrapi || !calls.load(svrapi.get()) || !MachineActions::shareCalls9xPresent()) return 0;
    UniqueKey lanMan;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLanManKey, 0, KEY_READ, lanMan.put()) != ERROR_SUCCESS)
        return 0;

    if (fixShares)
        protectShares(actions, quarantine, calls, lanMan.get(), rwPassword, roPassword, sharesFound,
                      sharesSecured);
    if (deleteAdminShares) {
        for (char letter = 'C'; letter <= 'Z'; ++letter) {
            char shareName[] = {letter, '$', '\0'};
            // A record, never restored: kept only for a share that was there.
            if (actions.deleteShare9x(shareName) == 0)
                quarantine.keepRecord(ItemKind::Share, shareName, "deleted by the run");
            actions.deleteKey(lanMan.get(), shareName);
        }
    }
    return 1;
}
