#!/usr/bin/env python3
"""Plants a threat's infection in a lab prefix from its description, and checks
afterwards what a removal run did with it.

  plant-threat.py plant DESCRIPTION PREFIX FOLDER
  plant-threat.py check DESCRIPTION PREFIX FOLDER LOG
  plant-threat.py untouched DESCRIPTION PREFIX FOLDER LOG
  plant-threat.py dropped-file DESCRIPTION
  plant-threat.py process-names DESCRIPTION

PREFIX is the lab's Wine prefix and FOLDER a Windows folder on its drive C:
(C:\\lab\\mythreat). For every file signature group FOLDER gets two infected
files, the patterns at the first and at the last place of their windows, and two
decoys that must survive: one byte below the group's minFileSize, and with a
byte of the last pattern changed. Every repair record gets an infected file to
repair, every dropped file is written, and the registry values that the fix
tables repair are set, through regedit (so Wine must be on the path).

"check" verifies the run's log and the files after a run of the tool built for
the description; "untouched" verifies that a run of a tool built for another
threat left all of it alone; each writes what differs and ends with status 1
when something does. "dropped-file" prints the first dropped file's Windows path
(nothing when there is none), "process-names" the process names, one a line.

The infection is built from the description's plain patterns; wildcard bytes
are planted as WILDCARD_BYTE, and decoys assume that no other group of the
description looks for a group's patterns where they are planted.
"""
import os
import subprocess
import sys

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


def check(description, lab, log, untouched):
    problems = []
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
    commands = {"plant": 4, "check": 5, "untouched": 5, "dropped-file": 2, "process-names": 2}
    if not argv or len(argv) != commands.get(argv[0]):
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
    problems = check(description, lab, read_log(argv[4]), argv[0] == "untouched")
    for problem in problems:
        print("%s: %s" % (os.path.basename(argv[1]), problem))
    return 1 if problems else 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except threat_description.DescriptionError as error:
        sys.exit("\n".join(error.messages))
