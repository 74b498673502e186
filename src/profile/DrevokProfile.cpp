#include "profile/ActiveProfile.h"

// Trojan.Drevok. Patterns are in the stored form (tools/pattern-codec.py).

const char* const kKnowledgeBaseAddress = "http://support.morvanta.com/kb/";

namespace {

// clang-format off
#define DREVOK_FILE_PATTERN                                                                     \
    {0x36, 0x54, 0x52, 0xB6, 0x1C, 0x8A, 0x93, 0xDA, 0xEC, 0xA7, 0x96, 0x18, 0x0F, 0xAE, 0x81, \
     0x82, 0xC6, 0x2E, 0xDF, 0x8A, 0x1B, 0x0F, 0xC3, 0x0E, 0xA2, 0x65, 0x6E, 0x9F, 0x9C, 0x86, \
     0xBE, 0xC0, 0xE3, 0x07, 0xB5, 0x05, 0x0B, 0x7C, 0xB2, 0xB6, 0xAE, 0xA5, 0x9A, 0x27, 0x8E, \
     0x40, 0x23, 0xA6, 0xB0, 0x14, 0x74, 0x19, 0x9C, 0x9B, 0x14, 0x49, 0xFE, 0x8C, 0x23, 0xB0, \
     0x97, 0x8F, 0x86, 0x8F}

#define DREVOK_BODY_PATTERN                                                                     \
    {0x32, 0x9E, 0x21, 0xCC, 0x78, 0xAD, 0xCC, 0x38, 0x10, 0xE2, 0x48, 0xB9, 0xD5, 0x1A, 0x49, \
     0xEF, 0xAB, 0xA1, 0xFB, 0xFC, 0x59, 0x01, 0x9E, 0xD5, 0x00, 0xB1, 0xCC, 0xB5, 0x64, 0x70, \
     0x63, 0xE7, 0x21, 0x13, 0x87, 0x52, 0xFC, 0xE3, 0x9C, 0x5E, 0xC4, 0xC1, 0x1F, 0x29, 0x31, \
     0x95, 0x2D, 0x8B, 0xED, 0xD6, 0xB1, 0xDF, 0xD6, 0x38, 0x93, 0x0B, 0x97, 0x82, 0x20, 0x7C, \
     0x27, 0xC2, 0x92, 0xE1, 0x78, 0xAB, 0x5B, 0x16, 0xF0, 0x5E, 0x43, 0xFC, 0x08, 0xBC, 0x30, \
     0xA1, 0xBC, 0x37, 0xEB, 0x4F, 0x89, 0x3E, 0xC3, 0x80, 0xDF, 0x8F, 0x2E, 0x0F, 0xEF, 0x4E, \
     0x9F, 0x7E, 0xE4, 0xB4, 0x87, 0x10, 0x95, 0x0A, 0xD1, 0xDF, 0x81, 0x24, 0x76, 0x83, 0x16}
// clang-format on

const char* const droppedFiles[] = {"%Windir%\\o.reg", "%Windir%\\o2.reg", "%Windir%\\o.vbs",
                                    nullptr};

const ProcessSignatureEntry processEntries[] = {{0x0040D3A0, DREVOK_BODY_PATTERN, 105, 512}};
const ProcessSignatureGroup processGroups[] = {{1, processEntries}};

// Groups 1 and 2 leave their 41 bytes of pattern room after the 64-byte pattern zero.
const FileSignatureEntry fileEntries1[] = {{1, 27072, DREVOK_FILE_PATTERN, 64, 512}};
const FileSignatureEntry fileEntries2[] = {{1, 61376, DREVOK_FILE_PATTERN, 64, 512}};
const FileSignatureEntry fileEntries3[] = {{1, 1, DREVOK_BODY_PATTERN, 105, 512}};
const FileSignatureGroup fileGroups[] = {
    {27584, fileEntries1}, {61888, fileEntries2}, {513, fileEntries3}};

const char kMstcp[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\VxD\\MSTCP";

const DnsValueFix dnsValueFixes[] = {
    {kMstcp, "NameServer"},
    {kMstcp, "EnableDNS"},
    {kMstcp, "Domain"},
    {"HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\Tcpip\\Parameters\\interfaces\\windows",
     "r0x"},
    {"HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002\\Services\\Tcpip\\Parameters\\interfaces\\windows",
     "r0x"},
    {nullptr, nullptr}};

const ProxyValueFix proxyValueFixes[] = {
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
     "MigrateProxy", 1},
    {nullptr, nullptr, 0}};

const SearchValueFix searchValueFixes[] = {
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\SearchURL", "@", ""},
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\SearchURL", "Provider", ""},
    {kMstcp, "HostName", "Administrator"},
    {nullptr, nullptr, nullptr}};

const RegistryDataFix registryDataFixes[1] = {};

const RegistryRoot registryRoots[] = {{HKEY_LOCAL_MACHINE, "HKLM\\"},
                                      {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE\\"},
                                      {HKEY_CLASSES_ROOT, "HKCR\\"},
                                      {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT\\"},
                                      {HKEY_CURRENT_USER, "HKCU\\"},
                                      {HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\"},
                                      {HKEY_USERS, "HKU\\"},
                                      {HKEY_USERS, "HKEY_USERS\\"},
                                      {nullptr, nullptr}};

const ServiceFix serviceFixes[1] = {};
const char* const processNames[] = {nullptr};
const FileRepair fileRepairs[1] = {};

}  // namespace

ThreatProfile drevokProfile = {
    "Tarvolin.log",
    "Trojan.Drevok",
    "The following command-line switches are available in this tool:\n\n"
    "   /HELP, /H, /? - Displays this help message\n\n"
    "   /SILENT, /S - Enables silent mode\n\n"
    "   /NOSILENTREBOOT - If silent mode is enabled, no reboot will occur\n\n"
    "   /LOG=<pathname> - Creates a log file where <pathname> is the\n"
    "    location in which to store the output of the tool\n\n"
    "   /NOFIXREG - Disables registry repair\n\n"
    "   /NOFILESCAN - Disables file scanning\n\n"
    "   /NOVULNCHECK - Disables checking for unpatched files\n\n"
    "   /START - Starts the removal process immediately\n\n"
    "   /MAPPED - Scans mapped network drives\n\n"
    "   /EXCLUDE=<path> - Excludes the <path> from scanning\n\n",
    "NOTE: Please contact your system administrator to correct the DNS settings that were "
    "overwritten by the Trojan.\n\n\n",
    droppedFiles,
    /* handleServices */ 1,
    /* fixRegistryDefault */ 1,
    /* fixSharesDefault */ 0,
    /* scanMappedDrivesDefault */ 0,
    /* allowDeleteAdminShares */ 0,
    /* verifyAdminRights */ 0,
    /* fixGuestAccount */ 0,
    /* checkSystemRestore */ 0,
    /* useScanningEngine */ 0,
    /* sweepThreads */ 0,
    /* showNoteAtStart */ 0,
    /* scanOnlyPath */ nullptr,
    /* noteDocument */ nullptr,
    /* vulnerableFile */ nullptr,
    /* vulnerableBelow */ 0,
    {1, 1, processGroups},
    {3, 1, fileGroups},
    dnsValueFixes,
    proxyValueFixes,
    searchValueFixes,
    registryDataFixes,
    1,
    registryRoots,
    serviceFixes,
    1,
    processNames,
    fileRepairs,
};
