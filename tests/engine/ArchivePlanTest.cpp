// The budget of an archive at its boundaries: one record, one byte and one
// folder within it and beyond it. Folder entries need no data, so the
// directories here are made up without an archive behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ArchivePlan.h"

namespace {

zip::Entry folderEntry(const std::string& name, uint32_t declared = 0) {
    zip::Entry entry = {};
    entry.name = name;
    entry.size = declared;
    return entry;
}

// `count` folder entries named prefix + number + suffix.
std::vector<zip::Entry> folders(size_t count, const char* prefix, const char* suffix) {
    std::vector<zip::Entry> entries;
    for (size_t i = 0; i < count; ++i)
        entries.push_back(folderEntry(prefix + std::to_string(i) + suffix));
    return entries;
}

TEST(ArchivePlan, TheBudgetHoldsUpToItsLimitsAndNoFurther) {
    const uint32_t half = static_cast<uint32_t>(zip::kMostDeclaredBytes / 2);
    struct Row {
        const char* note;
        std::vector<zip::Entry> entries;
        bool accepted;
        size_t folders;
    } const rows[] = {
        {"as many records as allowed", folders(zip::kMostRecords, "f", "/"), true,
         zip::kMostRecords},
        {"one record more", folders(zip::kMostRecords + 1, "f", "/"), false, 0},
        // Each entry makes two folders: half the records make the most folders.
        {"as many folders as allowed", folders(zip::kMostRecords / 2, "d", "/x/"), true,
         zip::kMostRecords},
        {"one entry, two folders more", folders(zip::kMostRecords / 2 + 1, "d", "/x/"), false, 0},
        {"as many bytes as allowed", {folderEntry("a/", half), folderEntry("b/", half)}, true, 2},
        {"one byte more", {folderEntry("a/", half), folderEntry("b/", half + 1)}, false, 0},
        {"sizes that wrap 32 bits",
         {folderEntry("a/", 0xFFFFFFFF), folderEntry("b/", 0xFFFFFFFF), folderEntry("c/", 2)},
         false,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        zip::Plan plan = zip::planExtraction(nullptr, 0, row.entries, 200, {});
        EXPECT_EQ(row.accepted, plan.accepted);
        if (row.accepted) {
            EXPECT_EQ(row.folders, plan.folders.size());
        }
    }
}

TEST(ArchivePlan, NamesFoldAsWindowsComparesThem) {
    struct Row {
        const char* name;
        const char* stored;
        const char* folded;
    } const rows[] = {
        {"a.txt", "a.txt", "A.TXT"},
        {"a.txt. .", "a.txt", "A.TXT"},
        {"Sub./File ", "Sub\\File", "SUB\\FILE"},
        {"sub\\x.y", "sub\\x.y", "SUB\\X.Y"},
        {" lead", " lead", " LEAD"},
        {"\xe9t\xe9", "\xe9t\xe9", "\xe9T\xe9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.stored, zip::storedPath(row.name));
        EXPECT_EQ(row.folded, zip::foldedPath(row.name));
    }
}

// A folder entry takes its folded name as a folder: a later file of that name
// clashes, a later folder of that name is the same folder.
TEST(ArchivePlan, AFolderAndAFileOfOneNameClash) {
    std::vector<zip::Entry> entries = {folderEntry("Sub/"), folderEntry("SUB./"),
                                       folderEntry("sub/deeper/")};
    zip::Plan plan = zip::planExtraction(nullptr, 0, entries, 200, {"sub.txt"});
    ASSERT_TRUE(plan.accepted);
    const std::vector<zip::Verdict> verdicts = {zip::Verdict::folder, zip::Verdict::folder,
                                                zip::Verdict::folder};
    EXPECT_EQ(verdicts, plan.verdicts);
    // Windows compares names without case: either spelling names one folder.
    const std::vector<std::string> made = {"Sub", "sub\\deeper"};
    EXPECT_EQ(made, plan.folders);
    EXPECT_EQ("~part0.tmp", plan.scratchName);

    zip::Plan reserved = zip::planExtraction(nullptr, 0, {folderEntry("~PART0.TMP/")}, 200, {});
    EXPECT_EQ("~part1.tmp", reserved.scratchName);
    zip::Plan taken =
        zip::planExtraction(nullptr, 0, {folderEntry("defs.dat/")}, 200, {"defs.dat"});
    EXPECT_EQ(std::vector<zip::Verdict>{zip::Verdict::collision}, taken.verdicts);
    zip::Plan tooLong = zip::planExtraction(nullptr, 0, {folderEntry("abcdef/")}, 5, {});
    EXPECT_EQ(std::vector<zip::Verdict>{zip::Verdict::tooLong}, tooLong.verdicts);
}

}  // namespace
