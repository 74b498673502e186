#include <gtest/gtest.h>

#include "app/ResultCode.h"

namespace {

// When several things hold at once, the one a deployment system must act on
// first decides.
TEST(ResultCode, TheMostUrgentOutcomeDecides) {
    struct Row {
        const char* note;
        bool reported, rightsMissing, rebootStarted;
        uint32_t undeletable, cancelled, rebootNeeded;
        uint32_t code;
        uint32_t systemFilesLeft = 0, processesLeftRunning = 0;
        bool detectOnly = false;
        uint32_t found = 0;
    } const rows[] = {
        {"nothing found or all removed", true, false, false, 0, 0, 0, 0},
        {"no run reached its report", false, false, false, 0, 0, 0, 1223},
        {"rights stop", true, true, false, 0, 0, 0, 5},
        {"files left", true, false, false, 2, 0, 0, 1},
        {"files left outrank a cancel and a pending restart", true, false, false, 1, 1, 1, 1},
        {"cancelled", true, false, false, 0, 1, 0, 1223},
        {"cancelled outranks a pending restart", true, false, false, 0, 1, 1, 1223},
        {"restart pending, not done", true, false, false, 0, 0, 1, 3010},
        {"restart started", true, false, true, 0, 0, 1, 1641},
        {"system file left", true, false, false, 0, 0, 0, 1, 1, 0},
        {"process left running outranks a cancel and a restart", true, false, true, 0, 1, 1, 1, 0,
         1},
        {"rights stop outranks what was left", true, true, false, 0, 0, 0, 5, 1, 1},
        {"detection only, found", true, false, false, 0, 0, 0, 2, 0, 0, true, 1},
        {"detection only, not found", true, false, false, 0, 0, 0, 0, 0, 0, true, 0},
        {"detection only, cancelled after a finding", true, false, false, 0, 1, 0, 1223, 0, 0, true,
         1},
        {"detection only, no rights", true, true, false, 0, 0, 0, 5, 0, 0, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        RunEnding ending;
        ending.reported = row.reported;
        ending.rightsMissing = row.rightsMissing;
        ending.rebootStarted = row.rebootStarted;
        ending.detectOnly = row.detectOnly;
        RunCounters counters = {};
        counters.threatFound = row.found;
        counters.filesUndeletable = row.undeletable;
        counters.scanCancelled = row.cancelled;
        counters.rebootNeeded = row.rebootNeeded;
        counters.systemFilesLeft = row.systemFilesLeft;
        counters.processesLeftRunning = row.processesLeftRunning;
        EXPECT_EQ(row.code, static_cast<uint32_t>(resultCode(ending, counters)));
    }
}

// A restore: its own codes, from what it did with the items.
TEST(ResultCode, ARestoreSaysWhetherEveryItemIsBack) {
    struct Row {
        const char* note;
        bool reported, rightsMissing, unreadable;
        uint32_t cancelled, putBack, inPlace, refused;
        uint32_t code;
    } const rows[] = {
        {"all put back or in place", true, false, false, 0, 2, 1, 0, 0},
        {"an empty quarantine", true, false, false, 0, 0, 0, 0, 0},
        {"one refused", true, false, false, 0, 2, 0, 1, 13},
        {"no rights", true, true, false, 0, 0, 0, 0, 5},
        {"the quarantine unreadable", true, false, true, 0, 0, 0, 0, 1223},
        {"cancelled part way", true, false, false, 1, 1, 0, 0, 1223},
        {"cancelled outranks a refusal", true, false, false, 1, 0, 0, 1, 1223},
        {"never reported", false, false, false, 0, 0, 0, 0, 1223},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        RunEnding ending;
        ending.reported = row.reported;
        ending.rightsMissing = row.rightsMissing;
        ending.restore.run = true;
        ending.restore.unreadable = row.unreadable;
        ending.restore.putBack = row.putBack;
        ending.restore.alreadyInPlace = row.inPlace;
        ending.restore.refused = row.refused;
        RunCounters counters = {};
        counters.scanCancelled = row.cancelled;
        EXPECT_EQ(row.code, static_cast<uint32_t>(resultCode(ending, counters)));
    }
}

}  // namespace
