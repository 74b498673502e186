#!/usr/bin/env python3
"""Builds the C++ source of a ThreatProfile from a threat description.

  profile-compiler.py DESCRIPTION.toml --symbol NAME --source OUT.cpp
                      --product-strings OUT.h
  profile-compiler.py --check DESCRIPTION.toml

The description is checked first (tools/threat_description.py); a refused one
prints one line per problem, "file: field: reason", writes nothing and ends
with status 1. --check only checks it. Patterns reach the source only in their
stored form.

The source defines the profile NAME, binds it as the built-in profile, and
defines the patterns' encoding and the knowledge-base address. The product
strings header holds the version resource's product name and file description.
"""
import argparse
import os
import sys

import threat_description as td

ROW_BYTES = 16

# ThreatProfile's members in declaration order, each with the function that
# writes its initialiser from the checked description.
MEMBERS = []


def member(*names):
    def register(emit):
        MEMBERS.append((names, emit))
        return emit
    return register


def text(value):
    """A C++ string literal for an ASCII text, split after each line feed."""
    if value is None:
        return "nullptr"
    pieces, piece, previous = [], [], ""
    for ch in value:
        if ch == "\\":
            piece.append("\\\\")
        elif ch == '"':
            piece.append('\\"')
        elif ch == "?" and previous == "?":
            piece.append("\\?")  # never a trigraph
        elif ch == "\n":
            piece.append("\\n")
        elif ch == "\r":
            piece.append("\\r")
        elif ch == "\t":
            piece.append("\\t")
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            piece.append("\\%03o" % ord(ch))
        else:
            piece.append(ch)
        previous = ch
        if ch == "\n":
            pieces.append("".join(piece))
            piece = []
    if piece or not pieces:
        pieces.append("".join(piece))
    return "\n        ".join('"%s"' % p for p in pieces)


def byte_list(values):
    rows = [", ".join("0x%02X" % b for b in values[i:i + ROW_BYTES])
            for i in range(0, len(values), ROW_BYTES)]
    return "{" + ",\n                 ".join(rows) + "}"


def flag(value):
    return "1" if value else "0"


class Source:
    """Collects the tables that the profile's members point to."""

    def __init__(self, description):
        self.description = description
        self.fields = description.fields
        self.tables = []
        self.no_bytes = False

    def table(self, declaration, rows, end=None):
        body = [row + "," for row in rows] + ([end] if end is not None else [])
        self.tables.append("%s = {\n    %s\n};" % (declaration, "\n    ".join(body)))

    def bytes_table(self, name, values):
        if not values:
            self.no_bytes = True
            return "kNoBytes"
        self.tables.append("const uint8_t %s[] = %s;" % (name, byte_list(list(values))))
        return name

    def stored_table(self, name, pattern_name):
        return self.bytes_table(name, self.description.stored(pattern_name))


def _designated(pairs):
    return "{" + ", ".join(".%s = %s" % pair for pair in pairs) + "}"


_TEXTS = ("logFileName", "threatName", "helpText", "closingNote")


@member(*_TEXTS)
def _texts(source):
    return [text(source.fields[name]) for name in _TEXTS]


@member("droppedFiles")
def _dropped_files(source):
    source.table("const char* const droppedFiles[]",
                 [text(path) for path in source.fields["droppedFiles"]], "nullptr")
    return ["droppedFiles"]


@member(*td.SWITCHES)
def _switches(source):
    return [flag(source.fields["switches"][name]) for name in td.SWITCHES]


@member("scanOnlyPath", "noteDocument", "vulnerableFile", "vulnerableBelow")
def _optional_settings(source):
    f = source.fields
    return [text(f["scanOnlyPath"]), text(f["noteDocument"]), text(f["vulnerableFile"]),
            str(f["vulnerableBelow"])]


def _entries_per_group(groups):
    return max((len(group["entries"]) for group in groups), default=0)


def _signature(source, kind, groups, group_member, entry_members):
    """Groups padded to one entry count: a padding entry's pattern length 0 ends
    the group's list."""
    per_group = _entries_per_group(groups)
    group_rows = []
    for g, group in enumerate(groups, 1):
        rows = []
        for e, entry in enumerate(group["entries"], 1):
            pattern = source.description.patterns[entry["pattern"]]
            members = entry_members(entry) + [
                ("pattern", byte_list(source.description.stored(entry["pattern"]))),
                ("patternLength", str(len(pattern))),
                ("windowLength", str(entry["windowLength"]))]
            rows.append("{" + ",\n     ".join(".%s = %s" % pair for pair in members) + "}")
        rows += ["{}"] * (per_group - len(rows))
        name = "%sGroup%dEntries" % (kind, g)
        Kind = kind[0].upper() + kind[1:]
        source.table("const %sSignatureEntry %s[]" % (Kind, name), rows)
        group_rows.append(_designated([group_member(group), ("entries", name)]))
    if not groups:
        return "{0, 0, nullptr}"
    Kind = kind[0].upper() + kind[1:]
    source.table("const %sSignatureGroup %sGroups[]" % (Kind, kind), group_rows)
    return "{%d, %d, %sGroups}" % (len(groups), per_group, kind)


@member("processSignature")
def _process_signature(source):
    return [_signature(source, "process", source.fields["processSignature"]["groups"],
                       lambda group: ("processOnly", flag(group["processOnly"])),
                       lambda entry: [("address", "0x%08X" % entry["address"])])]


@member("fileSignatures")
def _file_signatures(source):
    return [_signature(source, "file", source.fields["fileSignatures"]["groups"],
                       lambda group: ("minFileSize", str(group["minFileSize"])),
                       lambda entry: [("fromStart", flag(entry["fromStart"])),
                                      ("offset", str(entry["offset"]))])]


def _value_table(source, name, row_type, value, end):
    rows = ["{%s, %s%s}" % (text(row["keyPath"]), text(row["valueName"]),
                            ", " + value(row["value"]) if value else "")
            for row in source.fields[name]]
    source.table("const %s %s[]" % (row_type, name), rows, end)
    return [name]


@member("dnsValueFixes")
def _dns_value_fixes(source):
    return _value_table(source, "dnsValueFixes", "DnsValueFix", None, "{nullptr, nullptr}")


@member("proxyValueFixes")
def _proxy_value_fixes(source):
    return _value_table(source, "proxyValueFixes", "ProxyValueFix", str, "{nullptr, nullptr, 0}")


@member("searchValueFixes")
def _search_value_fixes(source):
    return _value_table(source, "searchValueFixes", "SearchValueFix", text,
                        "{nullptr, nullptr, nullptr}")


def _fixed_rows(rows):
    """A fixed array has room for at least one row; an empty one holds a zero row."""
    return rows or ["{}"]


@member("registryDataFixes", "registryDataFixCount")
def _registry_data_fixes(source):
    rows = []
    for r, fix in enumerate(source.fields["registryDataFixes"], 1):
        mode = td.DATA_FIX_MODES[fix["mode"]] | (td.IGNORE_CASE if fix["ignoreCase"] else 0)
        match = source.bytes_table("dataFix%dMatch" % r, fix["matchData"])
        new = source.bytes_table("dataFix%dNew" % r, fix["newData"])
        rows.append(_designated([
            ("mode", "0x%X" % mode), ("keyPath", text(fix["keyPath"])),
            ("valueName", text(fix["valueName"])),
            ("valueType", str(td.VALUE_TYPES[fix["valueType"]])),
            ("matchData", match), ("matchLength", str(len(fix["matchData"]))),
            ("newData", new), ("newLength", str(len(fix["newData"])))]))
    rows = _fixed_rows(rows)
    source.table("const RegistryDataFix registryDataFixes[%d]" % len(rows), rows)
    return ["registryDataFixes", str(len(rows))]


@member("registryRoots")
def _registry_roots(source):
    source.table("const RegistryRoot registryRoots[]",
                 ["{%s, %s}" % (row["root"], text(row["prefix"]))
                  for row in source.fields["registryRoots"]], "{nullptr, nullptr}")
    return ["registryRoots"]


@member("serviceFixes", "serviceFixCount")
def _service_fixes(source):
    rows = _fixed_rows([_designated([
        ("passMask", str(fix["passMask"])),
        ("matchServiceNameExactly", flag(fix["matchServiceNameExactly"])),
        ("serviceName", text(fix["serviceName"])),
        ("matchDisplayNameExactly", flag(fix["matchDisplayNameExactly"])),
        ("displayName", text(fix["displayName"]))]) for fix in source.fields["serviceFixes"]])
    source.table("const ServiceFix serviceFixes[%d]" % len(rows), rows)
    return ["serviceFixes", str(len(rows))]


@member("processNames")
def _process_names(source):
    source.table("const char* const processNames[]",
                 [text(name) for name in source.fields["processNames"]], "nullptr")
    return ["processNames"]


@member("fileRepairs")
def _file_repairs(source):
    rows = []
    for r, repair in enumerate(source.fields["fileRepairs"], 1):
        start, end = repair["startPattern"], repair["endPattern"]
        patterns = source.description.patterns
        rows.append(_designated([
            ("suffix", text(repair["suffix"])),
            ("startPattern", source.stored_table("repair%dStart" % r, start)),
            ("startLength", str(len(patterns[start]))),
            ("endPattern", source.stored_table("repair%dEnd" % r, end) if end else "nullptr"),
            ("endLength", str(len(patterns[end]) if end else 0)),
            ("replacement", source.bytes_table("repair%dReplacement" % r, repair["replacement"])),
            ("replacementLength", str(len(repair["replacement"])))]))
    source.table("const FileRepair fileRepairs[]", rows, "{}")
    return ["fileRepairs"]


def profile_source(description, symbol, origin):
    source = Source(description)
    members = []
    for names, emit in MEMBERS:
        members += zip(names, emit(source))
    initialisers = "\n".join("    .%s = %s," % pair for pair in members)
    if source.no_bytes:
        # A row with no bytes still points at a valid buffer.
        source.tables.insert(0, "const uint8_t kNoBytes[1] = {};")
    return """\
// Generated by tools/profile-compiler.py from %(origin)s: edit the description,
// not this file.
#include "profile/ActiveProfile.h"
#include "profile/Patterns.h"

static_assert(kPatternRoom == %(room)d, "the profile compiler checks patterns against this room");
static_assert(kProcessWindowRoom == %(window)d,
              "the profile compiler checks process windows against this room");

const uint8_t kEncodingOffset = 0x%(offset)02X;
const uint8_t kWildcard = 0x%(wildcard)02X;

const char* const kKnowledgeBaseAddress = %(kb)s;

namespace {

%(tables)s

}  // namespace

ThreatProfile %(symbol)s = {
%(initialisers)s
};

ThreatProfile* const builtInProfile = &%(symbol)s;
""" % {"origin": origin, "room": td.PATTERN_ROOM, "window": td.PROCESS_WINDOW_ROOM,
       "offset": description.offset, "wildcard": description.wildcard,
       "kb": text(description.fields["product"]["knowledgeBase"]),
       "tables": "\n\n".join(source.tables), "symbol": symbol, "initialisers": initialisers}


def product_strings(description, origin):
    product = description.fields["product"]
    return """\
// Generated by tools/profile-compiler.py from %s: the version resource's texts.
#define REMEDEX_PRODUCT_NAME "%s"
#define REMEDEX_FILE_DESCRIPTION "%s"
""" % (origin, product["name"], product["description"])


def write(path, content):
    """Replaces the file only once its new content is complete."""
    partial = path + ".partial"
    with open(partial, "w", newline="\n") as out:
        out.write(content)
    os.replace(partial, path)


def main(argv):
    parser = argparse.ArgumentParser(
        description=__doc__.splitlines()[0],
        usage="%(prog)s DESCRIPTION --symbol NAME --source OUT.cpp --product-strings OUT.h\n"
              "       %(prog)s --check DESCRIPTION")
    parser.add_argument("description")
    parser.add_argument("--check", action="store_true",
                        help="check the description and write nothing")
    parser.add_argument("--symbol", help="name of the generated ThreatProfile")
    parser.add_argument("--source", help="the C++ source to write")
    parser.add_argument("--product-strings", help="the resource header to write")
    args = parser.parse_args(argv)
    outputs = (args.symbol, args.source, args.product_strings)
    if args.check and any(outputs):
        parser.error("--check writes nothing: leave out --symbol, --source and --product-strings")
    if not args.check and not all(outputs):
        parser.error("give --symbol, --source and --product-strings, or --check")
    origin = os.path.basename(args.description)
    try:
        description = td.load(args.description, origin)
    except td.DescriptionError as error:
        for message in error.messages:
            print(message, file=sys.stderr)
        return 1
    print("%s: %s" % (origin, description.note))
    if args.check:
        print("%s: no problems found; the tool can be built from it" % origin)
        return 0
    write(args.source, profile_source(description, args.symbol, origin))
    write(args.product_strings, product_strings(description, origin))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
