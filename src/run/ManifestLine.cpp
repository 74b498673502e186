#include "run/ManifestLine.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/Sha256.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

bool needsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

std::string escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (needsEscape(c)) {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only the escapes escaped() makes: any other spelling of a byte is refused,
// so that a line has one reading.
bool unescaped(const std::string& field, std::string& out) {
    out.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(field[i]);
        if (needsEscape(c) && c != '%') return false;
        if (c != '%') {
            out += field[i];
            continue;
        }
        if (i + 2 >= field.size()) return false;
        int high = hexValue(field[i + 1]), low = hexValue(field[i + 2]);
        if (high < 0 || low < 0) return false;
        unsigned char byte = static_cast<unsigned char>(high << 4 | low);
        if (!needsEscape(byte)) return false;
        out += static_cast<char>(byte);
        i += 2;
    }
    return true;
}

std::string lineCheck(const std::string& text) {
    Sha256 digest;
    digest.add(text.data(), text.size());
    uint8_t sum[kSha256Size];
    digest.finish(sum);
    char hex[9];
    snprintf(hex, sizeof hex, "%02x%02x%02x%02x", sum[0], sum[1], sum[2], sum[3]);
    return hex;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> parts(1);
    for (char c : line) {
        if (c == '\t')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

}  // namespace

bool isItemFileName(const std::string& fileName) {
    if (fileName.size() != 12 || fileName.compare(8, 4, ".rdq") != 0) return false;
    for (size_t i = 0; i < 8; ++i)
        if (fileName[i] < '0' || fileName[i] > '9') return false;
    return true;
}

std::string formatManifestLine(const ManifestEntry& entry) {
    std::string text = entry.fileName + '\t' + std::to_string(static_cast<int>(entry.kind)) + '\t' +
                       escaped(entry.origin) + '\t' + escaped(entry.name);
    return text + '\t' + lineCheck(text) + "\r\n";
}

bool parseManifestLine(const std::string& line, ManifestEntry& out) {
    std::vector<std::string> parts = fields(line);
    if (parts.size() != 5 || !isItemFileName(parts[0]) || parts[1].size() != 1 ||
        parts[1][0] < '1' || parts[1][0] > '7')
        return false;
    const std::string text = line.substr(0, line.size() - parts[4].size() - 1);
    ManifestEntry entry;
    if (parts[4] != lineCheck(text) || !unescaped(parts[2], entry.origin) ||
        !unescaped(parts[3], entry.name))
        return false;
    entry.fileName = parts[0];
    entry.kind = static_cast<ItemKind>(parts[1][0] - '0');
    out = std::move(entry);
    return true;
}
