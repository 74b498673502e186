#include "run/WalkPacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/RunState.h"
#include "support/RecordingHost.h"

namespace {

enum class Call { EntryDone, SlowStep };

struct Step {
    DWORD at;  // the host's clock when the call is made
    Call call;
    const char* path;
};

struct Case {
    const char* note;
    DWORD start;  // the clock when the walk begins
    std::vector<Step> steps;
    std::vector<std::string> shown;
    int rounds;
};

TEST(WalkPacer, RoundsAndPathsFollowTheClock) {
    const DWORD interval = WalkPacer::kInterval;
    const Case cases[] = {
        {"entries within the interval get nothing",
         0,
         {{0, Call::EntryDone, "a"}, {interval - 1, Call::EntryDone, "b"}},
         {},
         0},
        {"the first entry after an interval is shown with a round",
         0,
         {{interval - 1, Call::EntryDone, "a"},
          {interval, Call::EntryDone, "b"},
          {interval + 1, Call::EntryDone, "c"}},
         {"b"},
         1},
        {"the next interval counts from the last round",
         0,
         {{interval, Call::EntryDone, "a"},
          {2 * interval - 1, Call::EntryDone, "b"},
          {2 * interval, Call::EntryDone, "c"}},
         {"a", "c"},
         2},
        {"a slow step is shown at once, and restarts the interval",
         0,
         {{1, Call::SlowStep, "a"},
          {interval, Call::EntryDone, "b"},
          {interval + 1, Call::SlowStep, "c"},
          {interval + 2, Call::EntryDone, "d"}},
         {"a", "c"},
         2},
        {"the tick count's wrap is one interval like any other",
         0xFFFFFFF0u,
         {{interval - 17, Call::EntryDone, "a"}, {interval - 16, Call::EntryDone, "b"}},
         {"b"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        RecordingHost host;
        host.now = c.start;
        RunState run(&host);
        WalkPacer pacer(run, &host);
        for (const Step& step : c.steps) {
            host.now = step.at;
            if (step.call == Call::SlowStep)
                pacer.slowStepAhead(step.path);
            else
                pacer.entryDone(step.path);
        }
        EXPECT_EQ(c.shown, host.statuses);
        EXPECT_EQ(c.rounds, host.rounds);
    }
}

}  // namespace
