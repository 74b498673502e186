#include "network/NetworkLab.h"

#include <sddl.h>

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "fixtures/NetDoubleState.h"
#include "platform/UniqueHandle.h"
#include "support/LabFiles.h"

namespace {

const char kFolder[] = "C:\\lab\\netrun";
const char kSharesKey[] = "SYSTEM\\CurrentControlSet\\Services\\lanmanserver\\Shares";
const char kLanManKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan";
const char kAppDefaults[] = "Software\\Wine\\AppDefaults\\network_run.exe";
const char kOverrides[] = "Software\\Wine\\AppDefaults\\network_run.exe\\DllOverrides";

void setString(HKEY key, const char* name, const char* value) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(strlen(value) + 1));
}

UniqueKey createKey(HKEY root, const std::string& path) {
    UniqueKey key;
    RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
    return key;
}

}  // namespace

NetworkLab::NetworkLab(const char* netapiDouble) {
    // Wine starts its desktop process from the first program of the session
    // that needs a window, and that process inherits the program's inheritable
    // handles: a run's output file would stay open, and unwritable, for the
    // rest of the session. Asking for the desktop here starts it first.
    GetDesktopWindow();
    removeTree(kFolder);
    CreateDirectoryA(kFolder, nullptr);
    bindStateFolder(kFolder);
    CreateDirectoryA(file("scan").c_str(), nullptr);
    CopyFileA(labProgram("network_run.exe").c_str(), file("network_run.exe").c_str(), FALSE);
    CopyFileA(labProgram(netapiDouble).c_str(), file("netapi32.dll").c_str(), FALSE);
    CopyFileA(labProgram("svrapi_double.dll").c_str(), file("svrapi.dll").c_str(), FALSE);
    writeFile(file("dropped.bin"), "planted");
    UniqueKey overrides = createKey(HKEY_CURRENT_USER, kOverrides);
    setString(overrides.get(), "netapi32", "native");
    setString(overrides.get(), "svrapi", "native");
}

void NetworkLab::leaveClean() { DeleteFileA(file("dropped.bin").c_str()); }

NetworkLab::~NetworkLab() {
    RegDeleteKeyA(HKEY_CURRENT_USER, kOverrides);
    RegDeleteKeyA(HKEY_CURRENT_USER, kAppDefaults);
    UniqueKey shares;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharesKey, 0, KEY_SET_VALUE, shares.put()) ==
        ERROR_SUCCESS)
        for (const std::string& name : listedShares_) RegDeleteValueA(shares.get(), name.c_str());
    for (const std::string& name : lanManKeys_)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kLanManKey) + "\\" + name).c_str());
    removeTree(kFolder);
}

void NetworkLab::listShare(const std::string& name) {
    UniqueKey shares = createKey(HKEY_LOCAL_MACHINE, kSharesKey);
    const char data[] = "Path=C:\\SHARED\0Type=0\0";
    RegSetValueExA(shares.get(), name.c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data),
                   sizeof(data));
    listedShares_.push_back(name);
}

void NetworkLab::addServerShare(const std::string& name, const std::string& sddl) {
    setStateValue(shareSection(name), "security", sddl);
}

void NetworkLab::addShare(const std::string& name, const std::string& sddl, bool readable) {
    listShare(name);
    addServerShare(name, sddl);
    if (!readable) setStateValue(shareSection(name), "readable", "0");
}

void NetworkLab::addShare9x(const std::string& name, const std::string& rw, const std::string& ro) {
    createKey(HKEY_LOCAL_MACHINE, std::string(kLanManKey) + "\\" + name);
    lanManKeys_.push_back(name);
    setStateValue(shareSection(name), "rw", rw);
    setStateValue(shareSection(name), "ro", ro);
}

void NetworkLab::limitWrites(const std::string& name, unsigned count) {
    setStateValue(shareSection(name), "writes", std::to_string(count));
}

void NetworkLab::failSecurityCall(const char* call, DWORD error) {
    setStateValue("fail", call, std::to_string(error));
}

void NetworkLab::setGuest(bool member, DWORD flags) {
    char text[16];
    snprintf(text, sizeof(text), "0x%lX", flags);
    setStateValue("guest", "member", member ? "1" : "0");
    setStateValue("guest", "flags", text);
}

std::vector<std::string> NetworkLab::runSilently(const std::string& options) {
    std::string log = file("run.log");
    DeleteFileA(log.c_str());
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    UniqueFile output(CreateFileA(file("stdout.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                  &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(output) << "the run's output file: error " << GetLastError();
    ChildProcess run;
    bool started = run.start(
        "\"" + file("network_run.exe") + "\" /S /NOSILENTREBOOT /LOG=" + log + " " + options,
        kFolder, nullptr, output.get());
    // A run that crashed or never ended after writing its log must not pass.
    EXPECT_TRUE(started && run.wait(240000)) << options;
    EXPECT_EQ(0u, run.exitCode()) << options;
    return readLines(log);
}

std::string NetworkLab::standardOutput() const { return readFile(file("stdout.txt")); }

bool NetworkLab::start(ChildProcess& child, const std::string& options) {
    return child.start("\"" + file("network_run.exe") + "\" " + options, kFolder);
}

bool NetworkLab::shareExists(const std::string& name) const {
    return stateSectionExists(shareSection(name));
}

std::string NetworkLab::shareValue(const std::string& name, const char* key) const {
    return stateValue(shareSection(name), key);
}

std::string NetworkLab::guestValue(const char* key) const { return stateValue("guest", key); }

bool NetworkLab::lanManKeyExists(const std::string& name) const {
    UniqueKey key;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kLanManKey) + "\\" + name).c_str(), 0,
                         KEY_READ, key.put()) == ERROR_SUCCESS;
}

std::vector<std::string> NetworkLab::calls() const {
    return fileExists(file("netcalls.log")) ? readLines(file("netcalls.log"))
                                            : std::vector<std::string>{};
}

std::string NetworkLab::file(const char* name) const { return std::string(kFolder) + "\\" + name; }

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.compare(0, start.size(), start) == 0) found.push_back(line);
    return found;
}

std::vector<std::string> shareLines(const std::vector<std::string>& log) {
    return linesStartingWith(log, "The number of shares");
}

std::vector<std::string> guestLines(const std::vector<std::string>& log) {
    return linesStartingWith(log, "The Guest account");
}

std::string canonicalSddl(const std::string& sddl) {
    if (sddl.empty()) return sddl;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return "(invalid " + sddl + ")";
    UniqueLocal owned(descriptor);
    LPSTR text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
    UniqueLocal ownedText(text);
    return text ? text : "";
}

std::string adminOnlyMismatch(const std::string& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (sddl.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorA(
                            sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return "no descriptor: \"" + sddl + "\"";
    UniqueLocal owned(descriptor);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present || !list)
        return "no discretionary list: " + sddl;
    if (list->AceCount != 1) return "not exactly one entry: " + sddl;
    ACCESS_ALLOWED_ACE* entry = nullptr;
    GetAce(list, 0, reinterpret_cast<void**>(&entry));
    PSID administrators = nullptr;
    ConvertStringSidToSidA("S-1-5-32-544", &administrators);
    UniqueLocal ownedSid(administrators);
    if (entry->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || entry->Header.AceFlags != 0 ||
        entry->Mask != 0x1F01FF || !EqualSid(&entry->SidStart, administrators))
        return "not Administrators with 0x1F01FF: " + sddl;
    return "";
}
