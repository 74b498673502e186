"""The CSV file and the page, written from lab logs, damaged copies and hostile
names from the share."""
import codecs
import csv
import json
import re

from fleetlogs import (DETECTION_LOGS, first_of_role, insert_line, role_of, run_report,
                       run_tool)
from fleetreport.page import DETAILS_PER_MACHINE

CONTROLS = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]")


def read_csv(path):
    raw = path.read_bytes()
    assert raw.startswith(codecs.BOM_UTF8), "a spreadsheet needs the mark to read UTF-8"
    with open(path, newline="", encoding="utf-8-sig") as f:
        return {row["machine"]: row for row in csv.DictReader(f)}


def page_data(page):
    found = re.search(r'<script type="application/json" id="fleet-data">(.*?)</script>', page,
                      re.S)
    assert found, "the page carries no data"
    data = json.loads(found.group(1))
    usual = data["usual"]
    return data, [dict(zip(data["fields"], row + usual[len(row):])) for row in data["rows"]]


def test_the_csv_has_one_row_per_machine_and_names_each_file(fleet_folder, lab_logs, tmp_path):
    (fleet_folder / "PC \u00fc caf\u00e9.log").write_bytes(first_of_role(lab_logs, "CLEAN"))
    run_report(fleet_folder, tmp_path)
    rows = read_csv(tmp_path / "fleet.csv")
    assert set(rows) == set(lab_logs) | set(DETECTION_LOGS) | {
        "CUT", "'=HYPERLINK(1)", "PC \u00dc CAF\u00c9"}
    for name, row in rows.items():
        path = row["log_file"]
        assert path.startswith(str(fleet_folder)) and (fleet_folder / path.rsplit("/", 1)[1]
                                                       ).is_file(), (name, path)
    assert rows["'=HYPERLINK(1)"]["log_file"].endswith("/=HYPERLINK(1).log")
    assert rows["'=HYPERLINK(1)"]["unknown_lines"] == "1"
    cut = rows["CUT"]
    assert (cut["outcome"], cut["reboot_needed"], cut["files_pending_reboot"]) == (
        "incomplete", "yes", "1")
    removed = next(row for name, row in rows.items() if name.endswith("-REMOVED"))
    assert (removed["files_scanned"] != "" and removed["files_deleted"] == "2"
            and removed["registry_entries_fixed"] == "9" and removed["unknown_lines"] == "0")
    clean = next(row for name, row in rows.items() if name.endswith("-CLEAN"))
    assert clean["files_scanned"] == "", "a clean run's report has no counts"
    no_scan = next(row for name, row in rows.items() if name.endswith("-NOFILESCAN"))
    assert (no_scan["outcome"], no_scan["no_file_scan"]) == ("no-file-scan", "yes")



# Detection-only runs in the CSV file and on the page: (machine, outcome, the
# label the page shows, CSV cells).
DETECTION_ROWS = [
    ("DT-DETECTED", "detected", "found, nothing changed (detection only)",
     dict(found="yes", files_scanned="68", files_infected="6", processes_found="2",
          threads_found="1", services_found="2", registry_entries_to_fix="3", files_deleted="",
          files_pending_reboot="", files_undeletable="", reboot_needed="no")),
    ("DT-CHECKEDCLEAN", "checked-clean", "clean (detection only)",
     dict(found="no", files_scanned="68", files_infected="0", registry_entries_to_fix="0",
          reboot_needed="no")),
    ("DT-CANCELLED", "cancelled", "cancelled",
     dict(found="yes", mode="interactive", files_scanned="12", processes_found="1")),
]


def test_detection_only_runs_have_their_own_outcomes_in_the_csv_and_the_page(fleet_folder,
                                                                             tmp_path):
    summary = run_report(fleet_folder, tmp_path)
    assert ", 1 found, nothing changed (detection only)," in summary
    assert ", 1 clean (detection only)," in summary
    rows = read_csv(tmp_path / "fleet.csv")
    page = (tmp_path / "fleet.html").read_text(encoding="utf-8")
    data, page_rows = page_data(page)
    by_name = {row["machine"]: row for row in page_rows}
    for machine, outcome, label, cells in DETECTION_ROWS:
        row = rows[machine]
        assert row["outcome"] == outcome, machine
        assert {column: row[column] for column in cells} == cells, machine
        assert data["outcomes"][by_name[machine]["outcome"]][:2] == [outcome, label], machine
        assert re.search(r'<a href="#filter=%s">%s</a>' % (outcome, re.escape(label)), page)
    detected = by_name["DT-DETECTED"]
    assert (detected["files_infected"], detected["processes_found"],
            detected["registry_entries_to_fix"]) == (6, 2, 3)
    first = data["details"][detected["details"]][0]
    assert (data["detailKinds"][first[0]][1], first[2]) == (
        "infected, left as it was (detection only)", "C:\\lab\\repair me.exe")


def test_the_page_is_one_file_that_shows_outside_text_as_text(fleet_folder, lab_logs, tmp_path):
    (fleet_folder / "PC9.LOG").write_bytes(
        insert_line(first_of_role(lab_logs, "REMOVED"), 1, b"</script><!--<script>x()</script>"))
    summary = run_report(fleet_folder, tmp_path)
    assert "2 line(s) the report does not know, in 2 log(s)" in summary
    page = (tmp_path / "fleet.html").read_text(encoding="utf-8")
    assert page.count("<script") == 2 and page.count("</script>") == 2
    assert "<!--" not in page and "alert(1)</" not in page
    assert "innerHTML" not in page and "outerHTML" not in page and "insertAdjacentHTML" not in page
    assert not re.search(r"""src\s*=|href\s*=\s*["'](?!#)|<link|@import|url\(""", page)
    assert "Content-Security-Policy" in page and "default-src 'none'" in page
    data, rows = page_data(page)
    texts = [line[2] for details in data["details"] for line in details[:-1]]
    assert "<script>alert(1)</script>" in texts and "</script><!--<script>x()</script>" in texts
    assert "=HYPERLINK(1)" in [row["machine"] for row in rows]


def test_control_characters_never_reach_the_page_or_the_csv(fleet_folder, lab_logs, tmp_path):
    (fleet_folder / "PC\x1b[2J\x07.LOG").write_bytes(
        insert_line(first_of_role(lab_logs, "PENDING"), 1, b"nul\x00 esc\x1b c1\x9b end"))
    (fleet_folder / "BINARY.LOG").write_bytes(bytes(range(256)) * 100)
    run_report(fleet_folder, tmp_path)
    page = (tmp_path / "fleet.html").read_text(encoding="utf-8")
    table = (tmp_path / "fleet.csv").read_text(encoding="utf-8-sig")
    assert not CONTROLS.search(page) and not CONTROLS.search(table.replace("\r\n", "\n"))
    rows = read_csv(tmp_path / "fleet.csv")
    assert "PC\\x1b[2J\\x07" in rows
    assert rows["BINARY"]["outcome"] == "unreadable" and rows["BINARY"]["unknown_lines"] == "0"
    _, page_rows = page_data(page)
    escaped = [r for r in page_rows if r["machine"] == "PC\\x1b[2J\\x07"]
    assert escaped and escaped[0]["unknown_lines"] == 1


def test_the_chart_the_totals_the_list_and_the_csv_agree_on_restarts(fleet_folder, tmp_path):
    run_report(fleet_folder, tmp_path)
    page = (tmp_path / "fleet.html").read_text(encoding="utf-8")
    rows = read_csv(tmp_path / "fleet.csv")
    needing = sorted(name for name, row in rows.items() if row["reboot_needed"] == "yes")
    listed = re.search(r'<textarea id="restart-list"[^>]*>(.*?)</textarea>', page, re.S).group(1)
    assert sorted(listed.split("\n")) == needing
    assert not any(role_of(name) == "REBOOTED" for name in needing if "-" in name)
    bars = dict(re.findall(r'data-outcome="([a-z-]+)" data-count="(\d+)"', page))
    assert int(bars["restart"]) == len(needing)
    assert int(re.search(r'id="restart-count">(\d+)<', page).group(1)) == len(needing)
    for outcome in {row["outcome"] for row in rows.values()}:
        in_csv = sum(1 for row in rows.values() if row["outcome"] == outcome)
        assert int(bars[outcome]) == in_csv, outcome
        assert re.search(r'data-outcome="%s">%d<' % (outcome, in_csv), page), outcome


def test_the_page_shows_some_details_of_a_machine_and_the_store_keeps_all(tmp_path, lab_logs):
    folder = tmp_path / "logs"
    folder.mkdir()
    pending = first_of_role(lab_logs, "PENDING")
    extra = b"".join(b'The tool could not delete the viral file "C:\\cache\\%03d.tmp", it will be'
                     b' deleted on next reboot.\r\n' % i for i in range(50))
    (folder / "MANY.LOG").write_bytes(extra + pending)
    store = tmp_path / "fleet.sqlite"
    run_tool("ingest", folder, "--store", store)
    run_tool("report", "--store", store, "--csv", tmp_path / "f.csv", "--html",
             tmp_path / "f.html")
    data, rows = page_data((tmp_path / "f.html").read_text(encoding="utf-8"))
    details = data["details"][rows[0]["details"]]
    assert len(details) - 1 == DETAILS_PER_MACHINE and details[-1] == 51 - DETAILS_PER_MACHINE
    kept = run_tool("details", "many", "--store", store).stdout.splitlines()[1:]
    assert len(kept) == 51 and kept[-1].startswith("scheduled\t")


def test_without_file_options_the_files_land_in_the_current_folder_as_the_help_says(
        fleet_folder, tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    assert "fleet-report.html in the current folder" in run_tool("--help").stdout
    out = run_tool(fleet_folder, cwd=work).stdout
    for name in ("fleet-report.csv", "fleet-report.html"):
        assert (work / name).is_file() and str(work / name) in out
    assert not list(fleet_folder.glob("*.sqlite")) and not list(work.glob("*.sqlite"))


def test_a_folder_that_does_not_exist_is_refused(tmp_path):
    result = run_tool(tmp_path / "missing", cwd=tmp_path, check=False)
    assert result.returncode == 2
    assert "is not a folder" in result.stderr
    assert not (tmp_path / "fleet-report.csv").exists()
