// quarantine_writer.exe FOLDER STEP: stores the first sample item whole, then
// the second, ending itself with exit code 3 at the store's STEP (0..4, the
// order of QuarantineStep) as a power loss would. Exit code 0: both stored;
// 1: a store failed; 2: bad arguments.
#include <windows.h>

#include <cstdlib>

#include "run/QuarantineFolder.h"
#include "run/QuarantineSamples.h"

namespace {

QuarantineStep stopAt;

void stopHere(QuarantineStep step) {
    if (step == stopAt) ExitProcess(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    stopAt = static_cast<QuarantineStep>(atoi(argv[2]));
    QuarantineFolder folder;
    if (!folder.create(argv[1], 0)) return 1;
    const std::vector<QuarantineItem> items = sampleItems();
    if (folder.store(items[0], kSampleKey).outcome != StoreOutcome::Stored) return 1;
    quarantineSeams::step = stopHere;
    return folder.store(items[1], kSampleKey).outcome == StoreOutcome::Stored ? 0 : 1;
}
