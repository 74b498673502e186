#include "app/RestoreRun.h"
#include "platform/ComputerName.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/RemovalRequest.h"
#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"
#include "registry/RegistryLab.h"
#include "run/MachineSecret.h"
#include "run/QuarantineFolder.h"
#include "run/RegistryTree.h"
#include "support/LabFiles.h"
#include "support/LogCapture.h"
#include "support/Processes.h"
#include "support/RecordingHost.h"

namespace {

const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char kPendingValue[] = "PendingFileRenameOperations";
const char kRightsChild[] = "RESTORE_RUN_RIGHTS_CHILD";

uint64_t fileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME system = {};
    system.wYear = year;
    system.wMonth = month;
    system.wDay = day;
    system.wHour = hour;
    system.wMinute = minute;
    system.wSecond = second;
    FILETIME time = {};
    SystemTimeToFileTime(&system, &time);
    return fileTimeTicks(time);
}

struct FileState {
    bool present = false;
    std::string bytes;
    DWORD attributes = 0;
    uint64_t creation = 0, access = 0, write = 0;
    // The last-access time aside: comparing the bytes reads them.
    bool operator==(const FileState& o) const {
        return present == o.present && bytes == o.bytes && attributes == o.attributes &&
               creation == o.creation && write == o.write;
    }
};

void PrintTo(const FileState& state, std::ostream* out) {
    *out << (state.present ? "present" : "absent") << ", " << state.bytes.size()
         << " bytes, attributes " << state.attributes << ", times " << state.creation << " "
         << state.access << " " << state.write;
}

FileState stateOf(const std::string& path) {
    FileState state;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return state;
    state.present = true;
    state.bytes = readFile(path);
    state.attributes = data.dwFileAttributes;
    state.creation = fileTimeTicks(data.ftCreationTime);
    state.access = fileTimeTicks(data.ftLastAccessTime);
    state.write = fileTimeTicks(data.ftLastWriteTime);
    return state;
}

// Whether a creation time set on a file is read back (Wine's files on a host
// file system have none of their own).
bool keepsCreationTimes(const std::string& probe) {
    const uint64_t wanted = fileTimeOf(1999, 12, 31, 23, 58, 2);
    {
        UniqueFile file(CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        FILETIME time = {static_cast<DWORD>(wanted), static_cast<DWORD>(wanted >> 32)};
        if (!file || !SetFileTime(file.get(), &time, nullptr, nullptr)) return false;
    }
    const bool kept = stateOf(probe).creation == wanted;
    DeleteFileA(probe.c_str());
    return kept;
}

// The NT family's list of renames at the next start, as the A call reads it.
std::string pendingRenames() {
    UniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, key.put()) !=
        ERROR_SUCCESS)
        return std::string();
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key.get(), kPendingValue, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return std::string();
    std::string data(size, '\0');
    RegQueryValueExA(key.get(), kPendingValue, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]),
                     &size);
    data.resize(size);
    return data;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

void deletePendingRenames() {
    UniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.put()) ==
        ERROR_SUCCESS)
        RegDeleteValueA(key.get(), kPendingValue);
}

// Whether the next start would delete the file: its deletion pair on NT, its
// NUL= line on the 95 family.
bool deletionPending(const std::string& path, const std::string& shortForm) {
    if (platformInfo.isNT)
        return lowerCase(pendingRenames())
                   .find(lowerCase("\\??\\" + path) + std::string(2, '\0')) != std::string::npos;
    return lowerCase(readFile(windowsFile("WININIT.INI"))).find(lowerCase("NUL=" + shortForm)) !=
           std::string::npos;
}

bool scheduleDeletion(const std::string& path) {
    if (platformInfo.isNT) return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    const std::string wininit = windowsFile("WININIT.INI");
    std::string text = fileExists(wininit) ? readFile(wininit) : "[rename]\r\n";
    return writeFile(wininit, text + "NUL=" + shortPath(path) + "\r\n");
}

QuarantineItem fileItem(const std::string& path, const std::string& bytes) {
    QuarantineItem item;
    item.kind = ItemKind::File;
    item.computer = computerName();
    item.origin = path;
    item.attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    // Times the FAT of the 95 family keeps exactly: even seconds, the access a day's start.
    item.creationTime = fileTimeOf(1999, 12, 31, 23, 58, 2);
    item.accessTime = fileTimeOf(2001, 2, 3, 0, 0, 0);
    item.writeTime = fileTimeOf(2000, 7, 14, 12, 30, 44);
    item.content.assign(bytes.begin(), bytes.end());
    return item;
}

QuarantineItem valueItem(const std::string& key, const std::string& name, DWORD type,
                         const std::vector<uint8_t>& data) {
    QuarantineItem item;
    item.kind = ItemKind::RegistryValue;
    item.computer = computerName();
    item.origin = key;
    item.name = name;
    item.valueType = type;
    item.content = data;
    return item;
}

std::string originalBytes() {
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 7));
    return bytes;
}

class RestoreRun : public ::testing::Test {
protected:
    void SetUp() override {
        identifyPlatform();
        threat->logFileName = logPath.c_str();
        // A child without administrator rights can neither read the secret nor store.
        if (std::getenv(kRightsChild)) return;
        ASSERT_NE(SecretOutcome::Failed, machineSecret(secret));
        ASSERT_TRUE(quarantine.create(quarantineFolder, 0));
    }
    void TearDown() override {
        deleteKeyTree(HKEY_CURRENT_USER, keyPath);
        // A read-only file would stay behind its temporary folder.
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    std::string store(const QuarantineItem& item) { return store(item, secret); }
    std::string store(const QuarantineItem& item, const uint8_t (&key)[kItemKeySize]) {
        StoreResult result = quarantine.store(item, key);
        EXPECT_EQ(StoreOutcome::Stored, result.outcome);
        return result.fileName;
    }

    RunEnding restore(const std::string& item = std::string(), bool silent = true) {
        RemovalRequest request;
        request.silent = silent;
        request.restoreFolder = restoreFolder;
        request.restoreItem = item;
        return runRestore(request, host);
    }
    bool logHolds(const std::string& line) const {
        for (const std::string& l : readLines(logPath))
            if (l == line) return true;
        return false;
    }
    std::string logText() const {
        std::string text;
        for (const std::string& l : readLines(logPath)) text += l + "\n";
        return text;
    }
    static std::string refused(const std::string& item, const char* why) {
        return "Restore: the item " + item + " was refused: " + why;
    }

    ScopedProfile threat;
    TempFolder folder;
    std::string logPath = folder.file("restore.log");
    // Named through the environment, as an administrator names a share's folder per machine.
    std::string quarantineFolder = folder.file(computerName());
    std::string restoreFolder = folder.path() + "\\%COMPUTERNAME%";
    std::string target = folder.file("sub\\deep\\held.bin");
    std::string keyPath = "Software\\" + uniqueName("RestoreRun");
    std::string keyOrigin = "HKEY_CURRENT_USER\\" + keyPath;
    uint8_t secret[kMachineSecretSize] = {};
    QuarantineFolder quarantine;
    RecordingHost host;
};

TEST_F(RestoreRun, PutsEveryKindBackThenFindsItInPlace) {
    const std::string file = store(fileItem(target, originalBytes()));
    store(valueItem(keyOrigin + "\\Sub", "Number", REG_DWORD, dwordValue(0x12345678).data));
    store(valueItem(keyOrigin, "", REG_SZ, textValue("old start page").data));
    RegistryTree tree;
    tree.name = "Tree";
    tree.values.push_back({"Kept", REG_BINARY, {1, 2, 0, 3}});
    tree.subkeys.push_back({"Below", {{"", REG_SZ, textValue("deep").data}}, {}});
    QuarantineItem key;
    key.kind = ItemKind::RegistryKey;
    key.computer = computerName();
    key.origin = keyOrigin + "\\Tree";
    ASSERT_TRUE(encodeRegistryTree(tree, key.content));
    store(key);
    QuarantineItem process;
    process.kind = ItemKind::Process;
    process.computer = computerName();
    process.origin = "C:\\WINDOWS\\EVIL.EXE";
    const std::string record = store(process);
    // The default value is there with other data: the old data goes back.
    ASSERT_TRUE(createKey(HKEY_CURRENT_USER, keyPath));
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, keyPath, "", textValue("changed")));

    RunEnding ending = restore();
    EXPECT_EQ(kResultDone, resultCode(ending, ending.counters)) << logText();
    EXPECT_EQ(4u, ending.restore.putBack);
    const FileState back = stateOf(target);
    EXPECT_TRUE(back.present);
    EXPECT_EQ(originalBytes(), back.bytes);
    EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              back.attributes);
    const QuarantineItem expected = fileItem(target, "");
    EXPECT_EQ(expected.writeTime, back.write);
    EXPECT_EQ(expected.accessTime, back.access);
    if (keepsCreationTimes(folder.file("probe.bin")))
        EXPECT_EQ(expected.creationTime, back.creation);
    else
        std::printf("The creation time was not checked: this file system does not keep one.\n");
    RegValue value;
    ASSERT_TRUE(readValue(HKEY_CURRENT_USER, keyPath + "\\Sub", "Number", value));
    EXPECT_EQ(dwordValue(0x12345678), value);
    ASSERT_TRUE(readValue(HKEY_CURRENT_USER, keyPath, "", value));
    EXPECT_EQ(textValue("old start page"), value);
    ASSERT_TRUE(readValue(HKEY_CURRENT_USER, keyPath + "\\Tree", "Kept", value));
    EXPECT_EQ(binaryValue({1, 2, 0, 3}), value);
    ASSERT_TRUE(readValue(HKEY_CURRENT_USER, keyPath + "\\Tree\\Below", "", value));
    EXPECT_EQ(textValue("deep"), value);
    EXPECT_TRUE(logHolds("Restore: the quarantine \"" + quarantineFolder + "\" is read."));
    EXPECT_TRUE(logHolds("Restore: the file \"" + target + "\" was put back."));
    EXPECT_TRUE(logHolds("Restore: the registry value \"Number\" in the key \"" + keyOrigin +
                         "\\Sub\" was put back."));
    EXPECT_TRUE(logHolds("Restore: the registry key \"" + keyOrigin + "\\Tree\" was put back."));
    EXPECT_TRUE(logHolds("Restore: the item " + record +
                         " records the process or service \"C:\\WINDOWS\\EVIL.EXE\", which "
                         "cannot be restored."));
    EXPECT_TRUE(logHolds("Restore: 4 item(s) put back, 0 already in place, 0 refused."));
    EXPECT_TRUE(logHolds("The tool was executed in silent mode."));
    EXPECT_TRUE(host.reports.empty()) << "a silent run shows nothing";

    // Again: everything is in place and nothing changes.
    RunEnding again = restore(std::string(), false);
    EXPECT_EQ(kResultDone, resultCode(again, again.counters));
    EXPECT_EQ(stateOf(target), back);
    EXPECT_TRUE(logHolds("Restore: the file \"" + target + "\" is already in place."));
    EXPECT_TRUE(logHolds("Restore: the registry value \"(Default)\" in the key \"" + keyOrigin +
                         "\" is already in place."));
    EXPECT_TRUE(logHolds("Restore: 1 item(s) put back, 3 already in place, 0 refused."))
        << "the key's tree is written again" << logText();
    ASSERT_EQ(1u, host.reports.size());
    EXPECT_EQ("Restore: 1 item(s) put back, 3 already in place, 0 refused.\n", host.reports[0]);
    EXPECT_EQ(file, "00000001.rdq");
}

// An item the machine cannot prove its own writes nothing.
TEST_F(RestoreRun, RefusesWhatThisMachineCannotProveItsOwn) {
    struct Case {
        const char* note;
        std::function<void(QuarantineItem&, uint8_t (&)[kItemKeySize])> make;
        std::function<void(std::string& bytes)> spoil;
        const char* why;
    };
    const auto asIs = [](QuarantineItem&, uint8_t(&)[kItemKeySize]) {};
    const auto untouched = [](std::string&) {};
    const Case cases[] = {
        {"one byte of the content changed", asIs,
         [](std::string& b) { b[b.size() - kItemTagSize - 5] ^= 1; }, "it is damaged."},
        {"cut short", asIs, [](std::string& b) { b.resize(b.size() - 10); }, "it is damaged."},
        {"made on another computer",
         [](QuarantineItem& i, uint8_t(&)[kItemKeySize]) { i.computer = "ANOTHERPC"; }, untouched,
         "it was made on another computer."},
        {"tagged under another key",
         [](QuarantineItem&, uint8_t(&k)[kItemKeySize]) {
             std::fill(k, k + kItemKeySize, uint8_t(0x5a));
         },
         untouched, "it was not made by the tool on this computer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        TempFolder other;
        QuarantineFolder spoilt;
        ASSERT_TRUE(spoilt.create(other.file(computerName()), 0));
        restoreFolder = other.path() + "\\%COMPUTERNAME%";
        QuarantineItem item = fileItem(target, originalBytes());
        uint8_t key[kItemKeySize];
        std::copy(secret, secret + kItemKeySize, key);
        c.make(item, key);
        StoreResult stored = spoilt.store(item, key);
        ASSERT_EQ(StoreOutcome::Stored, stored.outcome);
        const std::string itemFile = spoilt.path() + stored.fileName;
        std::string bytes = readFile(itemFile);
        c.spoil(bytes);
        ASSERT_TRUE(writeFile(itemFile, bytes));

        RunEnding ending = restore();
        EXPECT_EQ(kResultItemsRefused, resultCode(ending, ending.counters));
        EXPECT_TRUE(logHolds(refused(stored.fileName, c.why))) << logText();
        EXPECT_TRUE(logHolds("Restore: 0 item(s) put back, 0 already in place, 1 refused."));
        EXPECT_FALSE(fileExists(target));
        EXPECT_FALSE(fileExists(folder.file("sub"))) << "not even its folder";
    }
}

// Another file where the original was is never overwritten.
TEST_F(RestoreRun, LeavesAnotherFileThere) {
    store(fileItem(target, originalBytes()));
    CreateDirectoryA(folder.file("sub").c_str(), nullptr);
    CreateDirectoryA(folder.file("sub\\deep").c_str(), nullptr);
    ASSERT_TRUE(writeFile(target, "the repaired file"));
    const FileState before = stateOf(target);
    RunEnding ending = restore();
    EXPECT_EQ(kResultItemsRefused, resultCode(ending, ending.counters));
    EXPECT_TRUE(logHolds("Restore: the file \"" + target +
                         "\" was not put back: another file is there now."));
    EXPECT_EQ(before, stateOf(target));
}

// The deletion a removal run scheduled for an original in use is taken back,
// whether the file is still there or not; nothing else pending is touched.
TEST_F(RestoreRun, CancelsTheDeletionAtTheNextRestart) {
    for (bool stillThere : {true, false}) {
        SCOPED_TRACE(stillThere ? "the file still there" : "the file gone");
        CreateDirectoryA(folder.file("sub").c_str(), nullptr);
        CreateDirectoryA(folder.file("sub\\deep").c_str(), nullptr);
        ASSERT_TRUE(writeFile(target, originalBytes()));
        const std::string shortForm = shortPath(target);
        const std::string another = folder.file("another.bin");
        ASSERT_TRUE(writeFile(another, "another program's"));
        const std::string anotherShort = shortPath(another);
        ASSERT_TRUE(scheduleDeletion(another));
        ASSERT_TRUE(scheduleDeletion(target));
        ASSERT_TRUE(deletionPending(target, shortForm));
        if (!stillThere) {
            ASSERT_TRUE(DeleteFileA(target.c_str()));
        }
        TempFolder other;
        QuarantineFolder q;
        ASSERT_TRUE(q.create(other.file(computerName()), 0));
        restoreFolder = other.path() + "\\%COMPUTERNAME%";
        ASSERT_EQ(StoreOutcome::Stored, q.store(fileItem(target, originalBytes()), secret).outcome);

        RunEnding ending = restore();
        EXPECT_EQ(kResultDone, resultCode(ending, ending.counters)) << logText();
        EXPECT_TRUE(logHolds("Restore: the file \"" + target +
                             "\" was put back and its deletion at the next restart cancelled."))
            << logText();
        EXPECT_FALSE(deletionPending(target, shortForm));
        EXPECT_TRUE(deletionPending(another, anotherShort)) << "another file's deletion went too";
        EXPECT_EQ(originalBytes(), readFile(target));
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(target.c_str());
    }
}

// A removal keeps an infected system file in place and schedules its
// replacement by a copy beside it: restoring the original takes that back and
// deletes the copy, or the next start would overwrite what was put back.
TEST_F(RestoreRun, CancelsTheReplacementAtTheNextRestart) {
    CreateDirectoryA(folder.file("sub").c_str(), nullptr);
    CreateDirectoryA(folder.file("sub\\deep").c_str(), nullptr);
    ASSERT_TRUE(writeFile(target, originalBytes()));
    const std::string copy = folder.file("sub\\deep\\rmx1.tmp");
    ASSERT_TRUE(writeFile(copy, "the protected copy"));
    const std::string shortTarget = shortPath(target);
    if (platformInfo.isNT) {
        ASSERT_TRUE(MoveFileExA(copy.c_str(), target.c_str(),
                                MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
    } else {
        const std::string wininit = windowsFile("WININIT.INI");
        std::string text = fileExists(wininit) ? readFile(wininit) : "[rename]\r\n";
        ASSERT_TRUE(writeFile(wininit, text + shortTarget + "=" + shortPath(copy) + "\r\n"));
    }
    const auto replacementPending = [&] {
        return platformInfo.isNT
                   ? lowerCase(pendingRenames()).find(lowerCase("\\??\\" + target) + '\0') !=
                         std::string::npos
                   : lowerCase(readFile(windowsFile("WININIT.INI")))
                             .find(lowerCase(shortTarget + "=")) != std::string::npos;
    };
    ASSERT_TRUE(replacementPending());
    store(fileItem(target, originalBytes()));

    RunEnding ending = restore();
    EXPECT_EQ(kResultDone, resultCode(ending, ending.counters)) << logText();
    EXPECT_TRUE(logHolds("Restore: the file \"" + target +
                         "\" was put back and its deletion at the next restart cancelled."))
        << logText();
    EXPECT_FALSE(replacementPending());
    EXPECT_FALSE(fileExists(copy));
    EXPECT_EQ(originalBytes(), readFile(target));
}

// A deletion that cannot be taken back keeps the file from being put back: on
// NT the list of renames is not a list, on the 95 family WININIT.INI is a folder.
TEST_F(RestoreRun, RefusesAFileWhoseDeletionCannotBeCancelled) {
    const std::string itemFile = store(fileItem(target, originalBytes()));
    RegValue saved;
    const bool hadList =
        platformInfo.isNT && readValue(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, saved);
    if (platformInfo.isNT) {
        ASSERT_TRUE(
            writeValue(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, binaryValue({1, 2, 3})));
    }
    std::unique_ptr<FolderInTheWay> blocked;
    if (!platformInfo.isNT) {
        blocked.reset(new FolderInTheWay(windowsFile("WININIT.INI")));
        ASSERT_TRUE(blocked->made());
    }
    RunEnding ending = restore();
    blocked.reset();
    if (platformInfo.isNT) {
        if (hadList)
            writeValue(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, saved);
        else
            deletePendingRenames();
    }
    EXPECT_EQ(kResultItemsRefused, resultCode(ending, ending.counters));
    EXPECT_TRUE(
        logHolds(refused(itemFile, "its deletion at the next restart could not be cancelled.")))
        << logText();
    EXPECT_FALSE(fileExists(target));
}

TEST_F(RestoreRun, ItemRestoresOnlyThatItem) {
    const std::string other = folder.file("other.bin");
    store(fileItem(other, "first"));
    const std::string second = store(fileItem(target, originalBytes()));
    // Named as the upper-cased command line gives it.
    std::string upper = second;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    RunEnding ending = restore(upper);
    EXPECT_EQ(kResultDone, resultCode(ending, ending.counters));
    EXPECT_EQ(originalBytes(), readFile(target));
    EXPECT_FALSE(fileExists(other));
    EXPECT_TRUE(logHolds("Restore: 1 item(s) put back, 0 already in place, 0 refused."));

    ending = restore("00000099.RDQ");
    EXPECT_EQ(kResultItemsRefused, resultCode(ending, ending.counters));
    EXPECT_TRUE(logHolds("Restore: the item 00000099.RDQ is not in the quarantine."));
    EXPECT_FALSE(fileExists(other));
}

// Without a secret no item is this machine's own, and the restore makes none.
TEST_F(RestoreRun, WithoutASecretEveryItemIsRefused) {
    store(fileItem(target, originalBytes()));
    store(valueItem(keyOrigin, "Number", REG_DWORD, dwordValue(1).data));
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSecretKeyPath);
    RunEnding ending = restore();
    uint8_t after[kMachineSecretSize];
    EXPECT_FALSE(readMachineSecret(after)) << "the restore made a secret";
    EXPECT_EQ(kResultItemsRefused, resultCode(ending, ending.counters));
    EXPECT_EQ(2u, ending.restore.refused);
    EXPECT_TRUE(
        logHolds("Restore: this computer has no quarantine secret: no item can be proven "
                 "to be its own."));
    EXPECT_FALSE(fileExists(target));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, keyPath));
}

// Without an enabled Administrators group nothing is put back. The token is
// the process's own, so the case runs again in a child made with a restricted one.
TEST_F(RestoreRun, WithoutAdministratorRightsNothingIsPutBack) {
    if (std::getenv(kRightsChild)) {
        // The parent stored the item; the child only restores.
        restoreFolder = std::getenv(kRightsChild);
        RunEnding ending = restore();
        EXPECT_TRUE(ending.rightsMissing);
        EXPECT_EQ(kResultNoRights, resultCode(ending, ending.counters));
        EXPECT_TRUE(logHolds("You do not have Administrator rights to run the tool."));
        return;
    }
    if (!platformInfo.isNT) GTEST_SKIP() << "only the NT family has tokens";
    store(fileItem(target, originalBytes()));
    UniqueHandle restricted = denyOnlyAdministratorsToken();
    ASSERT_TRUE(restricted);
    char self[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameA(nullptr, self, MAX_PATH));
    SetEnvironmentVariableA(kRightsChild, quarantineFolder.c_str());
    ChildProcess child;
    bool started =
        child.start(std::string("\"") + self +
                        "\" --gtest_filter=RestoreRun.WithoutAdministratorRightsNothingIsPutBack",
                    nullptr, restricted.get());
    SetEnvironmentVariableA(kRightsChild, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(child.wait(300000));
    EXPECT_EQ(0u, child.exitCode()) << "the child's own expectations failed";
    EXPECT_FALSE(fileExists(target));
}

// The program itself: /RESTORE= (upper-cased, expanded) and /ITEM= reach the
// restore, and /RESULTCODE gives its code; a refused item gives 13.
TEST_F(RestoreRun, TheProgramRestoresAndExitsWithTheRestoreCode) {
    const std::string first = store(fileItem(target, originalBytes()));
    QuarantineItem elsewhere = fileItem(folder.file("elsewhere.bin"), "made elsewhere");
    elsewhere.computer = "ANOTHERPC";
    const std::string second = store(elsewhere);
    const std::string command = "\"" + labProgram("remedex.exe") +
                                "\" /SILENT /RESULTCODE /LOG=" + folder.file("program.log") +
                                " /RESTORE=" + restoreFolder;
    const struct {
        const char* note;
        std::string options;
        DWORD code;
    } runs[] = {
        {"only the first item", " /ITEM=" + first, 0},
        {"every item, the second refused", "", 13},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.note);
        ChildProcess program;
        ASSERT_TRUE(program.start(command + run.options));
        ASSERT_TRUE(program.wait(300000));
        EXPECT_EQ(run.code, program.exitCode());
        EXPECT_EQ(originalBytes(), readFile(target));
        EXPECT_FALSE(fileExists(folder.file("elsewhere.bin")));
    }
    bool refusedLine = false;
    for (const std::string& line : readLines(folder.file("program.log")))
        refusedLine = refusedLine || line == refused(second, "it was made on another computer.");
    EXPECT_TRUE(refusedLine);
}

TEST_F(RestoreRun, AQuarantineThatCannotBeReadIsNotCompleted) {
    restoreFolder = folder.file("none");
    RunEnding ending = restore();
    EXPECT_EQ(kResultCancelled, resultCode(ending, ending.counters));
    EXPECT_TRUE(logHolds("Restore: the quarantine \"" + restoreFolder + "\" could not be read."));
}

}  // namespace
