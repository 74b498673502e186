"""The fleet report's parser and its two outputs, on logs that remedex.exe wrote in
the lab and on damaged copies of them."""
import codecs
import csv
import pathlib
import re
import subprocess
import sys

import pytest

from fleetlogs import LAB_ROLES, insert_line, lines_until, logs_of_role, run_report


SOURCES = pathlib.Path(__file__).resolve().parents[2] / "src"
WRITER_CALL = re.compile(r'\b(?:logMessage|reportMessage)\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)')
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
# Values to put in the placeholders; a text is a path, a name, or YES/NO.
SAMPLE_VALUES = [{"%s": "C:\\lab\\sample.bin", "%d": "7", "%u": "7", "%08X": "0000ABCD"},
                 {"%s": "YES", "%d": "-1", "%u": "0", "%08X": "00000F10"}]


def tool_formats():
    """Every format the tool's sources hand to logMessage and reportMessage."""
    formats = set()
    for path in sorted(SOURCES.rglob("*.cpp")):
        for call in WRITER_CALL.finditer(path.read_text(encoding="utf-8")):
            literals = LITERAL.findall(call.group(1))
            formats.add("".join(codecs.decode(text, "unicode_escape") for text in literals))
    return formats


def test_every_line_format_of_the_tool_is_known(fleet):
    formats = tool_formats() - {"%s"}  # the report's empty lines and the address
    assert len(formats) > 40, "the tool's log formats were not found in %s" % SOURCES
    unknown = []
    for line_format in sorted(formats):
        lines = [re.sub(r"%(?:08X|[sdu])", lambda m: values[m.group()], line_format)
                 for values in SAMPLE_VALUES]
        if not any(fleet.LINE.fullmatch(line.rstrip("\r\n")) for line in lines):
            unknown.append(line_format)
    assert unknown == []


@pytest.mark.parametrize("role", sorted(LAB_ROLES))
def test_every_lab_log_reads_as_its_outcome_with_no_unknown_line(fleet, lab_logs, role):
    expected = LAB_ROLES[role]
    for name, data in logs_of_role(lab_logs, role).items():
        log = fleet.parse_log(name, name + ".LOG", data)
        assert log.unknown == [], name
        assert log.complete, name
        assert log.outcome == expected["outcome"], name
        assert log.reboot_needed == expected["reboot_needed"], name
        assert log.reboot_started == expected["reboot_started"], name
        assert log.mode == expected["mode"], name
        for count, value in expected.get("counts", {}).items():
            assert log.counts[count] == value, (name, count)
        for attribute in ("files_pending_reboot", "files_undeletable"):
            if attribute in expected:
                assert getattr(log, attribute) == expected[attribute], (name, attribute)


# Damaged or interrupted copies of the lab's PENDING log: (note, change,
# outcome, reboot still needed, unknown line texts, scheduled files named).
DAMAGE = [
    ("cut inside the counts", lambda d: lines_until(d, b"The number of repaired files"),
     "incomplete", True, [], 1),
    ("cut in the middle of a line",
     lambda d: lines_until(d, b"To clean up")[:-len(b"rebooted.\r\n")],
     "incomplete", True, ["The system was not "], 1),
    ("interrupted before the report", lambda d: lines_until(d, b"The Trojan.Drevok removal"),
     "incomplete", True, [], 1),
    ("interrupted before its first line", lambda d: b"", "incomplete", False, [], 0),
    ("copied with LF line ends", lambda d: d.replace(b"\r\n", b"\n"),
     "removed-reboot-pending", True, [], 1),
]


@pytest.mark.parametrize("note,change,outcome,reboot_needed,unknown,scheduled", DAMAGE,
                         ids=[row[0] for row in DAMAGE])
def test_a_damaged_or_interrupted_log_is_read_for_what_it_holds(
        fleet, lab_logs, note, change, outcome, reboot_needed, unknown, scheduled):
    name, data = sorted(logs_of_role(lab_logs, "PENDING").items())[0]
    log = fleet.parse_log(name, name + ".LOG", change(data))
    assert log.outcome == outcome
    assert log.reboot_needed == reboot_needed
    assert [text for _, text in log.unknown] == unknown
    assert len(log.scheduled) == scheduled


# Lines the parser must not accept where they stand: (note, line, position).
UNKNOWN = [
    ("a line the tool never writes", b"Something the tool never writes.", 3),
    ("a registry key line without its header", b'"HKEY_LOCAL_MACHINE\\SOFTWARE\\X".', 0),
    ("a new value after a deleted one", b"is set to 1.", 3),
    ("a count with words for its number", b"The number of deleted files: two", 3),
]


@pytest.mark.parametrize("note,line,position", UNKNOWN, ids=[row[0] for row in UNKNOWN])
def test_a_line_out_of_place_is_counted_and_listed(fleet, lab_logs, note, line, position):
    name, data = sorted(logs_of_role(lab_logs, "REMOVED").items())[0]
    log = fleet.parse_log(name, name + ".LOG", insert_line(data, position, line))
    assert log.unknown == [(position + 1, line.decode())]
    assert log.outcome == "removed"


def test_the_csv_has_one_row_per_machine_with_every_count(fleet_script, fleet_folder, lab_logs,
                                                          tmp_path):
    run_report(fleet_script, fleet_folder, tmp_path)
    with open(tmp_path / "fleet.csv", newline="", encoding="utf-8") as f:
        rows = {row["machine"]: row for row in csv.DictReader(f)}
    assert set(rows) == set(lab_logs) | {"CUT", "'=HYPERLINK(1)"}
    cut = rows["CUT"]
    assert (cut["outcome"], cut["reboot_needed"], cut["files_pending_reboot"]) == (
        "incomplete", "yes", "1")
    removed = next(row for name, row in rows.items() if name.endswith("-REMOVED"))
    assert (removed["files_scanned"] != "" and removed["files_deleted"] == "2"
            and removed["registry_entries_fixed"] == "9" and removed["unknown_lines"] == "0")
    assert rows["'=HYPERLINK(1)"]["unknown_lines"] == "1"
    clean = next(row for name, row in rows.items() if name.endswith("-CLEAN"))
    assert clean["files_scanned"] == "", "a clean run's report has no counts"


def test_the_page_lists_machines_by_urgency_and_shows_outside_text_as_text(
        fleet_script, fleet_folder, tmp_path):
    summary = run_report(fleet_script, fleet_folder, tmp_path)
    assert "1 line(s) the report does not know" in summary
    page = (tmp_path / "fleet.html").read_text(encoding="utf-8")
    assert "<script>" not in page and "&lt;script&gt;alert(1)&lt;/script&gt;" in page
    assert not re.search(r"""(src|href)\s*=|<link|@import|url\(""", page), "outside files"
    attention = page[page.index('id="attention"'):page.index('id="unknown"')]
    machines = re.findall(r"<tr><td>([^<]*)</td>", attention)
    order = [name.split("-", 1)[-1] for name in machines]
    assert order == ["LEFT", "NORIGHTS", "CUT", "CANCELLED", "CANCELLED", "PENDING", "PENDING",
                     "=HYPERLINK(1)"]
    assert "notes.txt" in page, "a file that is not a log is named, not read"


def test_a_folder_that_does_not_exist_is_refused(fleet_script, tmp_path):
    result = subprocess.run([sys.executable, str(fleet_script), str(tmp_path / "missing")],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            universal_newlines=True, cwd=str(tmp_path))
    assert result.returncode == 2
    assert "is not a folder" in result.stderr
    assert not (tmp_path / "fleet-report.csv").exists()
