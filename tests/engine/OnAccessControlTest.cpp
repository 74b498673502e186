#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DeviceChannel.h"
#include "engine/FakeDevice.h"
#include "engine/OnAccessControl.h"
#include "files/DriveWalk.h"
#include "platform/PlatformInfo.h"
#include "platform/UniqueHandle.h"
#include "run/MachineActions.h"
#include "run/RunState.h"
#include "support/LabFiles.h"
#include "support/LogCapture.h"

namespace {

const char kRecord[] = "C:\\lab\\kevap.log";
const char kAppsKey[] = "SOFTWARE\\Morvanta\\InstalledApps";

// The scanner "installed" in a folder of its own, with one of our libraries as
// its control library; the value name is the one of the running family.
class InstalledScanner {
public:
    InstalledScanner(const char* library, bool trailingBackslash) {
        CopyFileA(labProgram(library).c_str(), folder_.file("KEVAP32.DLL").c_str(), FALSE);
        std::string value = folder_.path() + (trailingBackslash ? "\\" : "");
        UniqueKey key;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAppsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        key.put(), nullptr);
        RegSetValueExA(key.get(), runningOnNT() ? "KEVNT" : "KEV95", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        DeleteFileA(kRecord);
    }
    ~InstalledScanner() {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAppsKey);
        DeleteFileA(kRecord);
    }

private:
    TempFolder folder_;
};

std::vector<std::string> recorded() {
    return fileExists(kRecord) ? readLines(kRecord) : std::vector<std::string>{};
}

TEST(OnAccess, TheControlLibraryPausesAndResumes) {
    for (bool trailingBackslash : {false, true}) {
        SCOPED_TRACE(trailingBackslash ? "folder with a backslash" : "folder without one");
        InstalledScanner scanner("kevap_recorder.dll", trailingBackslash);
        OnAccessControl control;
        MachineActions actions;
        control.load();
        EXPECT_TRUE(control.ready());
        control.pause(actions);
        control.resume(actions);
        control.unload();
        EXPECT_FALSE(control.ready());
        const std::vector<std::string> expected = {"load", "pause", "resume", "unload"};
        EXPECT_EQ(expected, recorded());
    }
}

TEST(OnAccess, ALibraryWithoutBothEntriesIsUnloadedAtOnce) {
    OnAccessControl control;
    MachineActions actions;
    InstalledScanner scanner("kevap_pause_only.dll", false);
    control.load();
    EXPECT_FALSE(control.ready());
    const std::vector<std::string> unloaded = {"load", "unload"};
    EXPECT_EQ(unloaded, recorded());
    // Pause and resume go to the driver.
    FakeDevice device;
    control.pause(actions);
    control.resume(actions);
    control.unload();
    EXPECT_EQ(unloaded, recorded());
    EXPECT_EQ(2u, device.calls.size());
}

uint32_t field(const std::vector<uint8_t>& record, size_t offset) {
    return record[offset] | record[offset + 1] << 8 | record[offset + 2] << 16 |
           static_cast<uint32_t>(record[offset + 3]) << 24;
}

// Without the control library, pause and resume each open the driver's device
// and send the code of the running family: on NT one control code with the
// request code in a 32-byte record, on the 95 family the code itself.
TEST(OnAccess, TheDriverIsAskedWithTheCodesOfTheRunningFamily) {
    OnAccessControl control;
    MachineActions actions;
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAppsKey);
    FakeDevice device;
    control.load();
    control.pause(actions);
    control.resume(actions);
    control.unload();
    EXPECT_TRUE(device.allClosed());
    ASSERT_EQ(2u, device.calls.size());
    const uint32_t requests[] = {0x222AF3, 0x222AF7};  // pause, resume
    const DWORD codes9x[] = {15, 16};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "pause" : "resume");
        const FakeDevice::Call& call = device.calls[i];
        EXPECT_FALSE(call.overlappedGiven);
        if (runningOnNT()) {
            EXPECT_EQ(0x222A87u, call.code);
            ASSERT_EQ(32u, call.input.size());
            EXPECT_EQ(kRequestStartMarker, field(call.input, 0));
            EXPECT_EQ(requests[i], field(call.input, 4));
            for (size_t offset = 8; offset < 28; offset += 4)
                EXPECT_EQ(0u, field(call.input, offset));
            EXPECT_EQ(kRequestEndMarker, field(call.input, 28));
        } else {
            EXPECT_EQ(codes9x[i], call.code);
            EXPECT_FALSE(call.inputGiven);
            EXPECT_FALSE(call.outputGiven);
            EXPECT_EQ(0u, call.outputSize);
            EXPECT_FALSE(call.returnedLengthGiven);
        }
    }
    if (!runningOnNT()) {
        ASSERT_EQ(2u, device.opens.size());
        for (const FakeDevice::Open& open : device.opens) {
            EXPECT_EQ(0u, open.access);
            EXPECT_EQ(0u, open.sharing);
            EXPECT_EQ(static_cast<DWORD>(OPEN_EXISTING), open.disposition);
        }
    }
}

TEST(OnAccess, WithoutTheScannerNothingHappens) {
    OnAccessControl control;
    MachineActions actions;
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAppsKey);
    DeleteFileA(kRecord);
    control.load();
    EXPECT_FALSE(control.ready());
    control.pause(actions);
    control.resume(actions);
    control.unload();
    EXPECT_FALSE(fileExists(kRecord));
}

TEST(OnAccess, AFolderValueOfAnotherTypeIsIgnored) {
    OnAccessControl control;
    MachineActions actions;
    InstalledScanner scanner("kevap_recorder.dll", false);
    UniqueKey key;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppsKey, 0, KEY_SET_VALUE, key.put());
    const char folder[] = "C:\\lab";
    RegSetValueExA(key.get(), runningOnNT() ? "KEVNT" : "KEV95", 0, REG_EXPAND_SZ,
                   reinterpret_cast<const BYTE*>(folder), sizeof folder);
    control.load();
    EXPECT_FALSE(control.ready());
    EXPECT_TRUE(recorded().empty());
}

// The walk pauses before the first file and resumes and unloads after the last,
// also when it was cancelled.
TEST(OnAccess, TheWalkPausesAroundItself) {
    for (uint32_t cancelled : {0u, 1u}) {
        LogCapture capture;
        SCOPED_TRACE(cancelled);
        InstalledScanner scanner("kevap_recorder.dll", false);
        TempFolder folder;
        writeFile(folder.file("a.txt"), "clean");
        ScopedProfile profile;
        profile->scanOnlyPath = folder.path().c_str();
        capture.run().counters.scanCancelled = cancelled;
        scanDrives(capture.run(), WalkSettings{0, nullptr, 0, nullptr});
        EXPECT_EQ(cancelled ? 0u : 1u, capture.counters().filesScanned);
        const std::vector<std::string> expected = {"load", "pause", "resume", "unload"};
        EXPECT_EQ(expected, recorded());
    }
}

}  // namespace
