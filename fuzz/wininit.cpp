// The WININIT.INI editor over any file and path. The input's first byte is the
// path's length, the path follows, the rest is the file. An added entry must be
// the only change (every other byte kept), and the same path again must find it;
// the same holds for a replacement with the path as its target. Taking back a
// replacement onto the path only shortens the text, and again finds none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WininitText.h"

namespace {

size_t commonPrefix(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

size_t commonSuffix(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return n;
}

// True when `edited` is `original` with one of the allowed pieces inserted.
bool onlyInserted(const std::string& original, const std::string& edited,
                  const std::string& entry) {
    if (edited.size() <= original.size()) return false;
    size_t inserted = edited.size() - original.size();
    size_t prefix = commonPrefix(original, edited);
    size_t suffix = commonSuffix(original, edited);
    if (prefix + suffix < original.size()) return false;
    const std::string pieces[] = {entry, "\r\n" + entry, "[rename]\r\n" + entry,
                                  "\r\n[rename]\r\n" + entry};
    for (size_t at = original.size() - (suffix < original.size() ? suffix : original.size());
         at <= prefix; ++at)
        for (const std::string& piece : pieces)
            if (piece.size() == inserted && edited.compare(at, inserted, piece) == 0) return true;
    return false;
}

// An added entry is the only change, and the same edit again finds it; any
// other answer leaves the text alone.
template <typename Edit>
void checkEdit(const std::string& original, const std::string& entry, Edit edit) {
    std::string text = original;
    if (edit(text) != RenameEdit::Added) {
        if (text != original) __builtin_trap();
        return;
    }
    if (!onlyInserted(original, text, entry)) __builtin_trap();
    std::string again = text;
    if (edit(again) != RenameEdit::AlreadyScheduled || again != text) __builtin_trap();
}

void checkReplacementCancel(const std::string& original, const std::string& path) {
    std::string text = original;
    std::vector<std::string> sources;
    if (!cancelReplacementIn(text, path, sources)) {
        if (text != original || !sources.empty()) __builtin_trap();
        return;
    }
    if (text.size() >= original.size()) __builtin_trap();
    std::string again = text;
    if (cancelReplacementIn(again, path, sources) || again != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t pathLength = data[0] < size - 1 ? data[0] : size - 1;
    const std::string path(reinterpret_cast<const char*>(data) + 1, pathLength);
    const std::string original(reinterpret_cast<const char*>(data) + 1 + pathLength,
                               size - 1 - pathLength);
    const std::string source = "C:\\RMX1.TMP";
    checkEdit(original, "NUL=" + path + "\r\n",
              [&](std::string& text) { return scheduleDeletionIn(text, path); });
    checkEdit(original, path + "=" + source + "\r\n",
              [&](std::string& text) { return scheduleReplacementIn(text, path, source); });
    checkReplacementCancel(original, path);
    return 0;
}
