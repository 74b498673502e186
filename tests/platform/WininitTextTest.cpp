#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WininitText.h"

namespace {

const char kPath[] = "C:\\LAB\\HELD.BIN";

// A WININIT.INI text before an edit, what the edit answers, and the text after it.
struct Case {
    const char* note;
    std::string text;
    RenameEdit edit;
    std::string edited;
};

TEST(WininitText, AddsTheEntryToTheRenameSectionAndKeepsEveryOtherByte) {
    const Case cases[] = {
        {"no file yet", "", RenameEdit::Added, "[rename]\r\nNUL=C:\\LAB\\HELD.BIN\r\n"},
        {"other sections and another program's entries",
         "[other]\r\nkeep=1\r\n[rename]\r\nNUL=C:\\OTHER.TMP\r\nC:\\A.NEW=C:\\A.OLD\r\n[z]\r\n",
         RenameEdit::Added,
         "[other]\r\nkeep=1\r\n[rename]\r\nNUL=C:\\LAB\\HELD.BIN\r\nNUL=C:\\OTHER.TMP\r\n"
         "C:\\A.NEW=C:\\A.OLD\r\n[z]\r\n"},
        {"[renamed] is another section", "[renamed]\r\nx=y\r\n", RenameEdit::Added,
         "[renamed]\r\nx=y\r\n[rename]\r\nNUL=C:\\LAB\\HELD.BIN\r\n"},
        {"header in another case after blanks, line feeds only",
         "; note\n \t[ReNaMe]\nC:\\B=C:\\C\n", RenameEdit::Added,
         "; note\n \t[ReNaMe]\nNUL=C:\\LAB\\HELD.BIN\r\nC:\\B=C:\\C\n"},
        {"header as the last line without its end", "[x]\r\n[rename]", RenameEdit::Added,
         "[x]\r\n[rename]\r\nNUL=C:\\LAB\\HELD.BIN\r\n"},
        {"no section and no end to the last line", "[x]\r\na=b", RenameEdit::Added,
         "[x]\r\na=b\r\n[rename]\r\nNUL=C:\\LAB\\HELD.BIN\r\n"},
        {"the first of two rename sections", "[rename]\r\n[rename]\r\n", RenameEdit::Added,
         "[rename]\r\nNUL=C:\\LAB\\HELD.BIN\r\n[rename]\r\n"},
        {"already listed, in another case and with blanks",
         "[rename]\r\n nul = c:\\lab\\held.bin \r\n", RenameEdit::AlreadyScheduled,
         "[rename]\r\n nul = c:\\lab\\held.bin \r\n"},
        {"listed as a rename target is not a deletion", "[rename]\r\nC:\\LAB\\HELD.BIN=C:\\X\r\n",
         RenameEdit::Added, "[rename]\r\nNUL=C:\\LAB\\HELD.BIN\r\nC:\\LAB\\HELD.BIN=C:\\X\r\n"},
        {"listed in another section only", "[other]\r\nNUL=C:\\LAB\\HELD.BIN\r\n[rename]\r\n",
         RenameEdit::Added,
         "[other]\r\nNUL=C:\\LAB\\HELD.BIN\r\n[rename]\r\nNUL=C:\\LAB\\HELD.BIN\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        std::string text = c.text;
        EXPECT_EQ(c.edit, scheduleDeletionIn(text, kPath));
        EXPECT_EQ(c.edited, text);
    }
}

TEST(WininitText, RefusesPathsThatCannotBeWrittenAsAnEntry) {
    const char* const paths[] = {"", "C:\\A.BIN\r\nC:\\WINDOWS\\X.DLL=C:\\EVIL.DLL", "C:\\A\nB",
                                 " C:\\A.BIN", "C:\\A.BIN\t"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        std::string text = "[rename]\r\n";
        EXPECT_EQ(RenameEdit::Refused, scheduleDeletionIn(text, path));
        EXPECT_EQ("[rename]\r\n", text);
    }
    std::string text;
    EXPECT_EQ(RenameEdit::Refused, scheduleDeletionIn(text, std::string("C:\\A\0B", 6)));
}

// A replacement is the line "target=source", with the same placement and
// keeping rules as a deletion.
TEST(WininitText, SchedulesAReplacementAsTargetEqualsSource) {
    const char kTarget[] = "C:\\WINDOWS\\SYSTEM\\MSGSRV32.EXE";
    const char kSource[] = "C:\\WINDOWS\\SYSTEM\\RMX1A.TMP";
    const Case cases[] = {
        {"no file yet", "", RenameEdit::Added,
         "[rename]\r\nC:\\WINDOWS\\SYSTEM\\MSGSRV32.EXE=C:\\WINDOWS\\SYSTEM\\RMX1A.TMP\r\n"},
        {"a deletion and another program's entries stay",
         "[rename]\r\nNUL=C:\\OTHER.TMP\r\n[z]\r\n", RenameEdit::Added,
         "[rename]\r\nC:\\WINDOWS\\SYSTEM\\MSGSRV32.EXE=C:\\WINDOWS\\SYSTEM\\RMX1A.TMP\r\n"
         "NUL=C:\\OTHER.TMP\r\n[z]\r\n"},
        {"already listed, in another case and with blanks",
         "[rename]\r\nc:\\windows\\system\\msgsrv32.exe = C:\\WINDOWS\\SYSTEM\\RMX1A.TMP\r\n",
         RenameEdit::AlreadyScheduled,
         "[rename]\r\nc:\\windows\\system\\msgsrv32.exe = C:\\WINDOWS\\SYSTEM\\RMX1A.TMP\r\n"},
        {"the target's deletion is another entry",
         "[rename]\r\nNUL=C:\\WINDOWS\\SYSTEM\\RMX1A.TMP\r\n", RenameEdit::Added,
         "[rename]\r\nC:\\WINDOWS\\SYSTEM\\MSGSRV32.EXE=C:\\WINDOWS\\SYSTEM\\RMX1A.TMP\r\n"
         "NUL=C:\\WINDOWS\\SYSTEM\\RMX1A.TMP\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        std::string text = c.text;
        EXPECT_EQ(c.edit, scheduleReplacementIn(text, kTarget, kSource));
        EXPECT_EQ(c.edited, text);
    }
    // A line break in either path, or an equals sign that would end the key early.
    const struct {
        const char* target;
        const char* source;
    } refused[] = {
        {"C:\\A.BIN\r\nNUL=C:\\B", kSource},
        {kTarget, "C:\\A\nB"},
        {"C:\\A=B", kSource},
        {"[rename]", kSource},
        {";C:\\A", kSource},
        {"", kSource},
        {kTarget, " C:\\A"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.target);
        std::string text = "[rename]\r\n";
        EXPECT_EQ(RenameEdit::Refused, scheduleReplacementIn(text, row.target, row.source));
        EXPECT_EQ("[rename]\r\n", text);
    }
}

// A cancelled deletion: the text before, whether a line went, the text after.
TEST(WininitText, CancelsADeletionAndKeepsEveryOtherByte) {
    const struct {
        const char* note;
        std::string text;
        bool removed;
        std::string edited;
    } cases[] = {
        {"no file", "", false, ""},
        {"the only entry", "[rename]\r\nNUL=C:\\LAB\\HELD.BIN\r\n", true, "[rename]\r\n"},
        {"among other entries and sections, in another case with blanks",
         "[a]\r\nNUL=C:\\LAB\\HELD.BIN\r\n[rename]\r\nNUL=C:\\OTHER.TMP\r\n nul = c:\\lab\\"
         "held.bin \r\nC:\\A.NEW=C:\\A.OLD\r\n[z]\r\n",
         true,
         "[a]\r\nNUL=C:\\LAB\\HELD.BIN\r\n[rename]\r\nNUL=C:\\OTHER.TMP\r\nC:\\A.NEW=C:\\A.OLD\r\n"
         "[z]\r\n"},
        {"listed twice, the last line without its end",
         "[rename]\nNUL=C:\\LAB\\HELD.BIN\n[RENAME]\nNUL=C:\\LAB\\HELD.BIN", true,
         "[rename]\n[RENAME]\n"},
        {"a replacement onto the path is no deletion",
         "[rename]\r\nC:\\LAB\\HELD.BIN=C:\\NEW.BIN\r\n", false,
         "[rename]\r\nC:\\LAB\\HELD.BIN=C:\\NEW.BIN\r\n"},
        {"another path that begins the same", "[rename]\r\nNUL=C:\\LAB\\HELD.BIN2\r\n", false,
         "[rename]\r\nNUL=C:\\LAB\\HELD.BIN2\r\n"},
        {"[renamed] is another section", "[renamed]\r\nNUL=C:\\LAB\\HELD.BIN\r\n", false,
         "[renamed]\r\nNUL=C:\\LAB\\HELD.BIN\r\n"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(c.removed, cancelDeletionIn(text, kPath)) << c.note;
        EXPECT_EQ(c.edited, text) << c.note;
    }
}

// A cancelled replacement onto the path: whether a line went, the text after,
// and the copies beside the path that it would have moved into place.
TEST(WininitText, CancelsAReplacementOntoThePathAndKeepsEveryOtherByte) {
    const struct {
        const char* note;
        std::string text;
        bool removed;
        std::string edited;
        std::vector<std::string> sources;
    } cases[] = {
        {"the only entry",
         "[rename]\r\nC:\\LAB\\HELD.BIN=C:\\LAB\\RMX1.TMP\r\n",
         true,
         "[rename]\r\n",
         {"C:\\LAB\\RMX1.TMP"}},
        {"among others, in another case with blanks, twice, a source elsewhere kept",
         "[rename]\r\nNUL=C:\\LAB\\HELD.BIN\r\n c:\\lab\\held.bin = c:\\lab\\rmx2.tmp \r\n"
         "C:\\A.NEW=C:\\A.OLD\r\n[RENAME]\nC:\\LAB\\HELD.BIN=C:\\ELSE\\RMX3.TMP",
         true,
         "[rename]\r\nNUL=C:\\LAB\\HELD.BIN\r\nC:\\A.NEW=C:\\A.OLD\r\n[RENAME]\n",
         {"c:\\lab\\rmx2.tmp"}},
        {"the path as the source is no replacement onto it",
         "[rename]\r\nC:\\LAB\\MOVED.BIN=C:\\LAB\\HELD.BIN\r\n",
         false,
         "[rename]\r\nC:\\LAB\\MOVED.BIN=C:\\LAB\\HELD.BIN\r\n",
         {}},
        {"[renamed] is another section",
         "[renamed]\r\nC:\\LAB\\HELD.BIN=C:\\LAB\\R.TMP\r\n",
         false,
         "[renamed]\r\nC:\\LAB\\HELD.BIN=C:\\LAB\\R.TMP\r\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        std::string text = c.text;
        std::vector<std::string> sources;
        EXPECT_EQ(c.removed, cancelReplacementIn(text, kPath, sources));
        EXPECT_EQ(c.edited, text);
        EXPECT_EQ(c.sources, sources);
    }
}

}  // namespace
