#include <gtest/gtest.h>

#include <string>

#include "support/LogCapture.h"

namespace {

TEST(RunLog, LinesEndWithCrLfAndReportLinesWithLf) {
    LogCapture capture;
    RunLog& log = capture.run().log;
    log.message("first %s", "line");
    log.report("%s", "");
    log.report("counted %d", 3);
    log.message("The tool was executed in silent mode.\r\n");
    EXPECT_EQ("\ncounted 3\n", capture.report());
    const std::vector<std::string> expected = {"first line", "", "counted 3",
                                               "The tool was executed in silent mode.", ""};
    EXPECT_EQ(expected, capture.lines());
}

TEST(RunLog, AnOverlongLineIsCutToFitTheBuffer) {
    LogCapture capture;
    std::string path(3000, 'x');
    capture.run().log.message("%s", path.c_str());
    std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(kLineBufferSize - 3, lines[0].size());
}

TEST(RunLog, ReplacesAnEarlierReadOnlyLog) {
    TempFolder folder;
    std::string path = folder.file("old.log");
    ASSERT_TRUE(writeFile(path, "left over from an earlier run\r\n"));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    {
        RunLog log;
        log.open(path.c_str());
        log.message("new");
    }
    EXPECT_EQ("new\r\n", readFile(path));
}

// Runs in one process, each with its own state: a log that could not be
// created, then one that could.
TEST(RunLog, EachRunStartsItsOwnReportAndLog) {
    TempFolder folder;
    const std::string unreachable = folder.file("missing\\run.log");
    const std::string good = folder.file("run.log");
    const struct {
        const std::string* path;
        const char* report;
    } runs[] = {
        {&good, "first\n"},
        {&unreachable, "The log file could not be created.\nsecond\n"},
        {&good, "third\n"},
    };
    const char* lines[] = {"first", "second", "third"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i]);
        RunState run;
        run.log.open(runs[i].path->c_str());
        run.log.report("%s", lines[i]);
        run.log.close();
        EXPECT_EQ(runs[i].report, run.log.reportText());
    }
    EXPECT_EQ("third\r\n", readFile(good));
}

}  // namespace
