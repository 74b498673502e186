#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/DriveWalk.h"
#include "files/FileTestSupport.h"
#include "platform/ComputerName.h"
#include "run/MachineSecret.h"
#include "run/QuarantineFolder.h"
#include "run/RunState.h"
#include "support/LogCapture.h"

namespace {

// Every item the folder lists, decoded with this machine's secret.
std::vector<QuarantineItem> itemsIn(const std::string& folderPath) {
    std::vector<QuarantineItem> items;
    QuarantineFolder folder;
    uint8_t secret[kMachineSecretSize];
    if (!folder.openExisting(folderPath) || machineSecret(secret) == SecretOutcome::Failed)
        return items;
    for (const ManifestEntry& entry : folder.readManifest().entries) {
        std::vector<uint8_t> bytes;
        QuarantineItem item;
        if (folder.readItem(entry.fileName, bytes) &&
            decodeItem(bytes.data(), bytes.size(), secret, computerName(), item) == ItemCheck::Good)
            items.push_back(item);
    }
    return items;
}

class Keeping : public FileTest {};

// A deleted file and a file in use (scheduled) are each kept whole first, with
// their attributes and times.
TEST_F(Keeping, EveryOriginalIsKeptBeforeItGoes) {
    TempFolder tree;
    TempFolder store;
    const std::string deleted = tree.file("deleted.bin");
    const std::string held = tree.file("held.bin");
    ASSERT_TRUE(writeInfectedSmall(deleted));
    ASSERT_TRUE(writeInfectedSmall(held));
    SetFileAttributesA(deleted.c_str(), FILE_ATTRIBUTE_HIDDEN);
    WIN32_FILE_ATTRIBUTE_DATA before;
    ASSERT_TRUE(GetFileAttributesExA(deleted.c_str(), GetFileExInfoStandard, &before));
    LogCapture capture;
    ASSERT_TRUE(capture.run().quarantine.open(store.file("q"), 0));
    {
        HeldFile holder(held, "read");
        ASSERT_TRUE(holder.held());
        scanFolder(capture.run(), WalkSettings{false, nullptr, false, nullptr},
                   tree.path().c_str());
    }
    EXPECT_FALSE(fileExists(deleted));
    EXPECT_EQ(1u, capture.counters().filesDeleted);
    EXPECT_EQ(1u, capture.counters().filesPendingReboot);
    EXPECT_EQ(2u, capture.run().quarantine.kept());
    std::vector<QuarantineItem> items = itemsIn(store.file("q"));
    ASSERT_EQ(2u, items.size());
    for (const QuarantineItem& item : items) {
        SCOPED_TRACE(item.origin);
        EXPECT_EQ(ItemKind::File, item.kind);
        EXPECT_EQ(infectedSmallBytes(), std::string(item.content.begin(), item.content.end()));
        if (item.origin == deleted) {
            EXPECT_EQ(before.dwFileAttributes, item.attributes);
            EXPECT_EQ(fileTimeTicks(before.ftLastWriteTime), item.writeTime);
            EXPECT_EQ(fileTimeTicks(before.ftCreationTime), item.creationTime);
        } else {
            EXPECT_EQ(held, item.origin);
        }
    }
}

// Nothing is lost: when the quarantine cannot take an original (its size limit
// here, a full disk or a lost share alike), the file stays exactly as it was.
TEST_F(Keeping, AnOriginalThatCannotBeKeptIsLeftAsItWas) {
    TempFolder tree;
    TempFolder store;
    const std::string infected = tree.file("infected.bin");
    ASSERT_TRUE(writeInfectedSmall(infected));
    for (bool usable : {true, false}) {
        SCOPED_TRACE(usable ? "a size limit too small" : "a folder that cannot be made");
        LogCapture capture;
        const std::string folder = usable ? store.file("small") : store.file("missing\\q");
        EXPECT_EQ(usable, capture.run().quarantine.open(folder, usable ? 64 : 0));
        scanFolder(capture.run(), WalkSettings{false, nullptr, false, nullptr},
                   tree.path().c_str());
        EXPECT_EQ(infectedSmallBytes(), readFile(infected));
        EXPECT_EQ(std::vector<std::string>{"The file \"" + infected +
                                           "\" was left as it was: it could not be kept in the "
                                           "quarantine."},
                  capture.lines());
        EXPECT_EQ(1u, capture.counters().filesUndeletable);
        EXPECT_EQ(0u, capture.counters().filesDeleted);
    }
}

// A detection-only run with a quarantine copies what it finds and changes nothing.
TEST_F(Keeping, ADetectionOnlyRunCopiesWhatItFinds) {
    TempFolder tree;
    TempFolder store;
    const std::string infected = tree.file("infected.bin");
    ASSERT_TRUE(writeInfectedSmall(infected));
    LogCapture capture;
    capture.run().actions.withholdChanges();
    ASSERT_TRUE(capture.run().quarantine.open(store.file("q"), 0));
    scanFolder(capture.run(), WalkSettings{false, nullptr, false, nullptr}, tree.path().c_str());
    EXPECT_EQ(infectedSmallBytes(), readFile(infected));
    std::vector<QuarantineItem> items = itemsIn(store.file("q"));
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(infected, items[0].origin);
    EXPECT_EQ(0u, capture.run().actions.changesMade());
}

}  // namespace
