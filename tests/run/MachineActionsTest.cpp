#include "run/MachineActions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/UniqueHandle.h"
#include "support/LabFiles.h"

namespace {

// One file action each, on a folder holding "a.txt" ("old", read-only) and
// "b.txt" ("bbb").
struct FileCase {
    const char* note;
    std::function<bool(MachineActions&, const TempFolder&)> act;
};

std::string stateOf(const TempFolder& folder) {
    std::string state;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        std::string path = folder.file(name);
        state += (fileExists(path) ? readFile(path) : "-") + "|";
    }
    return state + std::to_string(GetFileAttributesA(folder.file("a.txt").c_str()));
}

const FileCase kFileCases[] = {
    {"attributes",
     [](MachineActions& m, const TempFolder& f) {
         return m.setAttributes(f.file("a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
     }},
    {"copy",
     [](MachineActions& m, const TempFolder& f) {
         return m.copyFile(f.file("a.txt").c_str(), f.file("c.txt").c_str());
     }},
    {"move",
     [](MachineActions& m, const TempFolder& f) {
         return m.setAttributes(f.file("a.txt").c_str(), FILE_ATTRIBUTE_NORMAL) &&
                m.moveFile(f.file("a.txt").c_str(), f.file("c.txt").c_str());
     }},
    {"write and cut",
     [](MachineActions& m, const TempFolder& f) {
         UniqueFile file(CreateFileA(f.file("b.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
         DWORD written = 0;
         return file && m.writeFile(file.get(), "new!", 4, &written) && written == 4 &&
                SetFilePointer(file.get(), 3, nullptr, FILE_BEGIN) == 3 && m.cutFile(file.get());
     }},
};

// Done, every file action changes the folder and counts once per call; withheld,
// none changes anything, each answers ERROR_ACCESS_DENIED and counts as withheld.
TEST(MachineActions, FileActionsAreDoneOrWithheldAndCounted) {
    for (bool withhold : {false, true}) {
        for (const FileCase& c : kFileCases) {
            SCOPED_TRACE(std::string(c.note) + (withhold ? ", withheld" : ", done"));
            TempFolder folder;
            ASSERT_TRUE(writeFile(folder.file("a.txt"), "old"));
            ASSERT_TRUE(writeFile(folder.file("b.txt"), "bbb"));
            SetFileAttributesA(folder.file("a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
            const std::string before = stateOf(folder);
            MachineActions actions;
            if (withhold) actions.withholdChanges();
            bool done = c.act(actions, folder);
            if (withhold) {
                EXPECT_FALSE(done);
                EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
                EXPECT_EQ(before, stateOf(folder));
                EXPECT_EQ(0u, actions.changesMade());
                EXPECT_LE(1u, actions.changesWithheld());
            } else {
                EXPECT_TRUE(done);
                EXPECT_NE(before, stateOf(folder));
                EXPECT_LE(1u, actions.changesMade());
                EXPECT_EQ(0u, actions.changesWithheld());
            }
            SetFileAttributesA(folder.file("a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
}

// A failed action is no change: it is not counted as made.
TEST(MachineActions, AFailedActionCountsAsNoChange) {
    TempFolder folder;
    MachineActions actions;
    EXPECT_FALSE(actions.deleteFile(folder.file("missing.txt").c_str()));
    EXPECT_NE(ERROR_SUCCESS, actions.deleteValue(HKEY_CURRENT_USER, "RemedexNoSuchValue"));
    EXPECT_EQ(0u, actions.changesMade());
}

}  // namespace
