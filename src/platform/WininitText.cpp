#include "platform/WininitText.h"

#include "platform/AsciiCase.h"

namespace {

constexpr char kSection[] = "[rename]";
constexpr size_t kSectionLength = sizeof kSection - 1;

// One line of the text: its content [start, end) without the line end, and
// where the next line begins.
struct Line {
    size_t start;
    size_t end;
    size_t next;
};

Line lineAt(const std::string& text, size_t start) {
    size_t newline = text.find('\n', start);
    size_t end = newline == std::string::npos ? text.size() : newline;
    size_t next = newline == std::string::npos ? text.size() : newline + 1;
    if (end > start && text[end - 1] == '\r') --end;
    return {start, end, next};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// [start, end) without blanks at either side.
void trim(const std::string& text, size_t& start, size_t& end) {
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
}

bool isSectionHeader(const std::string& text, const Line& line) {
    size_t start = line.start;
    size_t end = line.end;
    trim(text, start, end);
    return start < end && text[start] == '[';
}

bool isRenameHeader(const std::string& text, const Line& line) {
    size_t start = line.start;
    size_t end = line.end;
    trim(text, start, end);
    return end - start >= kSectionLength &&
           equalIgnoringAsciiCase(text.data() + start, kSection, kSectionLength);
}

// The key and the value of a "<key>=<value>" line, blanks around each dropped;
// false for a line without "=".
bool entryOf(const std::string& text, const Line& line, std::string& key, std::string& value) {
    size_t equals = text.find('=', line.start);
    if (equals == std::string::npos || equals >= line.end) return false;
    size_t keyStart = line.start;
    size_t keyEnd = equals;
    trim(text, keyStart, keyEnd);
    size_t valueStart = equals + 1;
    size_t valueEnd = line.end;
    trim(text, valueStart, valueEnd);
    key = text.substr(keyStart, keyEnd - keyStart);
    value = text.substr(valueStart, valueEnd - valueStart);
    return true;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return equalIgnoringAsciiCase(a, b);
}

// True for a "<key>=<value>" line, blanks around the key and the value allowed.
bool holds(const std::string& text, const Line& line, const std::string& key,
           const std::string& value) {
    std::string lineKey;
    std::string lineValue;
    return entryOf(text, line, lineKey, lineValue) && sameIgnoringCase(lineKey, key) &&
           sameIgnoringCase(lineValue, value);
}

bool writable(const std::string& path) {
    return !path.empty() && path.find_first_of(std::string("\r\n\0", 3)) == std::string::npos &&
           !isBlank(path.front()) && !isBlank(path.back());
}

RenameEdit addRenameEntry(std::string& text, const std::string& key, const std::string& value) {
    const std::string entry = key + "=" + value + "\r\n";
    for (size_t start = 0; start < text.size();) {
        Line header = lineAt(text, start);
        start = header.next;
        if (!isRenameHeader(text, header)) continue;
        for (size_t at = header.next; at < text.size();) {
            Line line = lineAt(text, at);
            if (isSectionHeader(text, line)) break;
            if (holds(text, line, key, value)) return RenameEdit::AlreadyScheduled;
            at = line.next;
        }
        if (header.next == text.size() && text.back() != '\n')
            text += "\r\n" + entry;
        else
            text.insert(header.next, entry);
        return RenameEdit::Added;
    }
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    text += kSection;
    text += "\r\n" + entry;
    return RenameEdit::Added;
}

// Removes each line of a "[rename]" section that `drop` answers true for,
// line end included.
template <typename Drop>
bool removeRenameLines(std::string& text, Drop drop) {
    bool removed = false;
    bool inRename = false;
    for (size_t start = 0; start < text.size();) {
        Line line = lineAt(text, start);
        if (isSectionHeader(text, line)) {
            inRename = isRenameHeader(text, line);
        } else if (inRename && drop(line)) {
            text.erase(line.start, line.next - line.start);
            removed = true;
            continue;
        }
        start = line.next;
    }
    return removed;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

RenameEdit scheduleDeletionIn(std::string& text, const std::string& path) {
    if (!writable(path)) return RenameEdit::Refused;
    return addRenameEntry(text, "NUL", path);
}

RenameEdit scheduleReplacementIn(std::string& text, const std::string& target,
                                 const std::string& source) {
    // An equals sign in the target would end the key early; a target beginning
    // with "[" or ";" would read as a section header or a comment.
    if (!writable(target) || !writable(source) || target.find('=') != std::string::npos ||
        target.front() == '[' || target.front() == ';')
        return RenameEdit::Refused;
    return addRenameEntry(text, target, source);
}

bool cancelDeletionIn(std::string& text, const std::string& path) {
    return removeRenameLines(text,
                             [&](const Line& line) { return holds(text, line, "NUL", path); });
}

bool cancelReplacementIn(std::string& text, const std::string& target,
                         std::vector<std::string>& sources) {
    return removeRenameLines(text, [&](const Line& line) {
        std::string key;
        std::string value;
        if (!entryOf(text, line, key, value) || sameIgnoringCase(key, "NUL") ||
            !sameIgnoringCase(key, target))
            return false;
        const std::string folder = folderOf(key);
        if (!folder.empty() && sameIgnoringCase(folderOf(value), folder)) sources.push_back(value);
        return true;
    });
}
