#include <windows.h>

#include <svrapi.h>

#include "platform/EntryLookup.h"
#include "platform/UniqueHandle.h"
#include "run/MachineActions.h"

namespace {
constexpr long kMissing = -1;
}  // namespace

bool MachineActions::shareCalls9xPresent() {
    UniqueLibrary svrapi(LoadLibraryA("svrapi.dll"));
    decltype(&::NetShareSetInfo) setInfo;
    decltype(&::NetShareDel) del;
    return svrapi && lookUp(svrapi.get(), "NetShareSetInfo", setInfo) &&
           lookUp(svrapi.get(), "NetShareDel", del);
}

long MachineActions::setShare9x(const char* name, const void* record, unsigned short size) {
    if (!begin()) return ERROR_ACCESS_DENIED;
    UniqueLibrary svrapi(LoadLibraryA("svrapi.dll"));
    decltype(&::NetShareSetInfo) setInfo;
    if (!svrapi || !lookUp(svrapi.get(), "NetShareSetInfo", setInfo)) return kMissing;
    long status = setInfo(nullptr, name, 50, static_cast<const char*>(record), size, 0);
    return done(status, status == 0);
}

long MachineActions::deleteShare9x(const char* name) {
    if (!begin()) return ERROR_ACCESS_DENIED;
    UniqueLibrary svrapi(LoadLibraryA("svrapi.dll"));
    decltype(&::NetShareDel) del;
    if (!svrapi || !lookUp(svrapi.get(), "NetShareDel", del)) return kMissing;
    long status = del(nullptr, name, 0);
    return done(status, status == 0);
}
