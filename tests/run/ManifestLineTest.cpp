#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/Sha256.h"
#include "run/ManifestLine.h"

namespace {

std::string withoutLineEnd(const std::string& line) { return line.substr(0, line.size() - 2); }

TEST(ManifestLine, OriginsAndNamesOfAnyBytesComeBack) {
    const struct {
        const char* note;
        ManifestEntry entry;
        const char* written;  // the line up to its check
    } cases[] = {
        {"a path with blanks",
         {"00000001.rdq", ItemKind::File, "C:\\Program Files\\a b.exe", ""},
         "00000001.rdq\t1\tC:\\Program Files\\a b.exe\t\t"},
        {"a value name with a tab and a per cent sign",
         {"00000002.rdq", ItemKind::RegistryValue, "HKEY_LOCAL_MACHINE\\Run", "a\tb%c"},
         "00000002.rdq\t2\tHKEY_LOCAL_MACHINE\\Run\ta%09b%25c\t"},
        {"line ends, DEL and ANSI letters",
         {"99999999.rdq", ItemKind::Service, "x\r\ny\x7f\xe9", "\x01"},
         "99999999.rdq\t7\tx%0D%0Ay%7F\xe9\t%01\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        const std::string line = formatManifestLine(c.entry);
        EXPECT_EQ(0u, line.find(c.written)) << line;
        ASSERT_EQ("\r\n", line.substr(line.size() - 2));
        ManifestEntry out;
        ASSERT_TRUE(parseManifestLine(withoutLineEnd(line), out)) << line;
        EXPECT_EQ(c.entry.fileName, out.fileName);
        EXPECT_EQ(c.entry.kind, out.kind);
        EXPECT_EQ(c.entry.origin, out.origin);
        EXPECT_EQ(c.entry.name, out.name);
    }
}

// A line cut short anywhere (and later ended by the next line's writer) is
// never taken for a whole one.
TEST(ManifestLine, ALineCutShortIsRefused) {
    const std::string line = withoutLineEnd(formatManifestLine(
        {"00000003.rdq", ItemKind::RegistryValue, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Run", "Name"}));
    for (size_t length = 0; length < line.size(); ++length) {
        SCOPED_TRACE(length);
        ManifestEntry out;
        ASSERT_FALSE(parseManifestLine(line.substr(0, length), out));
    }
}

// The text followed by its right check, as the writer would end it.
std::string withCheck(const std::string& text) {
    Sha256 digest;
    digest.add(text.data(), text.size());
    uint8_t sum[kSha256Size];
    digest.finish(sum);
    char check[9];
    snprintf(check, sizeof check, "%02x%02x%02x%02x", sum[0], sum[1], sum[2], sum[3]);
    return text + "\t" + check;
}

// Lines whose check is right but whose fields are not what the writer makes.
TEST(ManifestLine, OnlyTheWritersSpellingIsRead) {
    const struct {
        const char* note;
        std::string text;
        bool read;
    } cases[] = {
        {"the writer's own", "00000001.rdq\t1\tC:\\a%0Ab\t", true},
        {"a lower-case escape", "00000001.rdq\t1\tC:\\a%0ab\t", false},
        {"an escaped letter", "00000001.rdq\t1\tC:\\%41\t", false},
        {"an escape cut short", "00000001.rdq\t1\tC:\\%0\t", false},
        {"a raw control character", "00000001.rdq\t1\tC:\\a\x01\t", false},
        {"a kind of none", "00000001.rdq\t0\tC:\\a\t", false},
        {"a kind past the last", "00000001.rdq\t8\tC:\\a\t", false},
        {"a file name of seven digits", "0000001.rdq\t1\tC:\\a\t", false},
        {"a file name with a path", "..\\00001.rdq\t1\tC:\\a\t", false},
        {"another extension", "00000001.tmp\t1\tC:\\a\t", false},
        {"a field too many", "00000001.rdq\t1\tC:\\a\tb\t", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        ManifestEntry out;
        EXPECT_EQ(c.read, parseManifestLine(withCheck(c.text), out));
    }
}

}  // namespace
