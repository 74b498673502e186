#include "files/PendingRenames.h"

#include <cstddef>
#include <utility>

#include "platform/AsciiCase.h"

namespace {

constexpr char kNtPrefix[] = "\\??\\";
constexpr size_t kNtPrefixLength = sizeof kNtPrefix - 1;

bool equalIgnoringCase(const std::string& a, size_t from, const std::string& b) {
    return a.size() - from == b.size() &&
           equalIgnoringAsciiCase(a.data() + from, b.data(), b.size());
}

std::string withoutPrefix(const std::string& name) {
    return name.compare(0, kNtPrefixLength, kNtPrefix) == 0 ? name.substr(kNtPrefixLength) : name;
}

bool names(const std::string& source, const std::string& path) {
    if (source.compare(0, kNtPrefixLength, kNtPrefix) == 0 &&
        equalIgnoringCase(source, kNtPrefixLength, path))
        return true;
    return equalIgnoringCase(source, 0, path);
}

std::string folderOf(const std::string& name) {
    const size_t slash = name.rfind('\\');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// The string from `at` to its zero (or the data's end), and where the next begins.
std::string stringAt(const std::string& data, size_t& at) {
    size_t zero = data.find('\0', at);
    if (zero == std::string::npos) zero = data.size();
    std::string text = data.substr(at, zero - at);
    at = zero + 1;
    return text;
}

// Rebuilds the list without the pairs `drop` answers true for.
template <typename Drop>
bool removePairs(std::string& data, Drop drop) {
    std::vector<std::pair<std::string, std::string>> kept;
    bool removed = false;
    for (size_t at = 0; at < data.size();) {
        std::string source = stringAt(data, at);
        if (source.empty()) break;
        std::string target = at <= data.size() ? stringAt(data, at) : std::string();
        if (drop(source, target))
            removed = true;
        else
            kept.emplace_back(std::move(source), std::move(target));
    }
    if (!removed) return false;
    std::string rebuilt;
    for (const auto& pair : kept) {
        rebuilt.append(pair.first).push_back('\0');
        rebuilt.append(pair.second).push_back('\0');
    }
    rebuilt.push_back('\0');
    data = std::move(rebuilt);
    return true;
}

}  // namespace

bool cancelPendingDeletionIn(std::string& data, const std::string& path) {
    return removePairs(data, [&](const std::string& source, const std::string& target) {
        return target.empty() && names(source, path);
    });
}

bool cancelPendingReplacementIn(std::string& data, const std::string& path,
                                std::vector<std::string>& sources) {
    return removePairs(data, [&](const std::string& source, const std::string& target) {
        const std::string onto = target.compare(0, 1, "!") == 0 ? target.substr(1) : target;
        if (onto.empty() || !names(onto, path)) return false;
        const std::string from = withoutPrefix(source);
        const std::string folder = folderOf(withoutPrefix(onto));
        if (!folder.empty() && equalIgnoringCase(folderOf(from), 0, folder))
            sources.push_back(from);
        return true;
    });
}
