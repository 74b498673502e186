// An infected file of the lab, quarantined: the item file that holds it is not
// found by the tool's own matcher, and holds neither signature's bytes
// anywhere (another scanner's windows may lie elsewhere).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/FileSignatures.h"
#include "files/FileTestSupport.h"
#include "run/QuarantineSamples.h"
#include "run/RunState.h"
#include "support/LabFiles.h"

namespace {

TEST(QuarantineSample, AnInfectedFileQuarantinedIsNoLongerFound) {
    const struct {
        const char* note;
        std::string infected;
    } cases[] = {
        {"the file pattern in group 1's window", infectedBytes(27584, plainFilePattern(), 27072)},
        {"the body pattern in a small file", infectedSmallBytes()},
    };
    TempFolder folder;
    RunState run;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        const std::string original = folder.file("infected.exe");
        ASSERT_TRUE(writeFile(original, c.infected));
        ASSERT_TRUE(matchFileSignatures(run, original.c_str())) << "the fixture must be found";

        QuarantineItem item;
        item.computer = kSampleComputer;
        item.origin = original;
        item.content.assign(c.infected.begin(), c.infected.end());
        const std::vector<uint8_t> bytes = encodeItem(item, kSampleKey);
        const std::string stored = folder.file("00000001.rdq");
        ASSERT_TRUE(writeFile(stored, std::string(bytes.begin(), bytes.end())));
        EXPECT_FALSE(matchFileSignatures(run, stored.c_str()));
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(std::string::npos, text.find(plainFilePattern()));
        EXPECT_EQ(std::string::npos, text.find(plainBodyPattern()));
    }
}

}  // namespace
