#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/DriveWalk.h"
#include "files/FileTestSupport.h"
#include "run/WalkPacer.h"
#include "support/LogCapture.h"
#include "support/RecordingHost.h"
#include "support/SlotOverride.h"

namespace {

using Walk = FileTest;

WalkSettings settingsExcluding(const std::string* excludePath) {
    return WalkSettings{excludePath != nullptr, excludePath ? excludePath->c_str() : nullptr, 0,
                        nullptr};
}

// A tree of infected files under a fresh folder.
class InfectedTree {
public:
    explicit InfectedTree(const std::vector<std::string>& files) {
        for (const std::string& file : files) {
            std::string path = folder_.path();
            size_t start = 0;
            for (size_t slash; (slash = file.find('\\', start)) != std::string::npos;
                 start = slash + 1)
                CreateDirectoryA((path + "\\" + file.substr(0, slash)).c_str(), nullptr);
            EXPECT_TRUE(writeInfectedSmall(this->path(file)));
        }
    }
    std::string path(const std::string& file) const { return folder_.path() + "\\" + file; }
    const std::string& root() const { return folder_.path(); }

private:
    TempFolder folder_;
};

TEST_F(Walk, ExclusionsArePlainPrefixesOfFolders) {
    const std::vector<std::string> files = {"root.bin", "WINDOWS\\a.bin", "WINDOWS\\SYSTEM\\b.bin",
                                            "windows32\\c.bin", "other\\d.bin"};
    struct Case {
        const char* name;
        const char* exclude;  // after the tree's root; null: no exclusion
        std::vector<std::string> survivors;
        bool afterRoot = true;  // false: the exclusion as it is
    };
    const std::vector<Case> cases = {
        {"no exclusion", nullptr, {}},
        {"a folder and every folder its name begins",
         "\\windows",
         {"WINDOWS\\a.bin", "WINDOWS\\SYSTEM\\b.bin", "windows32\\c.bin"}},
        {"the root with its backslash: every subfolder",
         "\\",
         {"WINDOWS\\a.bin", "WINDOWS\\SYSTEM\\b.bin", "windows32\\c.bin", "other\\d.bin"}},
        {"a file is never excluded", "\\root.bin", {}},
        {"an exclusion that names nothing excludes nothing", "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InfectedTree tree(files);
        std::string exclude = c.exclude ? (c.afterRoot ? tree.root() : "") + c.exclude : "";
        LogCapture capture;
        scanFolder(capture.run(), settingsExcluding(c.exclude ? &exclude : nullptr),
                   tree.root().c_str());
        for (const std::string& file : files) {
            bool survives =
                std::find(c.survivors.begin(), c.survivors.end(), file) != c.survivors.end();
            EXPECT_EQ(survives, fileExists(tree.path(file))) << file;
            std::string line = "The tool has deleted the viral file \"" + tree.path(file) + "\".";
            std::vector<std::string> lines = capture.lines();
            EXPECT_EQ(survives ? 0 : 1, std::count(lines.begin(), lines.end(), line)) << file;
        }
        EXPECT_EQ(files.size() - c.survivors.size(), capture.counters().filesScanned);
        EXPECT_EQ(files.size() - c.survivors.size(), capture.counters().filesDeleted);
    }
}

TEST_F(Walk, TheRootOfADriveIsWalkedWithoutItsBackslash) {
    const std::string rootFile = "C:\\remedex-walk-root.bin";
    ASSERT_TRUE(writeInfectedSmall(rootFile));
    InfectedTree tree({"nested.bin"});
    const std::string exclude = "C:\\";
    LogCapture capture;
    scanDrives(capture.run(), WalkSettings{1, exclude.c_str(), 0, nullptr});
    EXPECT_FALSE(fileExists(rootFile));
    EXPECT_TRUE(fileExists(tree.path("nested.bin")));
    DeleteFileA(rootFile.c_str());
}

TEST_F(Walk, ScanOnlyPathReplacesTheDrives) {
    InfectedTree tree({"a.bin", "sub\\b.bin"});
    const std::string rootFile = "C:\\remedex-walk-root.bin";
    ASSERT_TRUE(writeInfectedSmall(rootFile));
    ScopedProfile profile;
    profile->scanOnlyPath = tree.root().c_str();
    LogCapture capture;
    scanDrives(capture.run(), WalkSettings{0, nullptr, 1, nullptr});
    EXPECT_FALSE(fileExists(tree.path("a.bin")));
    EXPECT_FALSE(fileExists(tree.path("sub\\b.bin")));
    EXPECT_TRUE(fileExists(rootFile));
    EXPECT_EQ(2u, capture.counters().filesScanned);
    DeleteFileA(rootFile.c_str());
}

TEST_F(Walk, AttributesArePutBackExceptOnDeletedFiles) {
    TempFolder folder;
    struct Case {
        const char* name;
        bool infected;
        DWORD attributes;
    };
    const Case cases[] = {
        {"clean.ro", false, FILE_ATTRIBUTE_READONLY},
        {"clean.hidden", false, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"clean.archive", false, FILE_ATTRIBUTE_ARCHIVE},
        {"clean.all", false,
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"infected.ro", true, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
    };
    std::vector<DWORD> before;
    for (const Case& c : cases) {
        std::string path = folder.file(c.name);
        ASSERT_TRUE(c.infected ? writeInfectedSmall(path) : writeInfected(path, 2000));
        SetFileAttributesA(path.c_str(), c.attributes);
        before.push_back(attributesOf(path));
        ASSERT_EQ(c.attributes, before.back() & c.attributes);
    }
    LogCapture capture;
    scanFolder(capture.run(), settingsExcluding(nullptr), folder.path().c_str());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].infected)
            EXPECT_FALSE(fileExists(folder.file(cases[i].name)));
        else
            EXPECT_EQ(before[i], attributesOf(folder.file(cases[i].name)));
    }
    EXPECT_EQ(5u, capture.counters().filesScanned);
    EXPECT_EQ(1u, capture.counters().filesDeleted);
}

// Held with read sharing only, the infected file can be examined but not deleted.
TEST_F(Walk, AnUndeletableFileKeepsItsAttributesAScheduledOneDoesNot) {
    TempFolder folder;
    std::string path = folder.file("held.bin");
    ASSERT_TRUE(writeInfectedSmall(path));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    const DWORD attributes = attributesOf(path);
    std::unique_ptr<FolderInTheWay> inTheWay;
    if (!platformInfo.isNT) {
        inTheWay.reset(new FolderInTheWay(windowsFile("WININIT.INI")));
        ASSERT_TRUE(inTheWay->made());
    }
    LogCapture capture;
    {
        HeldFile holder(path, "read");
        ASSERT_TRUE(holder.held());
        scanFolder(capture.run(), settingsExcluding(nullptr), folder.path().c_str());
    }
    std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(1u, lines.size());
    if (platformInfo.isNT) {
        EXPECT_EQ("The tool could not delete the viral file \"" + path +
                      "\", it will be deleted on next reboot.",
                  lines[0]);
        EXPECT_EQ(1u, capture.counters().filesPendingReboot);
        // Cleared for the deletion and not put back (Wine reports archive on every file).
        EXPECT_EQ(0u, attributesOf(path) & FILE_ATTRIBUTE_READONLY);
    } else {
        EXPECT_EQ("The tool could not delete the viral file \"" + path + "\".", lines[0]);
        EXPECT_EQ(1u, capture.counters().filesUndeletable);
        EXPECT_EQ(attributes, attributesOf(path));
    }
}

TEST_F(Walk, AFileHeldWithoutSharingIsNeitherNamedNorTouched) {
    TempFolder folder;
    std::string path = folder.file("locked.bin");
    ASSERT_TRUE(writeInfectedSmall(path));
    LogCapture capture;
    {
        HeldFile holder(path, "none");
        ASSERT_TRUE(holder.held());
        scanFolder(capture.run(), settingsExcluding(nullptr), folder.path().c_str());
    }
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(1u, capture.counters().filesScanned);
    EXPECT_EQ(0u, capture.counters().rebootNeeded);
}

TEST_F(Walk, AFolderThatCannotBeListedIsLogged) {
    const std::string folder = "C:\\lab\\no-such-folder";
    LogCapture capture;
    scanFolder(capture.run(), settingsExcluding(nullptr), folder.c_str());
    const std::vector<std::string> expected = {"The folder \"" + folder + "\" was not scanned."};
    EXPECT_EQ(expected, capture.lines());
}

// Listings served to the walk through its listing calls for the fake's
// lifetime, for what Wine cannot list: paths too long for its ANSI calls, and
// entries without a short name. Any other folder cannot be listed.
class FakeListing {
public:
    using Entries = std::vector<WIN32_FIND_DATAA>;

    explicit FakeListing(std::map<std::string, Entries> folders)
        : folders_(std::move(folders)),
          first_(walkListing::FindFirstFileA, findFirst),
          next_(walkListing::FindNextFileA, findNext),
          close_(walkListing::FindClose, findClose) {
        active_ = this;
    }
    // Every listing the walk opened must have been closed.
    ~FakeListing() {
        EXPECT_EQ(0, open_) << "listings left open";
        active_ = nullptr;
    }
    FakeListing(const FakeListing&) = delete;
    FakeListing& operator=(const FakeListing&) = delete;

    // The folders listed, in order.
    const std::vector<std::string>& listed() const { return listed_; }

private:
    struct Cursor {
        const Entries* entries;
        size_t next;
    };

    static HANDLE WINAPI findFirst(LPCSTR pattern, LPWIN32_FIND_DATAA entry) {
        const std::string suffix = "\\*.*";
        std::string folder = pattern;
        if (folder.size() > suffix.size() &&
            folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) == 0) {
            folder.resize(folder.size() - suffix.size());
            auto found = active_->folders_.find(folder);
            if (found != active_->folders_.end() && !found->second.empty()) {
                active_->listed_.push_back(folder);
                *entry = found->second[0];
                ++active_->open_;
                return new Cursor{&found->second, 1};
            }
        }
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    static BOOL WINAPI findNext(HANDLE listing, LPWIN32_FIND_DATAA entry) {
        Cursor* cursor = static_cast<Cursor*>(listing);
        if (cursor->next == cursor->entries->size()) {
            SetLastError(ERROR_NO_MORE_FILES);
            return FALSE;
        }
        *entry = (*cursor->entries)[cursor->next++];
        return TRUE;
    }
    static BOOL WINAPI findClose(HANDLE listing) {
        delete static_cast<Cursor*>(listing);
        --active_->open_;
        return TRUE;
    }

    static inline FakeListing* active_ = nullptr;
    std::map<std::string, Entries> folders_;
    std::vector<std::string> listed_;
    int open_ = 0;
    SlotOverride<decltype(&::FindFirstFileA)> first_;
    SlotOverride<decltype(&::FindNextFileA)> next_;
    SlotOverride<decltype(&::FindClose)> close_;
};

// An empty file (examined from its size alone), or a folder.
WIN32_FIND_DATAA listedEntry(const std::string& name, DWORD attributes = FILE_ATTRIBUTE_ARCHIVE) {
    WIN32_FIND_DATAA entry = {};
    entry.dwFileAttributes = attributes;
    lstrcpynA(entry.cFileName, name.c_str(), MAX_PATH);
    return entry;
}

// A folder of 516 characters is listed, though no entry of it fits; one of 517
// is not listed at all.
TEST_F(Walk, AFolderPathOf516CharactersIsListedALongerOneIsNot) {
    for (size_t length : {516u, 517u}) {
        SCOPED_TRACE(length);
        const std::string folder = "C:\\" + std::string(length - 3, 'f');
        FakeListing listing({{folder, {listedEntry("x")}}});
        LogCapture capture;
        scanFolder(capture.run(), settingsExcluding(nullptr), folder.c_str());
        const bool listed = length == 516;
        EXPECT_EQ(listed ? 1u : 0u, listing.listed().size());
        const std::vector<std::string> expected = {
            listed ? "The folder/file \"x\" in the folder \"" + folder + "\" was not scanned."
                   : "The folder \"" + folder + "\" was not scanned."};
        EXPECT_EQ(expected, capture.lines());
        EXPECT_EQ(0u, capture.counters().filesScanned);
    }
}

// The folder is 400 characters long: an entry name of 116 fits, one of 117
// ends that folder's walk, and the walk goes on in its parent. Both files that
// fit are too long to scan: small as they are, each is reported.
TEST_F(Walk, AnEntryThatDoesNotFitEndsTheWalkOfItsFolderOnly) {
    const std::string parent = "C:\\" + std::string(297, 'p');
    const std::string childName(99, 'd');
    const std::string child = parent + "\\" + childName;
    const std::string overlong(117, 'b');
    FakeListing listing({
        {parent, {listedEntry(childName, FILE_ATTRIBUTE_DIRECTORY), listedEntry("z.bin")}},
        {child, {listedEntry(std::string(116, 'a')), listedEntry(overlong), listedEntry("c.bin")}},
    });
    LogCapture capture;
    scanFolder(capture.run(), settingsExcluding(nullptr), parent.c_str());
    const std::vector<std::string> expected = {
        "The file \"" + child + "\\" + std::string(116, 'a') + "\" could not be scanned.",
        "The folder/file \"" + overlong + "\" in the folder \"" + child + "\" was not scanned.",
        "The file \"" + parent + "\\z.bin\" could not be scanned."};
    EXPECT_EQ(expected, capture.lines());
    // The entry before it, and the parent's next entry.
    EXPECT_EQ(2u, capture.counters().filesScanned);
}

// Listed names that no ANSI path can open, of entries without a short name.
TEST_F(Walk, EntriesNoNameReachesAreReportedAndNotCounted) {
    const std::string folder = "C:\\unreachable";
    FakeListing listing({{folder,
                          {listedEntry("??.bin"), listedEntry("trail."), listedEntry("trail "),
                           listedEntry("??", FILE_ATTRIBUTE_DIRECTORY), listedEntry("ok.bin")}}});
    LogCapture capture;
    scanFolder(capture.run(), settingsExcluding(nullptr), folder.c_str());
    const std::vector<std::string> expected = {
        "The file \"" + folder + "\\??.bin\" could not be scanned.",
        "The file \"" + folder + "\\trail.\" could not be scanned.",
        "The file \"" + folder + "\\trail \" could not be scanned.",
        "The folder \"" + folder + "\\??\" was not scanned.",
    };
    EXPECT_EQ(expected, capture.lines());
    EXPECT_EQ(1u, capture.counters().filesScanned);
}

std::string ansiOf(const std::wstring& text) {
    char ansi[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
    return ansi;
}

// The ANSI listing shows characters outside the code page as "?" or as
// look-alikes, and the path rules strip a trailing dot or blank: such files are
// examined and deleted through their short names, which the log names.
TEST_F(Walk, FilesTheListedNameCannotOpenAreReachedByTheirShortNames) {
    TempFolder temp;
    const std::wstring root(temp.path().begin(), temp.path().end());
    const std::wstring cyrillicFolder = L"\x043f\x0430\x043f\x043a\x0430";
    struct Case {
        const char* note;
        std::wstring folder;  // under the root; "" for the root itself
        std::wstring name;
        bool infected;
        bool byShortName;
    };
    const Case cases[] = {
        {"trailing dot", L"", L"trail.", true, true},
        {"trailing blank", L"", L"trail ", true, true},
        {"Cyrillic, listed as question marks", L"", L"\x0432\x0438\x0440\x0443\x0441.bin", true,
         true},
        {"Chinese, listed as question marks", L"", L"\x75c5\x6bd2.bin", true, true},
        {"listed with look-alikes that name the next file", L"", L"za\x017c\x00f3\x0142\x0107.bin",
         true, true},
        {"the file the look-alikes name", L"", L"zaz\x00f3lc.bin", false, false},
        {"in the code page", L"", L"caf\x00e9.bin", true, false},
        {"in a folder with a Cyrillic name", cyrillicFolder, L"inside.bin", true, false},
    };
    auto folderOf = [&](const Case& c) {
        return c.folder.empty() ? root : root + L"\\" + c.folder;
    };
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + root + L"\\" + cyrillicFolder).c_str(), nullptr));
    for (const Case& c : cases)
        ASSERT_TRUE(writeFileWide(folderOf(c) + L"\\" + c.name,
                                  c.infected ? infectedSmallBytes() : std::string(1000, 'c')))
            << c.note;
    // The paths that reach the files, taken before the walk removes them.
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        if (!c.infected) continue;
        std::string folder =
            c.folder.empty() ? temp.path() : temp.path() + "\\" + shortNameOf(root, c.folder);
        std::string name = c.byShortName ? shortNameOf(folderOf(c), c.name) : ansiOf(c.name);
        expected.push_back("The tool has deleted the viral file \"" + folder + "\\" + name + "\".");
    }

    LogCapture capture;
    scanFolder(capture.run(), settingsExcluding(nullptr), temp.path().c_str());
    std::vector<std::string> lines = capture.lines();
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(std::size(cases), capture.counters().filesScanned);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const std::wstring path = folderOf(c) + L"\\" + c.name;
        EXPECT_EQ(!c.infected, fileExistsWide(path));
        DeleteFileW((L"\\\\?\\" + path).c_str());
    }
    RemoveDirectoryW((L"\\\\?\\" + root + L"\\" + cyrillicFolder).c_str());
}

// Cancel is confirmed inside the host's round of messages; the walk gives the
// host one before it deletes a file.
TEST_F(Walk, CancelStopsTheWalkAfterTheCurrentEntry) {
    LogCapture capture;
    InfectedTree tree({"a.bin", "b.bin", "c.bin", "d.bin", "sub\\e.bin", "sub\\f.bin"});
    RecordingHost host;
    host.onRound = [&capture] {
        if (capture.counters().filesScanned != 0) capture.run().counters.scanCancelled = 1;
    };
    scanFolder(capture.run(), WalkSettings{false, nullptr, false, &host}, tree.root().c_str());
    EXPECT_EQ(1u, capture.counters().scanCancelled);
    EXPECT_EQ(1u, capture.counters().filesScanned);
    EXPECT_EQ(1u, capture.counters().filesDeleted);
    capture.run().counters.scanCancelled = 1;
    scanFolder(capture.run(), settingsExcluding(nullptr), tree.root().c_str());
    EXPECT_EQ(1u, capture.counters().filesScanned);
}

// With time passing as the walk goes, Cancel confirmed in the first round of
// messages stops it within a few entries, not at its end.
TEST_F(Walk, CancelIsSeenWithinAnIntervalOfTheHostsClock) {
    LogCapture capture;
    TempFolder folder;
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(writeFile(folder.file("clean" + std::to_string(i) + ".txt"), "clean"));
    RecordingHost host;
    host.stepPerReading = WalkPacer::kInterval / 4;
    host.onRound = [&capture] { capture.run().counters.scanCancelled = 1; };
    scanFolder(capture.run(), WalkSettings{false, nullptr, false, &host}, folder.path().c_str());
    EXPECT_EQ(1, host.rounds);
    EXPECT_GE(capture.counters().filesScanned, 1u);
    EXPECT_LE(capture.counters().filesScanned, 4u);
}

}  // namespace
