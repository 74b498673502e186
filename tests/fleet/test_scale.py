"""A fleet of 10,000 machines: the report must read them all and count every
outcome right. The time it takes is printed (and kept in the build tree), not
asserted."""
import csv
import shutil
import subprocess
import sys
import time

from fleetlogs import LAB_ROLES, lines_until, logs_of_role

MACHINES = 10000


def test_ten_thousand_logs(fleet_script, lab_logs, tmp_path, artifacts):
    # The lab's logs, and one interrupted run, in turn.
    pending = sorted(logs_of_role(lab_logs, "PENDING").values())[0]
    kinds = sorted(lab_logs.items()) + [("INTERRUPTED", lines_until(pending, b"Here is"))]
    folder = tmp_path / "fleet"
    folder.mkdir()
    expected = {}
    for i in range(MACHINES):
        name, data = kinds[i % len(kinds)]
        (folder / ("PC%05d.LOG" % i)).write_bytes(data)
        outcome = LAB_ROLES[name.split("-", 1)[1]]["outcome"] if "-" in name else "incomplete"
        expected[outcome] = expected.get(outcome, 0) + 1

    started = time.monotonic()
    subprocess.run([sys.executable, str(fleet_script), str(folder), "--csv",
                    str(tmp_path / "fleet.csv"), "--html", str(tmp_path / "fleet.html")],
                   check=True, stdout=subprocess.DEVNULL)
    seconds = time.monotonic() - started
    shutil.rmtree(folder)

    with open(tmp_path / "fleet.csv", newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    assert len(rows) == MACHINES
    by_outcome = {}
    for row in rows:
        by_outcome[row["outcome"]] = by_outcome.get(row["outcome"], 0) + 1
    assert by_outcome == expected
    assert all(row["unknown_lines"] == "0" for row in rows)

    figure = "fleet report: %d logs in %.2f s (%.0f logs/s)" % (MACHINES, seconds,
                                                                MACHINES / seconds)
    (artifacts / "fleet-report-scale.txt").write_text(figure + "\n")
    print("\n" + figure)
