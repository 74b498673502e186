"""The profile compiler: what it refuses, the encoding it chooses, and the round
trip of each description through the compiled C++ data."""
import copy
import importlib.machinery
import json
import os
import subprocess
import sys
import tomllib
import types

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
TOOLS = os.path.join(ROOT, "tools")
PROFILES = os.path.join(ROOT, "profiles")
sys.path.insert(0, TOOLS)
import threat_description as td  # noqa: E402

# The script's name is no module name, so it is loaded from its path.
compiler = types.ModuleType("profile_compiler")
compiler.__file__ = os.path.join(TOOLS, "profile-compiler.py")
importlib.machinery.SourceFileLoader(compiler.__name__, compiler.__file__).exec_module(compiler)

# The two threats of the repository, and the analyst's new threat of the README test.
DESCRIPTIONS = {"drevok.toml": os.path.join(PROFILES, "drevok.toml"),
                "ostrivane.toml": os.path.join(PROFILES, "ostrivane.toml"),
                "mythreat.toml": os.path.join(HERE, "mythreat.toml")}


def compile_description(path, out):
    source, strings = os.path.join(out, "profile.cpp"), os.path.join(out, "ProductStrings.h")
    status = compiler.main([path, "--symbol", "testProfile", "--source", source,
                            "--product-strings", strings])
    assert status == 0
    return source, strings


def native_dump(source, out):
    """The compiled profile as the dump program prints it."""
    program = os.path.join(out, "dump")
    subprocess.run(["g++", "-std=c++17", "-Wall", "-Wextra", "-Werror",
                    "-I", os.path.join(HERE, "native"), "-I", os.path.join(ROOT, "src"),
                    source, os.path.join(HERE, "ProfileDump.cpp"), "-o", program], check=True)
    return json.loads(subprocess.run([program], check=True, capture_output=True,
                                     text=True).stdout)


# ---- the round trip -------------------------------------------------------

def decoded(stored_hex, length, dump):
    """The plain pattern a stored one stands for, "??" for a wildcard; the room
    after it must be zero filler."""
    stored = bytes.fromhex(stored_hex)
    assert stored[length:] == bytes(len(stored) - length)
    return "".join("??" if s == dump["wildcard"] else "%02X" % ((s - dump["encodingOffset"]) % 256)
                   for s in stored[:length])


def plain(text):
    return "".join(text.split()).upper()


def signature(dump_signature, groups, patterns, dump, entry_fields):
    assert dump_signature["groupCount"] == len(groups)
    per_group = max((len(g["entries"]) for g in groups), default=0)
    assert dump_signature["entriesPerGroup"] == per_group
    for dumped, group in zip(dump_signature["groups"], groups):
        entries = dumped["entries"]
        for got, want in zip(entries, group["entries"]):
            assert decoded(got["pattern"], got["patternLength"], dump) == \
                plain(patterns[want["pattern"]])
            for name in entry_fields + ["windowLength"]:
                assert got[name] == int(want[name]), name
        # A group with fewer entries ends its list with an empty entry.
        for padding in entries[len(group["entries"]):]:
            assert padding["patternLength"] == 0 and padding["windowLength"] == 0


def rows_or_empty_row(rows, empty):
    return rows or [empty]


def data_fix_bytes(row, part):
    """A data fix's bytes as written: hex, or a text, which keeps its
    terminating zero unless it is looked for inside the data."""
    if part + "Data" in row:
        return plain(row[part + "Data"])
    whole = part == "new" or row["mode"] in ("equals", "differs")
    return (row[part + "Text"].encode("ascii") + (b"\0" if whole else b"")).hex().upper()


@pytest.mark.parametrize("name", DESCRIPTIONS)
def test_description_round_trips_through_the_compiled_profile(name, tmp_path):
    path = DESCRIPTIONS[name]
    with open(path, "rb") as source:
        d = tomllib.load(source)
    dump = native_dump(compile_description(path, str(tmp_path))[0], str(tmp_path))

    if "encoding" in d:
        assert (dump["encodingOffset"], dump["wildcard"]) == (d["encoding"]["offset"],
                                                              d["encoding"]["wildcard"])
    assert dump["encodingOffset"] != 0
    for text in ("logFileName", "threatName", "helpText", "closingNote", "scanOnlyPath",
                 "noteDocument", "vulnerableFile"):
        assert dump[text] == d.get(text), text
    assert dump["knowledgeBase"] == d["product"]["knowledgeBase"]
    assert dump["droppedFiles"] == d.get("droppedFiles", [])
    assert dump["processNames"] == d.get("processNames", [])
    assert dump["vulnerableBelow"] == d.get("vulnerableBelow", 0)
    for switch in td.SWITCHES:
        assert dump[switch] == int(d["switches"][switch]), switch

    patterns = d.get("patterns", {})
    for group, dumped in zip(d.get("processSignature", {}).get("groups", []),
                             dump["processSignature"]["groups"]):
        assert dumped["processOnly"] == int(group["processOnly"])
    signature(dump["processSignature"], d.get("processSignature", {}).get("groups", []),
              patterns, dump, ["address"])
    for group, dumped in zip(d.get("fileSignatures", {}).get("groups", []),
                             dump["fileSignatures"]["groups"]):
        assert dumped["minFileSize"] == group["minFileSize"]
    signature(dump["fileSignatures"], d.get("fileSignatures", {}).get("groups", []),
              patterns, dump, ["fromStart", "offset"])

    assert dump["dnsValueFixes"] == [[r["keyPath"], r["valueName"]]
                                     for r in d.get("dnsValueFixes", [])]
    for table in ("proxyValueFixes", "searchValueFixes"):
        assert dump[table] == [[r["keyPath"], r["valueName"], r["value"]]
                               for r in d.get(table, [])], table
    assert dump["registryDataFixes"] == rows_or_empty_row([{
        "mode": td.DATA_FIX_MODES[r["mode"]] | (0x100 if r.get("ignoreCase") else 0),
        "keyPath": r["keyPath"], "valueName": r["valueName"],
        "valueType": td.VALUE_TYPES[r["valueType"]],
        "matchData": data_fix_bytes(r, "match"), "newData": data_fix_bytes(r, "new"),
    } for r in d.get("registryDataFixes", [])], {
        "mode": 0, "keyPath": None, "valueName": None, "valueType": 0, "matchData": "",
        "newData": ""})
    assert dump["registryRoots"] == [[r["root"], r["prefix"]] for r in
                                     d.get("registryRoots", td.DEFAULT_ROOTS)]
    assert dump["serviceFixes"] == rows_or_empty_row([{
        "passMask": r["passMask"],
        "matchServiceNameExactly": int(r.get("matchServiceNameExactly", False)),
        "serviceName": r.get("serviceName"),
        "matchDisplayNameExactly": int(r.get("matchDisplayNameExactly", False)),
        "displayName": r.get("displayName"),
    } for r in d.get("serviceFixes", [])], {
        "passMask": 0, "matchServiceNameExactly": 0, "serviceName": None,
        "matchDisplayNameExactly": 0, "displayName": None})
    repairs = d.get("fileRepairs", [])
    assert len(dump["fileRepairs"]) == len(repairs)
    for got, want in zip(dump["fileRepairs"], repairs):
        assert got["suffix"] == want.get("suffix")
        for key in ("startPattern", "endPattern"):
            expected = plain(patterns[want[key]]) if key in want else ""
            assert decoded(got[key], len(got[key]) // 2, dump) == expected, key
        assert got["replacement"] == plain(want.get("replacement", ""))


@pytest.mark.parametrize("name", DESCRIPTIONS)
def test_generated_source_holds_no_plain_pattern(name, tmp_path):
    description = td.load(DESCRIPTIONS[name])
    source, _ = compile_description(DESCRIPTIONS[name], str(tmp_path))
    text = open(source).read().upper()
    for pattern_name, pattern in description.patterns.items():
        for at in range(len(pattern) - 7):
            run = pattern[at:at + 8]
            if None in run:
                continue
            for form in (", ".join("0X%02X" % b for b in run), "".join("%02X" % b for b in run),
                         " ".join("%02X" % b for b in run)):
                assert form not in text, (pattern_name, at)


def test_product_strings_name_the_threat(tmp_path):
    _, strings = compile_description(os.path.join(PROFILES, "ostrivane.toml"), str(tmp_path))
    assert open(strings).read().splitlines()[1:] == [
        '#define REMEDEX_PRODUCT_NAME "Morvanta Trojan.Ostrivane Remedex"',
        '#define REMEDEX_FILE_DESCRIPTION "Trojan.Ostrivane removal tool"']


# ---- refusals -------------------------------------------------------------

BASE = {
    "product": {"name": "Morvanta Trojan.Test Remedex", "description": "Trojan.Test removal tool",
                "knowledgeBase": "http://kb.example/"},
    "logFileName": "Test.log",
    "threatName": "Trojan.Test",
    "helpText": "help",
    "closingNote": "note",
    "droppedFiles": ["%Windir%\\t.reg"],
    "switches": {name: False for name in td.SWITCHES},
    "patterns": {"body": "11 22 33 44", "tail": "55 66"},
    "processSignature": {"groups": [{"processOnly": True, "entries": [
        {"address": 0x401000, "pattern": "body", "windowLength": 64}]}]},
    "fileSignatures": {"groups": [
        {"minFileSize": 100, "entries": [
            {"fromStart": True, "offset": 36, "pattern": "body", "windowLength": 64}]},
        {"minFileSize": 50, "entries": [
            {"fromStart": False, "offset": 20, "pattern": "tail", "windowLength": 10}]}]},
    "dnsValueFixes": [{"keyPath": "HKLM\\SOFTWARE\\Test", "valueName": "Run"}],
    "serviceFixes": [{"passMask": 3, "serviceName": "TestSvc", "matchServiceNameExactly": True}],
    "fileRepairs": [{"suffix": ".htm", "startPattern": "tail"}],
}


def described(change):
    data = copy.deepcopy(BASE)
    change(data)
    return data


def file_entry(data, group=0):
    return data["fileSignatures"]["groups"][group]["entries"][0]


def set_(mapping, **values):
    mapping.update(values)


def refusals(data):
    try:
        td.check(data, "t.toml")
    except td.DescriptionError as error:
        return error.messages
    return []


def test_the_base_description_is_accepted():
    assert refusals(copy.deepcopy(BASE)) == []


def test_a_critical_name_elsewhere_or_deeper_is_an_ordinary_dropped_file():
    paths = ["%Windir%\\winlogon.exe", "%system%\\drivers\\user32.dll", "D:\\winlogon.exe",
             "%system%\\winlogon.exe.bak", "%windir%\\system32x\\hal.dll"]
    assert refusals(described(lambda d: set_(d, droppedFiles=paths))) == []


# (what is wrong, the change to the base description, the one refusal expected)
REFUSALS = [
    ("pattern longer than its window",
     lambda d: set_(file_entry(d), windowLength=3),
     't.toml: fileSignatures.groups[1].entries[1].pattern: pattern "body" is 4 bytes long, '
     "longer than the 3-byte window it is looked for in"),
    ("pattern longer than an entry's room",
     lambda d: (d["patterns"].update(big="AB" * 106),
                d["processSignature"]["groups"][0]["entries"].append(
                    {"address": 0x402000, "pattern": "big", "windowLength": 512})),
     't.toml: processSignature.groups[1].entries[2].pattern: pattern "big" is 106 bytes long, '
     "but an entry holds at most 105"),
    ("process window beyond the sweep's buffer",
     lambda d: set_(d["processSignature"]["groups"][0]["entries"][0], windowLength=4097),
     "t.toml: processSignature.groups[1].entries[1].windowLength: is 4097 bytes, but the sweep "
     "reads at most 4096 bytes of a process at a time"),
    ("window beyond the file-size minimum",
     lambda d: set_(d["fileSignatures"]["groups"][0], minFileSize=99),
     "t.toml: fileSignatures.groups[1].entries[1].windowLength: the window ends at byte 100, "
     "beyond the group's minFileSize 99, so a file of that size would be tested in fewer bytes"),
    ("window counted back from beyond the file-size minimum",
     lambda d: set_(d["fileSignatures"]["groups"][1], minFileSize=19),
     "t.toml: fileSignatures.groups[2].entries[1].offset: counts 20 bytes back from the end, "
     "more than the group's minFileSize 19, so the window would start outside a file of that "
     "size"),
    ("window counted back longer than its offset",
     lambda d: set_(file_entry(d, 1), windowLength=21),
     "t.toml: fileSignatures.groups[2].entries[1].windowLength: is 21 bytes, but a window "
     "counted 20 bytes back from the end holds at most 20"),
    ("group with no entries",
     lambda d: set_(d["fileSignatures"]["groups"][1], entries=[]),
     "t.toml: fileSignatures.groups[2].entries: the group has no entries, so it would never "
     "match"),
    ("plain byte stored as the given wildcard",
     lambda d: (set_(d, encoding={"offset": 0x3C, "wildcard": 0xEE}),
                set_(d["patterns"], body="11 B2 33 44")),
     "t.toml: patterns.body: plain byte 0xB2 at byte 2 would be stored as the wildcard 0xEE and "
     "match any byte; use wildcard 0xFF or leave [encoding] out"),
    ("offset that stores patterns plain",
     lambda d: set_(d, encoding={"offset": 0, "wildcard": 0xEE}),
     "t.toml: encoding.offset: 0 would store the patterns as plain bytes, so the tool would find "
     "itself"),
    ("searched pattern starting with a wildcard",
     lambda d: (set_(d["patterns"], lead="?? 01"),
                d["fileRepairs"].append({"startPattern": "lead"})),
     't.toml: fileRepairs[2].startPattern: pattern "lead" starts with ??, but it is searched for '
     "here, and the search looks for its first byte literally"),
    ("registry root the fix engine does not know",
     lambda d: set_(d["dnsValueFixes"][0], keyPath="hklm\\SOFTWARE\\Test"),
     "t.toml: dnsValueFixes[1].keyPath: begins with no root the fix engine knows (HKLM\\, "
     "HKEY_LOCAL_MACHINE\\, HKCR\\, HKEY_CLASSES_ROOT\\, HKCU\\, HKEY_CURRENT_USER\\, HKU\\, "
     "HKEY_USERS\\; letter case counts)"),
    ("root prefix without its backslash",
     lambda d: set_(d, registryRoots=[{"root": "HKEY_LOCAL_MACHINE", "prefix": "HKLM"}]),
     "t.toml: registryRoots[1].prefix: must end with a backslash"),
    ("per-user key path too long for the hive's name in front",
     lambda d: set_(d["dnsValueFixes"][0], keyPath="HKCU\\" + "k" * 768),
     "t.toml: dnsValueFixes[1].keyPath: names a sub-key of 768 characters, but with a user "
     "hive's name in front the fix engine's buffer holds at most 767"),
    ("log name longer than its buffer",
     lambda d: set_(d, logFileName="x" * 260),
     "t.toml: logFileName: is 260 characters long, but the log path buffer holds at most 259"),
    ("threat name longer than the report lines leave room for",
     lambda d: set_(d, threatName="x" * 1977),
     "t.toml: threatName: is 1977 characters long, but the report lines leave room for at most "
     "1976"),
    ("dropped file that cannot fit in the default Windows folder",
     lambda d: set_(d, droppedFiles=["%windows%\\" + "x" * 249]),
     "t.toml: droppedFiles[1]: expands to 260 characters in C:\\WINDOWS\\, the longest default "
     "folder %windows%\\ stands for, but a path the tool can delete holds at most 259"),
    # 254 characters as written, 248 under C:\, 265 under C:\WINDOWS\SYSTEM32.
    ("dropped file that cannot fit in the default system folder",
     lambda d: set_(d, droppedFiles=["%System%\\" + "x" * 245]),
     "t.toml: droppedFiles[1]: expands to 265 characters in C:\\WINDOWS\\SYSTEM32\\, the longest "
     "default folder %system%\\ stands for, but a path the tool can delete holds at most 259"),
    ("vulnerable file that cannot fit in the default system folder",
     lambda d: set_(d, vulnerableFile="%system%\\" + "x" * 240, vulnerableBelow=1),
     "t.toml: vulnerableFile: expands to 260 characters in C:\\WINDOWS\\SYSTEM32\\, the longest "
     "default folder %system%\\ stands for, but a path the tool can open holds at most 259"),
    ("path holding a line break that a backslash in double quotes made",
     lambda d: set_(d, droppedFiles=["%Windir%\new.reg"]),
     "t.toml: droppedFiles[1]: holds a line break or another control character (in double "
     "quotes a backslash starts an escape such as \\n); write Windows paths in single quotes "
     "('%Windir%\\o.reg'), where a backslash is just a backslash"),
    ("key path holding a tab that a backslash in double quotes made",
     lambda d: set_(d["dnsValueFixes"][0], keyPath="HKLM\\SOFTWARE\test"),
     "t.toml: dnsValueFixes[1].keyPath: holds a line break or another control character (in "
     "double quotes a backslash starts an escape such as \\n); write Windows paths in single "
     "quotes ('%Windir%\\o.reg'), where a backslash is just a backslash"),
    ("value name longer than the fix engine's buffer",
     lambda d: set_(d["dnsValueFixes"][0], valueName="v" * 1024),
     "t.toml: dnsValueFixes[1].valueName: is 1024 characters long, but the fix engine's value "
     "name buffer holds at most 1023"),
    ("service row with neither pattern",
     lambda d: set_(d, serviceFixes=[{"passMask": 1}]),
     "t.toml: serviceFixes[1]: gives neither serviceName nor displayName, so it would match "
     "every service on the machine"),
    ("service name without saying how it matches",
     lambda d: d["serviceFixes"][0].pop("matchServiceNameExactly"),
     "t.toml: serviceFixes[1].matchServiceNameExactly: is missing; say whether serviceName must "
     "match exactly or as a prefix"),
    ("service pass outside stop and delete",
     lambda d: set_(d["serviceFixes"][0], passMask=4),
     "t.toml: serviceFixes[1].passMask: must be a whole number from 1 to 3"),
    ("misspelt field",
     lambda d: set_(d, thretName="Trojan.Test"),
     't.toml: thretName: unknown field (did you mean "threatName"?)'),
    ("misspelt field in a row",
     lambda d: set_(file_entry(d), windowLenght=64),
     "t.toml: fileSignatures.groups[1].entries[1].windowLenght: unknown field (did you mean "
     '"windowLength"?)'),
    ("switch left out",
     lambda d: d["switches"].pop("sweepThreads"),
     "t.toml: switches.sweepThreads: is missing"),
    ("switch given as a number",
     lambda d: set_(d["switches"], handleServices=1),
     "t.toml: switches.handleServices: must be true or false"),
    ("misspelt pattern name",
     lambda d: set_(file_entry(d), pattern="bdy"),
     't.toml: fileSignatures.groups[1].entries[1].pattern: names no pattern of [patterns] (did '
     'you mean "body"?)'),
    ("pattern used nowhere",
     lambda d: set_(d["patterns"], old="01 02"),
     "t.toml: patterns.old: is defined but used by no signature or repair"),
    ("pattern with a byte that is not hex",
     lambda d: set_(d["patterns"], body="11 2G 33 44"),
     't.toml: patterns.body: "2G" at byte 2 is not two hex digits or ??'),
    ("hex with a digit left over between blanks",
     lambda d: set_(d["patterns"], body="11 22 3 44"),
     't.toml: patterns.body: "3" at byte 3 has an odd number of hex digits (1); write every '
     "byte as two digits"),
    ("hex run with a digit left over",
     lambda d: set_(d["patterns"], body="1122334"),
     't.toml: patterns.body: "1122334" at byte 1 has an odd number of hex digits (7); write '
     "every byte as two digits"),
    ("lone question mark in a pattern",
     lambda d: set_(d["patterns"], body="11 ? 33 44"),
     't.toml: patterns.body: "?" at byte 2 stands alone; a byte that matches any byte is '
     "written ??"),
    ("lone question mark after a wildcard",
     lambda d: set_(d["patterns"], body="11 ??? 33"),
     't.toml: patterns.body: "?" at byte 3 stands alone; a byte that matches any byte is '
     "written ??"),
    ("question mark in plain bytes",
     lambda d: set_(d["fileRepairs"][0], replacement="20 ?"),
     't.toml: fileRepairs[1].replacement: "?" at byte 2 is not two hex digits'),
    ("wildcard in replacement bytes",
     lambda d: set_(d["fileRepairs"][0], replacement="20 ??"),
     't.toml: fileRepairs[1].replacement: "??" at byte 2 is not two hex digits'),
    ("setting that needs another",
     lambda d: (d.pop("closingNote"), set_(d, noteDocument="C:\\note.htm")),
     "t.toml: noteDocument: is given without closingNote, so it would never take effect: it is "
     "offered only with the closing note"),
    ("text that is not ASCII",
     lambda d: set_(d, threatName="Trojan.Te\u00dft"),
     't.toml: threatName: holds "\u00df", which is not ASCII; the tool writes ANSI text'),
    ("text with a zero character",
     lambda d: set_(d, helpText="help\0more"),
     "t.toml: helpText: holds a zero character, which would cut the text short"),
    ("product name the version resource cannot hold",
     lambda d: set_(d["product"], name='Morvanta "Test" Remedex'),
     "t.toml: product.name: holds a double quote, a backslash or a control character, which "
     "the version resource cannot hold"),
    ("product description with a line break",
     lambda d: set_(d["product"], description="Test\nremoval tool"),
     "t.toml: product.description: holds a double quote, a backslash or a control character, "
     "which the version resource cannot hold"),
    ("data-fix mode that is not a text",
     lambda d: set_(d, registryDataFixes=[{
         "mode": ["contains"], "keyPath": "HKLM\\SOFTWARE\\Test", "valueName": "v",
         "valueType": "REG_SZ", "matchData": "41", "newData": "42"}]),
     "t.toml: registryDataFixes[1].mode: must be one of contains, equals, lacks, differs"),
    ("data fix with both hex and text",
     lambda d: set_(d, registryDataFixes=[data_fix(matchData="41", matchText="A")]),
     "t.toml: registryDataFixes[1]: gives both matchData and matchText; give one"),
    ("data fix with no new data",
     lambda d: set_(d, registryDataFixes=[data_fix(newText=None)]),
     "t.toml: registryDataFixes[1].newData: is missing; give the bytes in hex, or newText for a "
     "REG_SZ or REG_EXPAND_SZ value"),
    ("data fix with a text for binary data",
     lambda d: set_(d, registryDataFixes=[data_fix(valueType="REG_BINARY", newText=None,
                                                    newData="01")]),
     "t.toml: registryDataFixes[1].matchText: is a text, but a REG_BINARY value is not one; "
     "give matchData in hex"),
    ("pattern of wildcards only",
     lambda d: set_(d["patterns"], body="?? ?? ?? ??"),
     "t.toml: patterns.body: has no byte but ??, so it would match anything"),
    ("empty process name, which would end the list",
     lambda d: set_(d, processNames=["ok.exe", ""]),
     "t.toml: processNames[2]: is empty"),
    # What Windows needs to start and run is never deleted, whatever a description says.
    ("dropped file that is the logon process",
     lambda d: set_(d, droppedFiles=["%Windir%\\t.reg", "%System%\\WINLOGON.EXE"]),
     "t.toml: droppedFiles[2]: names winlogon.exe in the system folder, which Windows needs to "
     "start, log on or keep running; the tool never deletes it, so a description must not list "
     "it"),
    ("dropped file reaching a 95-family core through the Windows folder",
     lambda d: set_(d, droppedFiles=["%windir%\\SYSTEM\\krnl386.exe"]),
     "t.toml: droppedFiles[1]: names krnl386.exe in the system folder, which Windows needs to "
     "start, log on or keep running; the tool never deletes it, so a description must not list "
     "it"),
    ("dropped file whose wildcard takes in the shell",
     lambda d: set_(d, droppedFiles=["C:\\WINNT\\expl*.e?e"]),
     "t.toml: droppedFiles[1]: names explorer.exe in the Windows folder, which Windows needs to "
     "start, log on or keep running; the tool never deletes it, so a description must not list "
     "it"),
    ("dropped file that is the protected copies' folder",
     lambda d: set_(d, droppedFiles=["%system%\\dllcache\\"]),
     "t.toml: droppedFiles[1]: names the system's protected copies in the system folder, which "
     "Windows needs to start, log on or keep running; the tool never deletes it, so a "
     "description must not list it"),
    ("dropped file that is the Windows folder itself",
     lambda d: set_(d, droppedFiles=["%windows%\\"]),
     "t.toml: droppedFiles[1]: names the Windows folder itself, which Windows needs to start, "
     "log on or keep running; the tool never deletes it, so a description must not list it"),
    ("more repairs than an 8-bit index reaches",
     lambda d: set_(d, fileRepairs=[{"startPattern": "tail"}] * 257),
     "t.toml: fileRepairs: 257 records; at most 256 are addressed"),
]


@pytest.mark.parametrize("what, change, expected", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_refusal(what, change, expected):
    assert refusals(described(change)) == [expected]


# ---- data fixes written as text -------------------------------------------

def data_fix(**fields):
    row = {"mode": "equals", "keyPath": "HKLM\\SOFTWARE\\Test", "valueName": "Shell",
           "valueType": "REG_SZ", "matchText": "hook.exe", "newText": "Explorer.exe"}
    row.update(fields)
    return {key: value for key, value in row.items() if value is not None}


# (mode, value type, the text to match, the bytes compared with the data)
TEXT_MATCHES = [
    ("equals", "REG_SZ", "hook.exe", b"hook.exe\0"),
    ("differs", "REG_EXPAND_SZ", "%SystemRoot%\\x", b"%SystemRoot%\\x\0"),
    ("contains", "REG_SZ", "hook", b"hook"),
    ("lacks", "REG_SZ", "Explorer", b"Explorer"),
    ("equals", "REG_SZ", "", b"\0"),
]


@pytest.mark.parametrize("mode, value_type, text, compared", TEXT_MATCHES,
                         ids=["%s %s" % (row[0], row[1]) for row in TEXT_MATCHES])
def test_a_text_is_compared_with_its_zero_only_when_the_whole_data_is(mode, value_type, text,
                                                                        compared):
    fix = td.check(described(lambda d: set_(d, registryDataFixes=[data_fix(
        mode=mode, valueType=value_type, matchText=text)])), "t.toml").fields[
        "registryDataFixes"][0]
    assert fix["matchData"] == compared
    assert fix["newData"] == b"Explorer.exe\0"


def test_text_and_hex_compile_to_the_same_data_fix():
    def compiled(row):
        description = td.check(described(lambda d: set_(d, registryDataFixes=[row])), "t.toml")
        return compiler.profile_source(description, "p", "t.toml")
    assert compiled(data_fix()) == compiled(data_fix(
        matchText=None, newText=None, matchData="68 6F 6F 6B 2E 65 78 65 00",
        newData="45 78 70 6C 6F 72 65 72 2E 65 78 65 00"))


# ---- the encoding ---------------------------------------------------------

def encoding_of(change):
    description = td.check(described(change), "t.toml")
    return description.offset, description.wildcard, description.note


def test_the_usual_encoding_when_nothing_stands_in_its_way():
    assert encoding_of(lambda d: None) == (
        0x3C, 0xEE, "patterns stored with offset 0x3C and wildcard 0xEE")


def test_another_wildcard_when_a_compared_byte_would_be_the_usual_one():
    assert encoding_of(lambda d: set_(d["patterns"], body="11 B2 33 44")) == (
        0x3C, 0xFF, "patterns stored with offset 0x3C and wildcard 0xFF (0xEE would stand for "
                    "the plain byte 0xB2 that the patterns use)")


def test_a_given_wildcard_may_stand_for_a_byte_read_only_as_a_search_anchor():
    # "body" is shorter than every window it is used in, so its first byte is
    # only ever looked for literally.
    offset, wildcard, _ = encoding_of(lambda d: (
        set_(d, encoding={"offset": 0x3C, "wildcard": 0xEE}),
        set_(d["patterns"], body="B2 22 33 44")))
    assert (offset, wildcard) == (0x3C, 0xEE)


def test_a_byte_compared_in_place_may_not_be_the_wildcard_even_first():
    # As long as its window, "body" is compared in place, first byte included.
    assert refusals(described(lambda d: (
        set_(d, encoding={"offset": 0x3C, "wildcard": 0xEE}),
        set_(d["patterns"], body="B2 22 33 44"),
        set_(d["processSignature"]["groups"][0]["entries"][0], windowLength=4)))) == [
        "t.toml: patterns.body: plain byte 0xB2 at byte 1 would be stored as the wildcard 0xEE "
        "and match any byte; use wildcard 0xFF or leave [encoding] out"]


def test_no_wildcard_is_left_when_every_byte_value_is_compared():
    # Searched for, so its first byte is an anchor; every value follows it.
    every_value = "00 " + " ".join("%02X" % b for b in range(256))
    assert refusals(described(lambda d: (
        d["patterns"].update(every=every_value),
        d["fileRepairs"].append({"startPattern": "tail", "endPattern": "every"})))) == [
        "t.toml: patterns: the patterns compare all 256 byte values, so no stored value is left "
        "for the wildcard"]


# ---- the command ----------------------------------------------------------

def test_a_refused_description_writes_nothing_and_fails(tmp_path, capsys):
    broken = tmp_path / "broken.toml"
    with open(os.path.join(PROFILES, "drevok.toml")) as good:
        broken.write_text(good.read().replace("sweepThreads = false", "sweepThread = false"))
    source, strings = tmp_path / "p.cpp", tmp_path / "s.h"
    status = compiler.main([str(broken), "--symbol", "p", "--source", str(source),
                            "--product-strings", str(strings)])
    assert status == 1
    assert capsys.readouterr().err.splitlines() == [
        'broken.toml: switches.sweepThread: unknown field (did you mean "sweepThreads"?)',
        "broken.toml: switches.sweepThreads: is missing"]
    assert not source.exists() and not strings.exists()


def test_the_check_mode_checks_and_writes_nothing(tmp_path, capsys):
    assert compiler.main(["--check", os.path.join(PROFILES, "ostrivane.toml")]) == 0
    assert capsys.readouterr().out.splitlines()[-1] == \
        "ostrivane.toml: no problems found; the tool can be built from it"
    broken = tmp_path / "broken.toml"
    broken.write_text(open(os.path.join(PROFILES, "drevok.toml")).read().replace(
        "windowLength = 512 }", "windowLength = 5120 }", 1))
    assert compiler.main(["--check", str(broken)]) == 1
    assert capsys.readouterr().err.splitlines() == [
        "broken.toml: processSignature.groups[1].entries[1].windowLength: is 5120 bytes, but the "
        "sweep reads at most 4096 bytes of a process at a time"]
    assert os.listdir(tmp_path) == ["broken.toml"]


def test_the_check_mode_is_a_command_of_its_own(tmp_path):
    script = os.path.join(TOOLS, "profile-compiler.py")
    good = subprocess.run([script, "--check", os.path.join(PROFILES, "drevok.toml")],
                          capture_output=True, text=True)
    assert good.returncode == 0, good.stderr
    mixed = subprocess.run([script, "--check", os.path.join(PROFILES, "drevok.toml"), "--source",
                            str(tmp_path / "p.cpp")], capture_output=True, text=True)
    assert mixed.returncode == 2 and "--check writes nothing" in mixed.stderr
    assert not (tmp_path / "p.cpp").exists()


def test_a_windows_path_in_double_quotes_gets_the_hint(tmp_path):
    broken = tmp_path / "broken.toml"
    broken.write_text('threatName = "Trojan.Test"\ndroppedFiles = ["%Windir%\\o.reg"]\n')
    with pytest.raises(td.DescriptionError) as refused:
        td.load(str(broken), "broken.toml")
    assert refused.value.messages == [
        "broken.toml: Unescaped '\\' in a string (at line 2, column 28); write Windows paths in "
        "single quotes ('%Windir%\\o.reg'), where a backslash is just a backslash"]


def test_a_syntax_error_names_the_file_and_line(tmp_path):
    broken = tmp_path / "broken.toml"
    broken.write_text('threatName = "Trojan.Test"\nlogFileName = \n')
    with pytest.raises(td.DescriptionError) as refused:
        td.load(str(broken), "broken.toml")
    assert refused.value.messages == ["broken.toml: Invalid value (at line 2, column 15)"]
