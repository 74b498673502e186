#include "engine/ArchivePlan.h"

#include <algorithm>
#include <unordered_map>

namespace zip {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCased(std::string text) {
    for (char& c : text) c = asciiUpper(c);
    return text;
}

struct Span {
    uint64_t begin;
    uint64_t end;
    size_t entry;
};

// An entry whose bytes overlap another's can only be there to write the same
// data many times over: every one of them is refused.
void refuseOverlaps(std::vector<Span> spans, std::vector<Verdict>& verdicts) {
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    uint64_t furthestEnd = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        bool earlier = i > 0 && spans[i].begin < furthestEnd;
        bool later = i + 1 < spans.size() && spans[i + 1].begin < spans[i].end;
        furthestEnd = std::max(furthestEnd, spans[i].end);
        if (earlier || later) verdicts[spans[i].entry] = Verdict::overlapping;
    }
}

// Every name the extraction makes, folded, and whether it is a folder.
class Names {
public:
    void reserve(const std::string& path) { taken_[foldedPath(path)] = false; }
    bool taken(const std::string& path) const { return taken_.count(foldedPath(path)) != 0; }

    // False, adding nothing, when the path or one of its folders clashes with
    // an earlier name; otherwise adds the folders new to `folders`.
    bool add(const std::string& path, bool isFolder, std::vector<std::string>& folders) {
        const std::string folded = upperCased(path);
        for (size_t at = folded.find('\\'); at != std::string::npos;
             at = folded.find('\\', at + 1)) {
            auto found = taken_.find(folded.substr(0, at));
            if (found != taken_.end() && !found->second) return false;
        }
        auto self = taken_.find(folded);
        if (self != taken_.end() && (!isFolder || !self->second)) return false;
        for (size_t at = folded.find('\\'); at != std::string::npos; at = folded.find('\\', at + 1))
            if (taken_.emplace(folded.substr(0, at), true).second)
                folders.push_back(path.substr(0, at));
        if (taken_.emplace(folded, isFolder).second && isFolder) folders.push_back(path);
        return true;
    }

private:
    std::unordered_map<std::string, bool> taken_;
};

// The entry's verdict from its record alone (name, path room, method, bounds).
Verdict judgeRecord(const uint8_t* archive, size_t archiveSize, const Entry& entry, size_t pathRoom,
                    std::string& path) {
    if (!isSafeName(entry.name)) return Verdict::unsafeName;
    path = storedPath(entry.name);
    bool isFolder = isSeparator(entry.name.back());
    if (isFolder) path.pop_back();
    if (path.size() > pathRoom) return Verdict::tooLong;
    if (isFolder) return Verdict::folder;
    if (!isSupported(entry)) return Verdict::unsupported;
    uint64_t begin, end;
    if (!span(archive, archiveSize, entry, begin, end)) return Verdict::outOfBounds;
    return Verdict::write;
}

}  // namespace

std::string storedPath(const std::string& name) {
    std::string path;
    size_t start = 0;
    for (;;) {
        size_t separator = name.find_first_of("/\\", start);
        std::string part = name.substr(start, separator - start);
        part.erase(part.find_last_not_of(". ") + 1);
        path += part;
        if (separator == std::string::npos) return path;
        path += '\\';
        start = separator + 1;
    }
}

std::string foldedPath(const std::string& path) { return upperCased(storedPath(path)); }

Plan planExtraction(const uint8_t* archive, size_t archiveSize, const std::vector<Entry>& entries,
                    size_t pathRoom, const std::vector<std::string>& reserved) {
    Plan plan;
    if (entries.size() > kMostRecords) return plan;
    uint64_t declared = 0;
    for (const Entry& entry : entries) declared += entry.size;
    if (declared > kMostDeclaredBytes) return plan;

    plan.verdicts.resize(entries.size());
    std::vector<std::string> paths(entries.size());
    std::vector<Span> spans;
    for (size_t i = 0; i < entries.size(); ++i) {
        plan.verdicts[i] = judgeRecord(archive, archiveSize, entries[i], pathRoom, paths[i]);
        Span bytes{0, 0, i};
        if ((plan.verdicts[i] == Verdict::write || plan.verdicts[i] == Verdict::folder) &&
            span(archive, archiveSize, entries[i], bytes.begin, bytes.end))
            spans.push_back(bytes);
    }
    refuseOverlaps(std::move(spans), plan.verdicts);

    Names names;
    for (const std::string& name : reserved) names.reserve(name);
    for (size_t i = 0; i < entries.size(); ++i) {
        Verdict& verdict = plan.verdicts[i];
        if (verdict != Verdict::write && verdict != Verdict::folder) continue;
        if (!names.add(paths[i], verdict == Verdict::folder, plan.folders)) {
            verdict = Verdict::collision;
            continue;
        }
        if (verdict == Verdict::write) {
            plan.files.push_back({i, paths[i]});
            plan.bytesToWrite += entries[i].size;
        }
    }
    if (plan.files.size() + plan.folders.size() > kMostRecords) return plan;

    for (unsigned n = 0; plan.scratchName.empty(); ++n) {
        std::string candidate = "~part" + std::to_string(n) + ".tmp";
        if (!names.taken(candidate)) plan.scratchName = candidate;
    }
    plan.accepted = true;
    return plan;
}

}  // namespace zip
