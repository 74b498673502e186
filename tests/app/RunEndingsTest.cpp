// The end of a run as the user meets it: the final box and its icon, the closing
// note, the reboot question and the reboot, through recorded_run, which records
// its message boxes and its reboot call instead of showing or making them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/PlatformInfo.h"
#include "support/LabFiles.h"
#include "support/Processes.h"

namespace {

const char kCaption[] = "Morvanta Trojan.Drevok Remedex 1.0.0";
const char kNotFound[] = "Trojan.Drevok has not been found on your computer.\n";
const char kNote[] =
    "NOTE: Please contact your system administrator to correct the DNS settings that were "
    "overwritten by the Trojan.\n\n\n";
const char kRebootQuestion[] =
    "To clean up all remnants of the threat from your system you must reboot. Press OK to "
    "reboot now.\n";
const std::vector<std::string> kNotRebooted = {
    "The system was not rebooted.",
    "To clean up all remnants of the threat from your system you must reboot."};

// Text as recorded: line feeds written as \n.
std::string recorded(const std::string& text) {
    std::string escaped;
    for (char c : text) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    return escaped;
}

using Record = std::vector<std::string>;  // the tab-separated fields of one line

Record box(const char* owner, const char* type, const std::string& caption,
           const std::string& text) {
    return {"box", owner, type, caption, text};
}

// Runs recorded_run with `words` in `folder` and answers its records.
std::vector<Record> recordedRun(const std::string& words, const TempFolder& folder,
                                HANDLE token = nullptr) {
    ChildProcess run;
    EXPECT_TRUE(run.start("\"" + labProgram("recorded_run.exe") + "\" " + words,
                          folder.path().c_str(), token));
    EXPECT_TRUE(run.wait(300000)) << "the run did not end";
    EXPECT_EQ(0u, run.exitCode());
    std::vector<Record> records;
    if (!fileExists(folder.file("recorded.txt"))) return records;
    for (const std::string& line : readLines(folder.file("recorded.txt"))) {
        Record fields;
        std::stringstream stream(line);
        for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
        records.push_back(fields);
    }
    return records;
}

TEST(RunEndings, TheFinalBoxIconAndTheClosingNote) {
    // Only the NT family has tokens, and so a rights stop.
    UniqueHandle restricted;
    if (runningOnNT()) {
        restricted = denyOnlyAdministratorsToken();
        ASSERT_TRUE(restricted);
    }
    const std::string note = recorded(kNote);
    const Record noteBox = box("app", "00000030", "recorded_run", note);
    const struct {
        const char* name;
        const char* words;
        bool restrictedToken;
        Record finalBox;
        bool closingNote;
    } rows[] = {
        {"nothing found", "", false, box("none", "00000040", kCaption, recorded(kNotFound)), false},
        {"nothing found, cancelled", "cancelled", false,
         box("none", "00000030", kCaption,
             recorded("Trojan.Drevok has not been found on your computer, but the scan\n"
                      "was cancelled before it finished. The virus may still be present on "
                      "the machine.\n")),
         false},
        {"found", "found", false,
         box("none", "00000010", kCaption,
             recorded("Trojan.Drevok has been successfully removed\nfrom your computer!\n")),
         true},
        {"found, cancelled", "found cancelled", false,
         box("none", "00000030", kCaption,
             recorded("Trojan.Drevok has been successfully removed\nfrom your computer!\n")),
         true},
        {"rights stop", "rights", true,
         box("none", "00000030", kCaption,
             recorded("You do not have Administrator rights to run the tool.\nPlease contact "
                      "your Network Administrator for more information.\n")),
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.restrictedToken && !restricted) continue;
        TempFolder folder;
        std::vector<Record> records =
            recordedRun(std::string("/START /NOFILESCAN ") + row.words, folder,
                        row.restrictedToken ? restricted.get() : nullptr);
        ASSERT_FALSE(records.empty());
        Record finalBox = records[0];
        ASSERT_EQ(row.finalBox.size(), finalBox.size()) << "the first record is the final box";
        // Only the outcome lines: the counts below them are the report's own test.
        finalBox[4] = finalBox[4].substr(0, row.finalBox[4].size());
        EXPECT_EQ(row.finalBox, finalBox);
        std::vector<Record> expected = {records[0]};
        if (row.closingNote) expected.push_back(noteBox);
        EXPECT_EQ(expected, records);
    }
}

TEST(RunEndings, TheRebootStep) {
    const Record question = box("app", "00000031", "recorded_run", recorded(kRebootQuestion));
    const Record reboot = {"reboot", "00000002", "00000013", "The tool initiated a system reboot."};
    const struct {
        const char* name;
        const char* words;
        bool asked;
        bool rebooted;
    } rows[] = {
        {"OK reboots", "/START pending", true, true},
        {"Cancel does not", "/START pending answer-cancel", true, false},
        {"silent mode reboots without asking", "/S pending", false, true},
        {"unless told not to", "/S /NOSILENTREBOOT pending", false, false},
        {"nothing pending, nothing asked", "/S found", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        std::vector<Record> records = recordedRun(std::string("/NOFILESCAN ") + row.words, folder);
        std::vector<Record> reboots;
        std::vector<Record> questions;
        for (const Record& r : records) {
            if (r[0] == "reboot") reboots.push_back(r);
            if (r[0] == "box" && r[4] == question[4]) questions.push_back(r);
        }
        EXPECT_EQ(row.asked ? std::vector<Record>{question} : std::vector<Record>{}, questions);
        EXPECT_EQ(row.rebooted ? std::vector<Record>{reboot} : std::vector<Record>{}, reboots);
        if (row.rebooted && row.asked) {
            EXPECT_EQ(reboot, records.back());
        }
        std::vector<std::string> log = readLines(folder.file("Tarvolin.log"));
        ASSERT_GE(log.size(), 2u);
        if (row.rebooted) {
            EXPECT_EQ("The tool initiated a system reboot.", log.back());
        } else if (row.asked || std::string(row.words).find("pending") != std::string::npos) {
            EXPECT_EQ(kNotRebooted, std::vector<std::string>(log.end() - 2, log.end()));
        } else {
            EXPECT_EQ("No files were scanned by the tool.", log.back());
        }
    }
}

}  // namespace
