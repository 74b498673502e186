#include "registry/DrevokRegistry.h"

namespace {
const char kMstcp[] = "SYSTEM\\CurrentControlSet\\Services\\VxD\\MSTCP";
const char kSet1[] = "SYSTEM\\ControlSet001\\Services\\Tcpip\\Parameters\\interfaces\\windows";
const char kSet2[] = "SYSTEM\\ControlSet002\\Services\\Tcpip\\Parameters\\interfaces\\windows";
const char kInternet[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const char kSearch[] = "Software\\Microsoft\\Internet Explorer\\SearchURL";
}  // namespace

std::vector<DrevokValue> drevokState() {
    return {
        {HKEY_LOCAL_MACHINE, kMstcp, "NameServer", textValue("10.66.6.6"), true, {}},
        {HKEY_LOCAL_MACHINE, kMstcp, "EnableDNS", textValue("1"), true, {}},
        {HKEY_LOCAL_MACHINE, kMstcp, "Domain", textValue("drevok.example"), true, {}},
        {HKEY_LOCAL_MACHINE, kSet1, "r0x", textValue("1"), true, {}},
        {HKEY_LOCAL_MACHINE, kSet2, "r0x", textValue("1"), true, {}},
        {HKEY_CURRENT_USER, kInternet, "MigrateProxy", dwordValue(0), false, dwordValue(1)},
        {HKEY_CURRENT_USER, kSearch, "", textValue("http://search.drevok.example/?q="), false,
         textValue("")},
        {HKEY_CURRENT_USER, kSearch, "Provider", textValue("Drevok"), false, textValue("")},
        {HKEY_LOCAL_MACHINE, kMstcp, "HostName", textValue("drevokhost"), false,
         textValue("Administrator")},
    };
}

DrevokRegistry::DrevokRegistry() : values_(drevokState()) {
    for (const DrevokValue& v : values_)
        planted_.emplace_back(new PlantedValue(v.root, v.path, v.name, v.value));
}
