#!/usr/bin/env python3
"""Plants a threat's infection in a lab prefix from its description, and checks
afterwards what a removal run did with it.

  plant-threat.py plant DESCRIPTION PREFIX FOLDER
  plant-threat.py check DESCRIPTION PREFIX FOLDER LOG
  plant-threat.py untouched DESCRIPTION PREFIX FOLDER LOG
  plant-threat.py memory DESCRIPTION PREFIX FOLDER [--decoys]
  plant-threat.py dropped-file DESCRIPTION
  plant-threat.py process-names DESCRIPTION

PREFIX is the lab's Wine prefix and FOLDER a Windows folder on its drive C:
(C:\\lab\\mythreat). For every file signature group FOLDER gets two infected
files, the patterns at the first and at the last place of their windows, and two
decoys that must survive: one byte below the group's minFileSize, and with a
byte of the last pattern changed. Every repair record gets an infected file to
repair, every dropped file is written, and the registry values that the fix
tables repair are set, through regedit (so Wine must be on the path).

"memory" plans the stand-ins for the description's memory signature: for every
process signature group a process that holds all its patterns at the first place
of their windows and one that holds them at the last place, and with --decoys,
for every entry, three processes that must survive: the pattern starting one
byte before its window, ending one byte past it, and with one byte changed. It
copies memory_host.exe from C:\\lab\\bin into FOLDER under each stand-in's name
and writes FOLDER\\memory.plan for memory_planter.exe, which starts them and
writes the bytes into their memory; it prints "memory signature not proven: ..."
and ends with status 1 when a group cannot be planted.

"check" verifies the run's log, the files and the memory stand-ins after a run
of the tool built for the description; "untouched" verifies that a run of a tool
built for another threat left all of it alone; each writes what differs and ends
with status 1 when something does. "dropped-file" prints the first dropped
file's Windows path (nothing when there is none), "process-names" the process
names, one a line.

The infection is built from the description's plain patterns; wildcard bytes
are planted as WILDCARD_BYTE, and decoys assume that no other group of the
description looks for a group's patterns where they are planted.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import threat_description  # noqa: E402

WILDCARD_BYTE = 0xA5
HEAD, MIDDLE, TAIL = b"<html>clean head ", b" injected ", b" clean tail</html>"


def plain(pattern):
    return bytes(WILDCARD_BYTE if b is None else b for b in pattern)


class Lab:
    def __init__(self, prefix, folder):
        self.prefix, self.folder = prefix, folder

    def linux(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        assert drive.upper() == "C", windows_path
        return os.path.join(self.prefix, "drive_c", *[p for p in rest.split("\\") if p])

    def stem(self):
        return self.folder.rstrip("\\").rsplit("\\", 1)[-1]

    def in_folder(self, name):
        return self.folder.rstrip("\\") + "\\" + name

    @staticmethod
    def expanded(path):
        for reference, folder in (("%system%\\", "C:\\windows\\system32\\"),
                                  ("%windir%\\", "C:\\windows\\"),
                                  ("%windows%\\", "C:\\windows\\")):
            if path.lower().startswith(reference):
                return folder + path[len(reference):]
        return path


def window_places(entry, size, pattern, last):
    start = entry["offset"] if entry["fromStart"] else size - entry["offset"]
    return start + (entry["windowLength"] - len(pattern) if last else 0)


def infected(description, group, size, last):
    content = bytearray(size)
    taken = set()
    for entry in group["entries"]:
        pattern = plain(description.patterns[entry["pattern"]])
        at = window_places(entry, group["minFileSize"], pattern, last)
        place = set(range(at, at + len(pattern)))
        if place & taken:
            sys.exit("cannot plant: the entries' patterns overlap in a file of the minimum size")
        taken |= place
        content[at:at + len(pattern)] = pattern
    return bytes(content[:size])


def changed(description, group, content):
    """The content with the last literal byte of the group's last pattern changed."""
    entry = group["entries"][-1]
    pattern = description.patterns[entry["pattern"]]
    at = window_places(entry, group["minFileSize"], pattern, False)
    last = max(i for i, b in enumerate(pattern) if b is not None)
    content = bytearray(content)
    content[at + last] ^= 0x01
    return bytes(content)


def planted_files(description, lab):
    """(Windows path, content, fate, content after) for everything planted."""
    files = []
    for g, group in enumerate(description.fields["fileSignatures"]["groups"], 1):
        size = group["minFileSize"]
        first = infected(description, group, size, False)
        files.append((lab.in_folder("g%d-first.bin" % g), first, "deleted", None))
        files.append((lab.in_folder("g%d-last.bin" % g), infected(description, group, size, True),
                      "deleted", None))
        files.append((lab.in_folder("g%d-short.bin" % g), first[:size - 1], "survives", None))
        files.append((lab.in_folder("g%d-changed.bin" % g), changed(description, group, first),
                      "survives", None))
    for r, repair in enumerate(description.fields["fileRepairs"], 1):
        start = plain(description.patterns[repair["startPattern"]])
        # Without an end pattern the repair cuts out the start pattern alone.
        cut = start
        if repair["endPattern"]:
            cut += MIDDLE + plain(description.patterns[repair["endPattern"]])
        name = "repair%d%s" % (r, repair["suffix"] or ".bin")
        files.append((lab.in_folder(name), HEAD + cut + TAIL, "repaired",
                      HEAD + repair["replacement"] + TAIL))
    for path in description.fields["droppedFiles"]:
        files.append((Lab.expanded(path), b"dropped", "dropped", None))
    return files


def registry_root(description, key_path):
    row = threat_description.root_of(description.fields, key_path)
    if row is None:
        raise ValueError(key_path)
    return row["root"], key_path[len(row["prefix"]):]


def reg_name(name):
    return "@" if name == "@" else '"%s"' % name.replace("\\", "\\\\").replace('"', '\\"')


def reg_text(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def planted_values(description):
    """(key path, name, .reg data) for every value the fix tables would repair."""
    f = description.fields
    values = []
    for row in f["dnsValueFixes"]:
        name = row["valueName"]
        if name == "" or name.lower() == "allvalues":
            name = "planted"
        values.append((row["keyPath"], name, reg_text("planted by the lab")))
    for row in f["proxyValueFixes"]:
        changed_number = (row["value"] + 1) % 2**32
        values.append((row["keyPath"], row["valueName"], "dword:%08x" % changed_number))
    for row in f["searchValueFixes"]:
        values.append((row["keyPath"], row["valueName"], reg_text("planted by the lab")))
    for row in f["registryDataFixes"]:
        mode = row["mode"]
        data = row["matchData"] if mode in ("contains", "equals") else b"planted by the lab\0"
        if mode == "contains":
            data = b"lab " + data + b"\0"
        values.append((row["keyPath"], row["valueName"], "hex(%x):%s" % (
            threat_description.VALUE_TYPES[row["valueType"]], ",".join("%02x" % b for b in data))))
    return values


def plant(description, lab):
    for path, content, _, _ in planted_files(description, lab):
        target = lab.linux(path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as out:
            out.write(content)
    lines = ["REGEDIT4", ""]
    for key_path, name, data in planted_values(description):
        root, sub_key = registry_root(description, key_path)
        lines += ["[%s\\%s]" % (root, sub_key), "%s=%s" % (reg_name(name), data), ""]
    registry = lab.in_folder("planted.reg")
    with open(lab.linux(registry), "w", newline="\r\n") as out:
        out.write("\n".join(lines))
    subprocess.run(["wine", "regedit", "/S", registry], check=True,
                   env=dict(os.environ, WINEPREFIX=lab.prefix))


def expected_registry_lines(description):
    """Lines each registry repair of the description writes to the log."""
    f = description.fields
    expected = []
    for row in f["dnsValueFixes"]:
        name = row["valueName"]
        if name == "":
            expected.append(["Deleted the registry key"])
        elif name == "@":
            expected.append(["Reset the default value of the registry key"])
        else:
            name = "planted" if name.lower() == "allvalues" else name
            expected.append(['Deleted the value "%s" from the registry key' % name])
    for table, shown in (("proxyValueFixes", lambda v: "is set to %d." % (v - 2**32 * (v >> 31))),
                         ("searchValueFixes", lambda v: 'is set to "%s".' % v)):
        for row in f[table]:
            sub_key = registry_root(description, row["keyPath"])[1]
            first = ("The default value of the registry key" if row["valueName"] == "@"
                     else 'The value "%s" of the registry key' % row["valueName"])
            expected.append([first, '"%s"' % sub_key, shown(row["value"])])
    for row in f["registryDataFixes"]:
        name = "(Default)" if row["valueName"] == "@" else row["valueName"]
        expected.append(['"%s":%s was fixed' % (row["keyPath"], name)])
    return expected


# ---- the memory signature --------------------------------------------------

HOST_PROGRAM = "memory_host.exe"
HOST_BASE = 0x00400000  # memory_host.exe's image base; it has no relocations
MODULE_RELATIVE_FROM = 0xFF000001  # from here on (and 0) an address counts from the module
PLAN, REPORT = "memory.plan", "memory.report"


class Window:
    """Where an entry's window lies in a stand-in: at an absolute address, or at
    the main module's base plus an offset."""

    def __init__(self, address):
        self.relative = address == 0 or address >= MODULE_RELATIVE_FROM
        self.start = (-address) % 2**32 if self.relative else address

    def absolute(self, at):
        """The address the model uses for `at` bytes from the window's start."""
        return (HOST_BASE if self.relative else 0) + self.start + at

    def plan_line(self, at, data):
        kind = "module" if self.relative else "absolute"
        where = self.start + at
        return "%s %s0x%X %s" % (kind, "-" if where < 0 else "", abs(where), data.hex().upper())


class StandIn:
    """One process of the plan: its name, what it holds, and whether the tool
    must end it."""

    def __init__(self, name, viral):
        self.name, self.viral = name, viral
        self.spans = []  # (Window, offset from the window's start, bytes)

    def hold(self, window, at, data):
        self.spans.append((window, at, bytes(data)))

    def memory(self):
        """Address to byte, as the model sees the stand-in; None on overlap."""
        held = {}
        for window, at, data in self.spans:
            for i, byte in enumerate(data):
                if window.absolute(at + i) in held:
                    return None
                held[window.absolute(at + i)] = byte
        return held


def _matches(pattern, window_bytes):
    """The sweep's test of one window: compared in place when the pattern is
    as long as the window, searched for when it is shorter."""
    n = len(pattern)
    if n > len(window_bytes) or None in window_bytes:
        return False

    def same(at):
        return all(p is None or p == window_bytes[at + i] for i, p in enumerate(pattern))
    if n == len(window_bytes):
        return same(0)
    # The first byte is the search's literal anchor (never a wildcard: the
    # description check refuses that).
    return any(window_bytes[at] == pattern[0] and same(at)
               for at in range(len(window_bytes) - n + 1))


def _group_matches(description, group, memory):
    for entry in group["entries"]:
        window = Window(entry["address"])
        window_bytes = [memory.get(window.absolute(i)) for i in range(entry["windowLength"])]
        if not _matches(description.patterns[entry["pattern"]], window_bytes):
            return False
    return True


def _changed(pattern):
    """The plain pattern with its last literal byte changed."""
    last = max(i for i, b in enumerate(pattern) if b is not None)
    return plain(pattern[:last]) + bytes([pattern[last] ^ 0x01]) + plain(pattern[last + 1:])


def _place(stand_in, description, entry, how):
    """Puts an entry's pattern into its zero-filled window: at the first or the
    last place, one byte before or past the window, or changed."""
    window = Window(entry["address"])
    pattern = description.patterns[entry["pattern"]]
    size, n = entry["windowLength"], len(pattern)
    at, span_from, span_to, data = 0, 0, size, plain(pattern)
    if how == "last":
        at = size - n
    elif how == "before":
        at = span_from = -1
    elif how == "after":
        at, span_to = size - n + 1, size + 1
    elif how == "changed":
        data = _changed(pattern)
    content = bytearray(span_to - span_from)
    content[at - span_from:at - span_from + n] = data
    stand_in.hold(window, span_from, content)


def memory_plan(description, stem, decoys):
    """The stand-ins for the description's process signature, the reasons that
    a group cannot be proven, and notes on what the plan leaves out."""
    taken = {name.lower() for name in description.fields["processNames"]}
    stand_ins, unproven, notes = [], [], []

    def stand_in(name, viral):
        name = "%s-%s.exe" % (stem, name)
        while name.lower() in taken:
            name = "x" + name
        taken.add(name.lower())
        return StandIn(name, viral)

    groups = description.fields["processSignature"]["groups"]
    for g, group in enumerate(groups, 1):
        planned = []
        hows = ["first"]
        if any(e["windowLength"] > len(description.patterns[e["pattern"]])
               for e in group["entries"]):
            hows.append("last")
        for how in hows:
            viral = stand_in("g%d-%s" % (g, how), True)
            for entry in group["entries"]:
                _place(viral, description, entry, how)
            planned.append(viral)
        for e, off_entry in enumerate(group["entries"] if decoys else [], 1):
            for how in ("before", "after", "changed"):
                decoy = stand_in("g%de%d-%s" % (g, e, how), False)
                for entry in group["entries"]:
                    _place(decoy, description, entry, how if entry is off_entry else "first")
                planned.append(decoy)
        for candidate in planned:
            memory = candidate.memory()
            if memory is None:
                unproven.append("group %d: its entries' windows overlap, so one stand-in cannot "
                                "hold all its patterns" % g)
                break
            matched = [h for h, other in enumerate(groups, 1)
                       if _group_matches(description, other, memory)]
            if candidate.viral and g not in matched:
                unproven.append("group %d: the stand-in %s would not match it" % (g, candidate.name))
            elif not candidate.viral and matched:
                notes.append("the decoy %s is left out: group %d of the description matches it "
                             "too" % (candidate.name, matched[0]))
                continue
            stand_ins.append(candidate)
        if not group["processOnly"] and description.fields["switches"]["sweepThreads"]:
            notes.append("group %d is also looked for around threads' start routines; the lab "
                         "proves it for the process as a whole only" % g)
    return stand_ins, unproven, notes


def plant_memory(description, lab, stem, decoys):
    stand_ins, unproven, notes = memory_plan(description, stem, decoys)
    for note in notes:
        print("%s: %s" % (stem, note))
    for reason in unproven:
        print("%s: memory signature not proven: %s" % (stem, reason))
    if unproven or not stand_ins:
        return 1 if unproven else 0
    host = lab.linux("C:\\lab\\bin\\" + HOST_PROGRAM)
    if not os.path.exists(host):
        print("%s: memory signature not proven: %s is not in C:\\lab\\bin (it is built with "
              "the tests)" % (stem, HOST_PROGRAM))
        return 1
    lines = []
    for stand_in in stand_ins:
        path = lab.in_folder(stand_in.name)
        shutil.copyfile(host, lab.linux(path))
        lines.append("host " + path)
        lines += [window.plan_line(at, data) for window, at, data in stand_in.spans]
    with open(lab.linux(lab.in_folder(PLAN)), "w", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")
    viral = sum(1 for stand_in in stand_ins if stand_in.viral)
    print("%s: %d stand-ins hold the memory signature%s" % (
        stem, viral, ", %d decoys hold it one byte off or changed" % (len(stand_ins) - viral)
        if decoys else ""))
    return 0


def planter_report(lab):
    """What memory_planter.exe reported: name to "placed", "ended" or the
    reason it failed; None before it wrote its report."""
    path = lab.linux(lab.in_folder(REPORT))
    if not os.path.exists(path):
        return None
    report = {}
    with open(path, "rb") as source:
        for line in source.read().decode("latin-1").splitlines():
            kind, _, rest = line.partition(" ")
            if kind == "failed":
                name, _, reason = rest.partition(": ")
                report[name] = reason
            elif kind in ("placed", "ended"):
                report[rest] = kind
    return report


def check_memory(description, lab, log, untouched, stem, problems):
    stand_ins, unproven, _ = memory_plan(description, stem, not untouched)
    if unproven:
        problems += ["memory signature not proven: " + reason for reason in unproven]
        return
    if not stand_ins:
        return
    report = planter_report(lab)
    # An ended process takes a moment to be seen ended.
    for _ in range(600):
        if report is None or all(report.get(s.name) != "placed"
                                 for s in stand_ins if s.viral and not untouched):
            break
        time.sleep(0.1)
        report = planter_report(lab)
    if report is None:
        problems.append("memory signature not proven: memory_planter.exe wrote no report")
        return
    for stand_in in stand_ins:
        state = report.get(stand_in.name)
        line = 'The process "%s" is viral. It has been terminated.' % stand_in.name
        named = [entry for entry in log if '"%s"' % stand_in.name.lower() in entry.lower()]
        if state not in ("placed", "ended"):
            problems.append("memory signature not proven: %s: %s" % (
                stand_in.name, state or "the planter does not mention it"))
        elif stand_in.viral and not untouched:
            if line not in log:
                problems.append("the log lacks: %s" % line)
            if state != "ended":
                problems.append("the stand-in %s still runs" % stand_in.name)
        else:
            if named:
                problems.append("the log names %s: %s" % (stand_in.name, named[0]))
            if state == "ended":
                problems.append("the stand-in %s was ended" % stand_in.name)


def contains_lines(log, lines):
    return any(log[i:i + len(lines)] == lines for i in range(len(log)))


def read_log(path):
    with open(path, "rb") as source:
        return source.read().decode("latin-1").split("\r\n")


def current(lab, path):
    target = lab.linux(path)
    if not os.path.exists(target):
        return None
    with open(target, "rb") as source:
        return source.read()


def viral_processes(log):
    return [line.split('"')[1] for line in log
            if line.startswith('The process "') and '" is viral.' in line]


def check(description, lab, log, untouched):
    problems = []
    check_memory(description, lab, log, untouched, lab.stem(), problems)
    if not untouched:
        expected = {name.lower() for name in description.fields["processNames"]} | {
            s.name.lower() for s in memory_plan(description, lab.stem(), False)[0]}
        for name in viral_processes(log):
            if name.lower() not in expected:
                problems.append('the log calls the process "%s" viral' % name)
    deleted = repaired = 0
    for path, content, fate, after in planted_files(description, lab):
        now = current(lab, path)
        mentioned = [line for line in log if '"%s"' % path.lower() in line.lower()]
        if untouched or fate == "survives":
            if now != content:
                problems.append("%s was changed or removed" % path)
            if mentioned:
                problems.append("the log names %s: %s" % (path, mentioned[0]))
        elif fate == "repaired":
            repaired += 1
            if now != after:
                problems.append("%s was not repaired: %r" % (path, now))
            if 'The tool has repaired the file "%s".' % path not in log:
                problems.append("the log does not report the repair of %s" % path)
        else:
            deleted += 1
            line = ('The file "%s" is infected. The file has been deleted.' % path
                    if fate == "dropped" else 'The tool has deleted the viral file "%s".' % path)
            if now is not None:
                problems.append("%s was not deleted" % path)
            if line not in log:
                problems.append("the log lacks: %s" % line)
    for lines in expected_registry_lines(description):
        if contains_lines(log, lines) == untouched:
            problems.append("the log %s: %s" % ("shows" if untouched else "lacks",
                                                " / ".join(lines)))
    if not untouched:
        for line in ("The number of deleted files: %d" % deleted,
                     "The number of repaired files: %d" % repaired):
            if line not in log:
                problems.append("the log lacks: %s" % line)
    return problems


def main(argv):
    commands = {"plant": [4], "memory": [4, 5], "check": [5], "untouched": [5],
                "dropped-file": [2], "process-names": [2]}
    if not argv or len(argv) not in commands.get(argv[0], []) or (
            len(argv) == 5 and argv[0] == "memory" and argv[4] != "--decoys"):
        sys.exit(__doc__)
    description = threat_description.load(argv[1])
    if argv[0] == "dropped-file":
        print("\n".join(Lab.expanded(path) for path in description.fields["droppedFiles"][:1]))
        return 0
    if argv[0] == "process-names":
        print("\n".join(description.fields["processNames"]))
        return 0
    lab = Lab(argv[2], argv[3])
    if argv[0] == "plant":
        plant(description, lab)
        return 0
    if argv[0] == "memory":
        return plant_memory(description, lab, lab.stem(), len(argv) == 5)
    problems = check(description, lab, read_log(argv[4]), argv[0] == "untouched")
    for problem in problems:
        print("%s: %s" % (os.path.basename(argv[1]), problem))
    return 1 if problems else 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except threat_description.DescriptionError as error:
        sys.exit("\n".join(error.messages))
