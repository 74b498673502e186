#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/PendingRenames.h"

namespace {

// The strings of a list, each with its zero, and the list's closing zero.
std::string list(std::initializer_list<const char*> strings) {
    std::string data;
    for (const char* text : strings) data.append(text).push_back('\0');
    data.push_back('\0');
    return data;
}

const char kPath[] = "C:\\LAB\\HELD.BIN";

TEST(PendingRenames, TakesBackOnlyTheDeletionsOfThePath) {
    const struct {
        const char* note;
        std::string data;
        bool removed;
        std::string edited;
    } cases[] = {
        {"the only pair", list({"\\??\\C:\\LAB\\HELD.BIN", ""}), true, list({})},
        {"among others, in another case, order kept",
         list({"\\??\\C:\\A.TMP", "", "\\??\\c:\\lab\\held.bin", "", "\\??\\C:\\B.NEW",
               "!\\??\\C:\\B.OLD"}),
         true, list({"\\??\\C:\\A.TMP", "", "\\??\\C:\\B.NEW", "!\\??\\C:\\B.OLD"})},
        {"listed twice, once without the prefix",
         list({"\\??\\C:\\LAB\\HELD.BIN", "", "C:\\LAB\\HELD.BIN", ""}), true, list({})},
        {"a rename of the path is no deletion",
         list({"\\??\\C:\\LAB\\HELD.BIN", "\\??\\C:\\LAB\\MOVED.BIN"}), false,
         list({"\\??\\C:\\LAB\\HELD.BIN", "\\??\\C:\\LAB\\MOVED.BIN"})},
        {"another path that begins the same", list({"\\??\\C:\\LAB\\HELD.BIN2", ""}), false,
         list({"\\??\\C:\\LAB\\HELD.BIN2", ""})},
        {"a list without its closing zero",
         std::string("\\??\\C:\\A.TMP\0\0\\??\\C:\\LAB\\HELD.BIN\0", 34), true,
         list({"\\??\\C:\\A.TMP", ""})},
        {"empty", std::string(), false, std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        std::string data = c.data;
        EXPECT_EQ(c.removed, cancelPendingDeletionIn(data, kPath));
        EXPECT_EQ(c.edited, data);
    }
}

TEST(PendingRenames, TakesBackOnlyTheReplacementsOntoThePath) {
    const struct {
        const char* note;
        std::string data;
        bool removed;
        std::string edited;
        std::vector<std::string> sources;
    } cases[] = {
        {"replacing, as a removal schedules it",
         list({"\\??\\C:\\LAB\\rmx1.tmp", "!\\??\\C:\\LAB\\HELD.BIN"}),
         true,
         list({}),
         {"C:\\LAB\\rmx1.tmp"}},
        {"among others, in another case, without the prefix, a source elsewhere kept",
         list({"\\??\\C:\\A.TMP", "", "C:\\LAB\\R2.TMP", "\\??\\c:\\lab\\held.bin",
               "\\??\\C:\\B.NEW", "!\\??\\C:\\B.OLD", "\\??\\C:\\ELSE\\R3.TMP",
               "C:\\LAB\\HELD.BIN"}),
         true,
         list({"\\??\\C:\\A.TMP", "", "\\??\\C:\\B.NEW", "!\\??\\C:\\B.OLD"}),
         {"C:\\LAB\\R2.TMP"}},
        {"a deletion of the path is no replacement",
         list({"\\??\\C:\\LAB\\HELD.BIN", ""}),
         false,
         list({"\\??\\C:\\LAB\\HELD.BIN", ""}),
         {}},
        {"a rename of the path away from it",
         list({"\\??\\C:\\LAB\\HELD.BIN", "!\\??\\C:\\LAB\\MOVED.BIN"}),
         false,
         list({"\\??\\C:\\LAB\\HELD.BIN", "!\\??\\C:\\LAB\\MOVED.BIN"}),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        std::string data = c.data;
        std::vector<std::string> sources;
        EXPECT_EQ(c.removed, cancelPendingReplacementIn(data, kPath, sources));
        EXPECT_EQ(c.edited, data);
        EXPECT_EQ(c.sources, sources);
    }
}

}  // namespace
