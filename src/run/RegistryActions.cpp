#include "platform/EntryLookup.h"
#include "platform/UniqueHandle.h"
#include "run/MachineActions.h"

LONG MachineActions::setValue(HKEY key, const char* name, DWORD type, const BYTE* data,
                              DWORD size) {
    if (!begin()) return ERROR_ACCESS_DENIED;
    LONG status = RegSetValueExA(key, name, 0, type, data, size);
    return done(status, status == ERROR_SUCCESS);
}

LONG MachineActions::deleteValue(HKEY key, const char* name) {
    if (!begin()) return ERROR_ACCESS_DENIED;
    LONG status = RegDeleteValueA(key, name);
    return done(status, status == ERROR_SUCCESS);
}

LONG MachineActions::deleteKey(HKEY parent, const char* subKey) {
    if (!begin()) return ERROR_ACCESS_DENIED;
    LONG status = RegDeleteKeyA(parent, subKey);
    return done(status, status == ERROR_SUCCESS);
}

LONG MachineActions::createKey(HKEY parent, const char* subKey, HKEY* opened) {
    if (!begin()) return ERROR_ACCESS_DENIED;
    LONG status = RegCreateKeyExA(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, opened, nullptr);
    return done(status, status == ERROR_SUCCESS);
}

// Hive loading is looked up at run time: not every supported Windows exports it.
LONG MachineActions::loadHive(HKEY root, const char* name, const char* hiveFile) {
    if (!begin()) return ERROR_ACCESS_DENIED;
    UniqueLibrary advapi(LoadLibraryA("ADVAPI32.DLL"));
    decltype(&::RegLoadKeyA) load = nullptr;
    if (!advapi || !lookUp(advapi.get(), "RegLoadKeyA", load)) return ERROR_CALL_NOT_IMPLEMENTED;
    LONG status = load(root, name, hiveFile);
    return done(status, status == ERROR_SUCCESS);
}

LONG MachineActions::unloadHive(HKEY root, const char* name) {
    if (!begin()) return ERROR_ACCESS_DENIED;
    UniqueLibrary advapi(LoadLibraryA("ADVAPI32.DLL"));
    decltype(&::RegUnLoadKeyA) unload = nullptr;
    if (!advapi || !lookUp(advapi.get(), "RegUnLoadKeyA", unload))
        return ERROR_CALL_NOT_IMPLEMENTED;
    LONG status = unload(root, name);
    return done(status, status == ERROR_SUCCESS);
}
