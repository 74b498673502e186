"""The log reader and its table of known lines, on logs that remedex.exe wrote in
the lab and on damaged copies of them."""
import codecs
import pathlib
import re
import tracemalloc

import pytest

from fleetlogs import (DETECTION_CLOSING, DETECTION_COUNTS, DETECTION_FINDINGS,
                       DETECTION_FIRST, DETECTION_HEADING, LAB_ROLES, RESTORE_FORMATS, THREAT,
                       detection_log, first_of_role, insert_line, lines_until, logs_of_role,
                       restore_log)
from fleetreport import parse
from fleetreport.classify import Classifier
from fleetreport.loglines import LINES, OUTCOMES, Line, Outcome

SOURCES = pathlib.Path(__file__).resolve().parents[2] / "src"
WRITER_CALL = re.compile(r'\blog\.(?:message|report)\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)')
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
# Values to put in the placeholders; a text is a path, a name, or YES/NO.
SAMPLE_VALUES = [{"%s": "C:\\lab\\sample.bin", "%d": "7", "%u": "7", "%08X": "0000ABCD"},
                 {"%s": "YES", "%d": "-1", "%u": "0", "%08X": "00000F10"}]


def tool_formats():
    """Every format the tool's sources hand to the run log's message and report."""
    formats = set()
    for path in sorted(SOURCES.rglob("*.cpp")):
        for call in WRITER_CALL.finditer(path.read_text(encoding="utf-8")):
            literals = LITERAL.findall(call.group(1))
            formats.add("".join(codecs.decode(text, "unicode_escape") for text in literals))
    return formats


def test_every_line_format_of_the_tool_is_a_row_of_the_table():
    formats = tool_formats() - {"%s"}  # the report's empty lines and the address
    assert len(formats) > 40, "the tool's log formats were not found in %s" % SOURCES
    classifier = Classifier()
    unknown = []
    for line_format in sorted(formats):
        lines = [re.sub(r"%(?:08X|[sdu])", lambda m: values[m.group()], line_format)
                 for values in SAMPLE_VALUES]
        if not any(classifier.known_anywhere(line.rstrip("\r\n")) for line in lines):
            unknown.append(line_format)
    assert unknown == []


@pytest.mark.parametrize("role", sorted(LAB_ROLES))
def test_every_lab_log_reads_as_its_outcome_with_no_unknown_line(lab_logs, role):
    expected = LAB_ROLES[role]
    for name, data in logs_of_role(lab_logs, role).items():
        run = parse.read_bytes(data)
        assert run.details == [] or all(kind != "unknown" for kind, _, _ in run.details), name
        assert run.complete, name
        assert run.outcome == expected["outcome"], name
        assert run.reboot_needed == expected["reboot_needed"], name
        assert run.reboot_started == expected["reboot_started"], name
        assert run.mode == expected["mode"], name
        assert run.found == expected["found"], name
        for count, value in expected.get("counts", {}).items():
            assert run.counts[count] == value, (name, count)
        for attribute in ("files_pending_reboot", "files_undeletable"):
            if attribute in expected:
                assert getattr(run, attribute) == expected[attribute], (name, attribute)


# Every line of a detection-only run, filled in: (line, the facts it sets, the
# detail it keeps).
DETECTION_LINES = (
    [(DETECTION_FIRST, {"detect_only"}, None), (DETECTION_HEADING, {"detect_only"}, None)]
    + [(f % values, {"found"}, path and ("detected", path))
       for f, values, path in DETECTION_FINDINGS]
    + [(f % 7, set(), None) for f, _ in DETECTION_COUNTS]
    + [(DETECTION_CLOSING["found"] % THREAT, {"detect_only", "found"}, None),
       (DETECTION_CLOSING["not found"] % THREAT, {"detect_only"}, None),
       (DETECTION_CLOSING["cancelled"] % THREAT, {"detect_only", "cancelled"}, None)])


@pytest.mark.parametrize("line,flags,detail", DETECTION_LINES,
                         ids=[row[0][:72] for row in DETECTION_LINES])
def test_every_line_of_a_detection_only_run_is_known_for_what_it_says(line, flags, detail):
    found = Classifier().match(line.encode("cp1252"))
    assert found is not None, line
    row, groups = found
    assert set(row.sets) == flags
    assert (row.detail and (row.detail, groups[0].decode("cp1252"))) == detail


FOUND_COUNTS = dict(files_scanned=68, files_infected=6, processes_found=2, threads_found=1,
                    services_found=2, registry_entries_to_fix=3)
FILES_FOUND = [("detected", path) for _, _, path in DETECTION_FINDINGS if path]

# Detection-only runs: (note, log, outcome, threat found, mode, counts, files
# listed). Nothing is ever waiting for a restart or left undeleted.
DETECTION_RUNS = [
    ("found, silent", detection_log("found"), "detected", True, "silent", FOUND_COUNTS,
     FILES_FOUND),
    ("not found, interactive",
     detection_log("not found", findings=(), counts=(68, 0, 0, 0, 0, 0), silent=False),
     "checked-clean", False, "interactive", dict(files_scanned=68, files_infected=0), []),
    ("cancelled after a finding",
     detection_log("cancelled", findings=DETECTION_FINDINGS[9:10], counts=(12, 1, 0, 0, 0, 0),
                   silent=False, before_report=["The scanning procedure was cancelled."]),
     "cancelled", True, "interactive", dict(files_scanned=12, files_infected=1),
     FILES_FOUND[1:2]),
    ("not found, without the file scan",
     detection_log("not found", findings=(), counts=(0, 0, 0, 0, 0, 0)) + b"\r\n"
     b"No files were scanned by the tool.\r\n",
     "no-file-scan", False, "silent", dict(files_scanned=0), []),
    ("a process found, without the file scan",
     detection_log("found", findings=DETECTION_FINDINGS[:1], counts=(0, 0, 1, 0, 0, 0))
     + b"\r\nNo files were scanned by the tool.\r\n",
     "detected", True, "silent", dict(processes_found=1), []),
    ("the vulnerability check skipped and files not scanned",
     detection_log("found", before_report=[
         'The file "C:\\pagefile.sys" could not be scanned.',
         'The file "%system%\\' + "d" * 250 + '.dll" could not be checked: its full path is '
         'longer than 259 characters.',
         'The folder "C:\\System Volume Information" was not scanned.',
         "The vulnerability assessment has been skipped."]),
     "detected", True, "silent", dict(FOUND_COUNTS, files_not_scanned=2, folders_not_scanned=1),
     FILES_FOUND),
    ("cut after its counts", lines_until(detection_log("found"), b"Detection only: " + b"Trojan"),
     "incomplete", True, "", FOUND_COUNTS, FILES_FOUND),
    ("no administrator rights",
     (DETECTION_FIRST + "\r\nYou do not have Administrator rights to run the tool.\r\nPlease"
      " contact your Network Administrator for more information.\r\nThe tool was executed in"
      " silent mode.\r\n\r\n").encode(), "no-rights", False, "silent", {}, []),
]


@pytest.mark.parametrize("note,data,outcome,found,mode,counts,files", DETECTION_RUNS,
                         ids=[row[0] for row in DETECTION_RUNS])
def test_a_detection_only_log_reads_as_its_own_outcome(note, data, outcome, found, mode, counts,
                                                      files):
    run = parse.read_bytes(data)
    assert run.unknown_lines == 0
    assert (run.outcome, run.found, run.mode) == (outcome, found, mode)
    assert {name: run.counts.get(name) for name in counts} == counts
    assert [(kind, text) for kind, _, text in run.details] == files
    assert not run.reboot_needed and not run.reboot_started
    assert (run.files_pending_reboot, run.files_undeletable) == (None, None)


@pytest.mark.parametrize("line_format", RESTORE_FORMATS)
def test_every_line_of_a_restore_is_known_as_a_restore(line_format):
    line = line_format.replace("%u", "2").replace("%s", "C:\\lab\\sample.bin")
    found = Classifier().match(line.encode("cp1252"))
    assert found is not None, line
    assert "restore" in found[0].sets
    assert ("restore_refused" in found[0].sets) == (
        "could not be read" in line and "quarantine" in line or "2 refused" in line)


# Restore runs: (note, log, outcome, complete, mode). A restore never counts
# as a removal, whatever its items were.
RESTORE_RUNS = [
    ("all put back, silent",
     restore_log(['Restore: the file "C:\\WINDOWS\\notepad.exe" was put back.']),
     "restored", True, "silent"),
    ("all in place again, interactive",
     restore_log(['Restore: the file "C:\\a.exe" is already in place.'], (0, 1, 0), False),
     "restored", True, "interactive"),
    ("an item refused",
     restore_log(["Restore: the item 00000002.rdq was refused: it is damaged."], (1, 0, 1)),
     "restore-refused", True, "silent"),
    ("no secret", restore_log(["Restore: this computer has no quarantine secret: no item can be"
                               " proven to be its own."], (0, 0, 4)),
     "restore-refused", True, "silent"),
    ("the quarantine unreadable",
     b'Restore: the quarantine "\\\\srv\\q\\PC7" could not be read.\r\n'
     b"The tool was executed in silent mode.\r\n", "restore-refused", True, "silent"),
    ("no administrator rights",
     b"You do not have Administrator rights to run the tool.\r\nPlease contact your Network"
     b" Administrator for more information.\r\n", "no-rights", True, "interactive"),
    ("cut before its report",
     restore_log(['Restore: the file "C:\\a.exe" was put back.'], None, False),
     "incomplete", False, ""),
]


@pytest.mark.parametrize("note,data,outcome,complete,mode", RESTORE_RUNS,
                         ids=[row[0] for row in RESTORE_RUNS])
def test_a_restore_log_reads_as_its_own_outcome(note, data, outcome, complete, mode):
    run = parse.read_bytes(data)
    assert run.unknown_lines == 0
    assert (run.outcome, run.complete, run.mode) == (outcome, complete, mode)
    assert not run.found and not run.reboot_needed


# Damaged or interrupted copies of the lab's PENDING log: (note, change, outcome,
# reboot still needed, files at the next restart named, words of the reason).
DAMAGE = [
    ("cut inside the counts", lambda d: lines_until(d, b"The number of repaired files"),
     "incomplete", True, 1, "never finished"),
    ("cut in the middle of a line",
     lambda d: lines_until(d, b"To clean up")[:-len(b"rebooted.\r\n")],
     "incomplete", True, 1, "middle of a line"),
    ("interrupted before the report", lambda d: lines_until(d, b"The Trojan.Drevok removal"),
     "incomplete", True, 1, "never finished"),
    ("zero bytes after its last whole line, as a power loss leaves it",
     lambda d: lines_until(d, b"Here is") + b"\0" * 9000, "incomplete", True, 1, "zero bytes"),
    ("cut in a line, then zero bytes", lambda d: d[:-30] + b"\0" * 100,
     "incomplete", True, 1, "zero bytes"),
    ("copied with LF line ends", lambda d: d.replace(b"\r\n", b"\n"),
     "removed-reboot-pending", True, 1, ""),
    ("saved again by an editor with a UTF-8 byte-order mark",
     lambda d: codecs.BOM_UTF8 + d.decode("cp1252").encode("utf-8"),
     "removed-reboot-pending", True, 1, ""),
    ("saved again by an editor as UTF-16", lambda d: d.decode("cp1252").encode("utf-16"),
     "removed-reboot-pending", True, 1, ""),
]


@pytest.mark.parametrize("note,change,outcome,reboot_needed,scheduled,reason", DAMAGE,
                         ids=[row[0] for row in DAMAGE])
def test_a_damaged_or_interrupted_log_is_read_for_what_it_holds(
        lab_logs, note, change, outcome, reboot_needed, scheduled, reason):
    run = parse.read_bytes(change(first_of_role(lab_logs, "PENDING")))
    assert run.outcome == outcome
    assert run.reboot_needed == reboot_needed
    assert [kind for kind, _, _ in run.details] == ["scheduled"] * scheduled
    assert reason in run.reason


# Files that are no log of the tool: (note, bytes, words of the reason).
UNREADABLE = [
    ("empty", b"", "empty"),
    ("only zero bytes", b"\0" * 5000, "only zero bytes"),
    ("a program", b"MZ\x90\x00\x03\x00\x00\x00" + bytes(range(256)) * 40, "program"),
    ("binary bytes", bytes(range(256)) * 200, "binary"),
    ("another program's log",
     b"".join(b"2024-05-01 10:%02d:00 backup: copied %d files\r\n" % (i, i) for i in range(60)),
     "none of its first 20 lines"),
    ("one line of someone else's", b"please reboot me\r\n", "none of the tool's lines"),
    ("only empty lines", b"\r\n\r\n\r\n", "none of the tool's lines"),
]


@pytest.mark.parametrize("note,data,reason", UNREADABLE, ids=[row[0] for row in UNREADABLE])
def test_a_file_that_is_no_log_is_one_unreadable_entry_with_its_reason(note, data, reason):
    run = parse.read_bytes(data)
    assert run.outcome == "unreadable"
    assert reason in run.reason
    assert run.details == [] and run.unknown_lines == 0


# Lines the reader must not accept where they stand: (note, line, position).
UNKNOWN = [
    ("a line the tool never writes", b"Something the tool never writes.", 3),
    ("a registry key line without its header", b'"HKEY_LOCAL_MACHINE\\SOFTWARE\\X".', 0),
    ("a new value after a deleted one", b"is set to 1.", 3),
    ("a count with words for its number", b"The number of deleted files: two", 3),
]


@pytest.mark.parametrize("note,line,position", UNKNOWN, ids=[row[0] for row in UNKNOWN])
def test_a_line_out_of_place_is_counted_and_listed(lab_logs, note, line, position):
    run = parse.read_bytes(insert_line(first_of_role(lab_logs, "REMOVED"), position, line))
    assert run.details == [("unknown", position + 1, line.decode())]
    assert run.outcome == "removed"


def test_control_characters_of_a_log_come_out_written_as_escapes(lab_logs):
    data = first_of_role(lab_logs, "PENDING")
    data = insert_line(data, 0, b"bell\x07 escape\x1b[31m nul\x00 del\x7f end")
    data = data.replace(b'file "', b'file "C:\\odd\x01', 1)
    run = parse.read_bytes(data)
    texts = [text for _, _, text in run.details]
    assert "bell\\x07 escape\\x1b[31m nul\\x00 del\\x7f end" in texts
    assert any(text.startswith("C:\\odd\\x01") for text in texts), texts
    assert all(not re.search("[\x00-\x1f\x7f-\x9f]", text) for text in texts)


def test_a_new_line_and_its_outcome_are_one_row_each(monkeypatch):
    # How work that teaches the tool new lines extends the table.
    detected = Line("detected", r"(.+) was found on this computer\. Nothing was changed\.",
                    ("found", "detect_only"), report="whole")
    finding = Line("finding", r'The file "(.*)" is infected\. A removal would delete it\.',
                   ("found",), detail="undeletable")
    monkeypatch.setattr(parse, "CLASSIFIER", Classifier(LINES + [detected, finding]))
    monkeypatch.setattr(parse, "OUTCOMES", [Outcome(
        "detected", "found, nothing changed", "#000", lambda run: "detect_only" in run.flags
        and run.complete)] + OUTCOMES)
    run = parse.read_stream(
        parse.io.BufferedReader(parse.io.BytesIO(
            b'The file "C:\\x.exe" is infected. A removal would delete it.\r\n'
            b"Trojan.Drevok was found on this computer. Nothing was changed.\r\n")),
        classifier=parse.CLASSIFIER)
    assert run.outcome == "detected"
    assert run.details == [("undeletable", 1, "C:\\x.exe")]


# Windows system files the tool never deletes: (note, line, the detail kept).
SYSTEM_FILE_LINES = [
    ("left in place",
     b'The Windows system file "C:\\WINDOWS\\system32\\hal.dll" is infected. It was not deleted,'
     b" as Windows needs it to start: it must be replaced from the installation media.",
     [("left", 2, "C:\\WINDOWS\\system32\\hal.dll")]),
    ("replaced at the next start",
     b'The Windows system file "C:\\WINDOWS\\system32\\hal.dll" is infected. It will be replaced'
     b' by the protected copy "C:\\WINDOWS\\system32\\dllcache\\hal.dll" on next reboot.',
     [("replaced_at_restart", 2, "C:\\WINDOWS\\system32\\hal.dll")]),
    ("replaced now",
     b'The Windows system file "C:\\WINDOWS\\system32\\hal.dll" is infected. It was replaced by'
     b' the protected copy "C:\\WINDOWS\\system32\\dllcache\\hal.dll".', []),
]


@pytest.mark.parametrize("note,line,details", SYSTEM_FILE_LINES,
                         ids=[row[0] for row in SYSTEM_FILE_LINES])
def test_a_windows_system_file_line_keeps_its_path_by_what_happened(lab_logs, note, line,
                                                                    details):
    run = parse.read_bytes(insert_line(first_of_role(lab_logs, "REMOVED"), 1, line))
    assert run.details == details
    assert run.outcome == "removed"


def test_a_run_that_left_system_files_and_processes_lists_the_files(lab_logs):
    for name, data in logs_of_role(lab_logs, "SYSTEMLEFT").items():
        run = parse.read_bytes(data)
        left = [text for kind, _, text in run.details if kind == "left"]
        assert len(left) == 1 and left[0].lower().endswith(("winlogon.exe", "msgsrv32.exe")), name


def test_a_long_log_is_read_line_by_line(tmp_path):
    path = tmp_path / "BIG.LOG"
    line = (b'The tool could not delete the viral file "C:\\Documents and Settings\\user\\'
            b'Local Settings\\Temporary Internet Files\\%06d.tmp", it will be deleted on next'
            b' reboot.\r\n')
    with open(path, "wb") as f:
        for i in range(150000):
            f.write(line % i)
    kept = []
    tracemalloc.start()
    try:
        run = parse.read_file(path, sink=lambda kind, number, text: kept.__len__())
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    assert path.stat().st_size > 20 * 1024 * 1024
    assert run.detail_counts["scheduled"] == 150000 and run.outcome == "incomplete"
    assert peak < 4 * 1024 * 1024, "%d bytes held while reading a %d-byte log" % (
        peak, path.stat().st_size)
