#include "files/PendingRenames.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace {

constexpr char kNtPrefix[] = "\\??\\";
constexpr size_t kNtPrefixLength = sizeof kNtPrefix - 1;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(const std::string& a, size_t from, const std::string& b) {
    if (a.size() - from != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (lowerAscii(a[from + i]) != lowerAscii(b[i])) return false;
    return true;
}

bool names(const std::string& source, const std::string& path) {
    if (source.compare(0, kNtPrefixLength, kNtPrefix) == 0 &&
        equalIgnoringCase(source, kNtPrefixLength, path))
        return true;
    return equalIgnoringCase(source, 0, path);
}

// The string from `at` to its zero (or the data's end), and where the next begins.
std::string stringAt(const std::string& data, size_t& at) {
    size_t zero = data.find('\0', at);
    if (zero == std::string::npos) zero = data.size();
    std::string text = data.substr(at, zero - at);
    at = zero + 1;
    return text;
}

}  // namespace

bool cancelPendingDeletionIn(std::string& data, const std::string& path) {
    std::vector<std::pair<std::string, std::string>> kept;
    bool removed = false;
    for (size_t at = 0; at < data.size();) {
        std::string source = stringAt(data, at);
        if (source.empty()) break;
        std::string target = at <= data.size() ? stringAt(data, at) : std::string();
        if (target.empty() && names(source, path))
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
