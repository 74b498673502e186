"""Ten thousand machines through the command line: every outcome counted right
and no line of the tool unknown. The time it takes is tools/fleet-benchmark.py's
business, not this test's."""
import csv

from fleetlogs import LAB_ROLES, lines_until, first_of_role, role_of, run_tool

MACHINES = 10000


def test_ten_thousand_logs(lab_logs, tmp_path):
    # The lab's logs, and one interrupted run, in turn.
    kinds = sorted(lab_logs.items()) + [
        ("INTERRUPTED", lines_until(first_of_role(lab_logs, "PENDING"), b"Here is"))]
    folder = tmp_path / "fleet"
    folder.mkdir()
    expected = {}
    for i in range(MACHINES):
        name, data = kinds[i % len(kinds)]
        (folder / ("PC%05d.LOG" % i)).write_bytes(data)
        outcome = LAB_ROLES[role_of(name)]["outcome"] if "-" in name else "incomplete"
        expected[outcome] = expected.get(outcome, 0) + 1

    store = tmp_path / "fleet.sqlite"
    run_tool("ingest", folder, "--store", store)
    run_tool("report", "--store", store, "--csv", tmp_path / "fleet.csv", "--html",
             tmp_path / "fleet.html")
    with open(tmp_path / "fleet.csv", newline="", encoding="utf-8-sig") as f:
        rows = list(csv.DictReader(f))
    assert len(rows) == MACHINES
    by_outcome = {}
    for row in rows:
        by_outcome[row["outcome"]] = by_outcome.get(row["outcome"], 0) + 1
    assert by_outcome == expected
    assert all(row["unknown_lines"] == "0" for row in rows)
    again = run_tool("ingest", folder, "--store", store).stdout
    assert "%d log(s), 0 read" % MACHINES in again
