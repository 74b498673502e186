// The ZIP reader over any archive: the directory is listed and planned, the
// plan held to its promises (within the budget; no two names Windows would take
// for one; the scratch name free), and every entry of an accepted plan that
// does not overlap another extracted into a sink that holds the reader to its
// promises (never more than the declared size; on success exactly that size,
// with the directory's CRC-32).
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/ArchivePlan.h"
#include "engine/ZipReader.h"

namespace {

class CheckingSink : public zip::Sink {
public:
    explicit CheckingSink(uint32_t declared) : declared_(declared) {}

    bool write(const uint8_t* bytes, size_t count) override {
        if (count > declared_ - received_) std::abort();
        crc_ = crc32(crc_, bytes, static_cast<uInt>(count));
        received_ += static_cast<uint32_t>(count);
        return true;
    }

    uint32_t received() const { return received_; }
    uLong crc() const { return crc_; }

private:
    uint32_t declared_;
    uint32_t received_ = 0;
    uLong crc_ = crc32(0, nullptr, 0);
};

void checkPlan(const zip::Plan& plan, const std::vector<zip::Entry>& entries) {
    if (plan.files.size() + plan.folders.size() > zip::kMostRecords) std::abort();
    if (plan.bytesToWrite > zip::kMostDeclaredBytes) std::abort();
    std::set<std::string> names = {zip::foldedPath("defs.dat")};
    for (const zip::PlannedFile& file : plan.files) {
        if (plan.verdicts[file.entry] != zip::Verdict::write) std::abort();
        if (!zip::isSafeName(entries[file.entry].name) || file.path.size() > 200) std::abort();
        if (!names.insert(zip::foldedPath(file.path)).second) std::abort();
    }
    for (const std::string& folder : plan.folders)
        if (!names.insert(zip::foldedPath(folder)).second) std::abort();
    if (names.count(zip::foldedPath(plan.scratchName))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A block of exactly the archive's size, so that any read beyond it is caught.
    std::unique_ptr<uint8_t[]> archive(new uint8_t[size]);
    std::copy(data, data + size, archive.get());
    std::vector<zip::Entry> entries;
    if (!zip::readDirectory(archive.get(), size, entries)) return 0;
    const zip::Plan plan = zip::planExtraction(archive.get(), size, entries, 200, {"defs.dat"});
    if (!plan.accepted) return 0;
    checkPlan(plan, entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        const zip::Entry& entry = entries[i];
        if (plan.verdicts[i] == zip::Verdict::overlapping) continue;
        CheckingSink sink(entry.size);
        if (zip::extract(archive.get(), size, entry, sink) != zip::Extraction::ok) continue;
        if (sink.received() != entry.size || sink.crc() != entry.crc) std::abort();
    }
    return 0;
}
