"""The results store: incremental ingest, one machine per name, sites, and each
machine's history across runs, through the module and the command line."""
import os
import time

import pytest

from fleetlogs import DETECTION_LOGS, first_of_role, run_tool, write_log
from fleetreport import parse
from fleetreport import reader
from fleetreport.store import Store, history

DAY = 86400
MONDAY = time.mktime((2024, 5, 6, 8, 0, 0, 0, 0, -1))


def date(mtime):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(mtime))


@pytest.fixture
def share(tmp_path, lab_logs):
    """Forty machines' logs, of every kind the lab wrote, a day apart in turn."""
    folder = tmp_path / "share"
    folder.mkdir()
    kinds = sorted(lab_logs.values())
    for i in range(40):
        write_log(folder / ("PC%03d.LOG" % i), kinds[i % len(kinds)], MONDAY + i * 60)
    return folder


def latest(store):
    return {m["machine"]: m for m in store.latest()}


def test_a_second_ingest_reads_only_logs_that_are_new_or_changed(share, tmp_path, lab_logs,
                                                                 monkeypatch):
    store = Store(str(tmp_path / "fleet.sqlite"))
    first = store.ingest(str(share), "HQ")
    assert (first.logs, first.read) == (40, 40)
    before = latest(store)

    # Every log is opened by the reader (small ones, through os.open) or the
    # parser (large ones).
    opened = []
    os_open = os.open

    def counting_open(path, *args, **kwargs):
        if os.fsdecode(path).lower().endswith(".log"):
            opened.append(path)
        return os_open(path, *args, **kwargs)

    def counting_file_open(path, *args, **kwargs):
        opened.append(path)
        return open(path, *args, **kwargs)

    monkeypatch.setattr(reader.os, "open", counting_open)
    monkeypatch.setattr(parse, "open", counting_file_open, raising=False)
    again = store.ingest(str(share), "HQ")
    assert (again.logs, again.read, opened) == (40, 0, [])
    assert latest(store) == before

    # PC007 ran again and found the threat; PC008's log is gone from the share.
    write_log(share / "PC007.LOG", first_of_role(lab_logs, "PENDING"), MONDAY + DAY)
    (share / "PC008.LOG").unlink()
    changed = store.ingest(str(share), "HQ")
    assert (changed.read, changed.gone, len(opened)) == (1, 1, 1)
    after = latest(store)
    assert after["PC007"]["outcome"] == "removed-reboot-pending"
    assert after["PC007"]["run_date"] == date(MONDAY + DAY) and after["PC007"]["runs"] == 2
    assert {k: v for k, v in after.items() if k != "PC007"} == {
        k: v for k, v in before.items() if k != "PC007"}, "the machine whose log left keeps it"
    assert store.db.execute("SELECT count(*) FROM runs").fetchone()[0] == 41


def test_names_that_differ_in_case_are_one_machine(tmp_path, lab_logs):
    folder = tmp_path / "share"
    folder.mkdir()
    write_log(folder / "pc000001.log", first_of_role(lab_logs, "PENDING"), MONDAY)
    write_log(folder / "PC000001.LOG", first_of_role(lab_logs, "CLEAN"), MONDAY + DAY)
    store = Store(":memory:")
    store.ingest(str(folder), "HQ")
    machines = latest(store)
    assert list(machines) == ["PC000001"]
    assert machines["PC000001"]["outcome"] == "clean" and machines["PC000001"]["runs"] == 2
    assert machines["PC000001"]["restart_since"] is None
    assert machines["PC000001"]["log_path"].endswith("PC000001.LOG")


def test_sites_share_one_store_and_a_machine_is_known_by_its_name(tmp_path, lab_logs):
    hq, branch = tmp_path / "hq", tmp_path / "branch"
    hq.mkdir()
    branch.mkdir()
    write_log(hq / "PC001.LOG", first_of_role(lab_logs, "CLEAN"), MONDAY)
    write_log(hq / "LAPTOP7.LOG", first_of_role(lab_logs, "PENDING"), MONDAY)
    write_log(branch / "PC900.LOG", first_of_role(lab_logs, "REMOVED"), MONDAY)
    # The laptop went to the branch, restarted and ran there.
    write_log(branch / "laptop7.log", first_of_role(lab_logs, "CLEAN"), MONDAY + DAY)
    store = Store(":memory:")
    store.ingest(str(hq), "HQ")
    store.ingest(str(branch), "BRANCH")
    machines = latest(store)
    assert {name: m["site"] for name, m in machines.items()} == {
        "PC001": "HQ", "PC900": "BRANCH", "LAPTOP7": "BRANCH"}
    laptop = machines["LAPTOP7"]
    assert (laptop["runs"], laptop["restart_since"], laptop["cleaned"]) == (
        2, None, date(MONDAY + DAY))


# Histories of one machine: (note, outcomes and whether the threat was found,
# the fields that follow: first infected, cleaned, reinfected, reinfections,
# restart since), runs on days 0, 1, 2...
HISTORIES = [
    ("infected, cleaned, reinfected",
     [("removed-reboot-pending", 1, 1), ("clean", 0, 0), ("removed", 1, 0)], (0, 2, 2, 1, None)),
    ("waiting for the restart over two runs",
     [("removed-reboot-pending", 1, 1), ("removed-reboot-pending", 1, 1)],
     (0, None, None, 0, 0)),
    ("found again after a complete removal",
     [("removed", 1, 0), ("removed", 1, 0)], (0, 1, 1, 1, None)),
    ("files left, then removed: one infection",
     [("partly-removed", 1, 0), ("removed", 1, 0)], (0, 1, None, 0, None)),
    ("a run without the file scan confirms nothing",
     [("removed-reboot-pending", 1, 1), ("no-file-scan", 0, 0), ("cancelled", 0, 0)],
     (0, None, None, 0, None)),
    ("the tool's own restart finishes the removal",
     [("removed-restarting", 1, 0), ("removed", 1, 0)], (0, 1, 1, 1, None)),
    ("never infected", [("clean", 0, 0), ("incomplete", 0, 0)], (None, None, None, 0, None)),
    ("a pilot finds it, the roll-out removes it, it comes back",
     [("checked-clean", 0, 0), ("detected", 1, 0), ("removed", 1, 0), ("checked-clean", 0, 0),
      ("detected", 1, 0)], (1, 2, 4, 1, None)),
    ("found twice without a removal: one infection, never cleaned",
     [("detected", 1, 0), ("detected", 1, 0)], (0, None, None, 0, None)),
    ("clean by a detection-only run after one that had not finished",
     [("partly-removed", 1, 0), ("checked-clean", 0, 0)], (0, 1, None, 0, None)),
    ("a cancelled detection-only run confirms nothing",
     [("removed-reboot-pending", 1, 1), ("cancelled", 0, 0)], (0, None, None, 0, None)),
]


@pytest.mark.parametrize("note,runs,expected", HISTORIES, ids=[row[0] for row in HISTORIES])
def test_history_of_a_machine(note, runs, expected):
    dated = [(i, date(MONDAY + i * DAY), outcome, found, reboot)
             for i, (outcome, found, reboot) in enumerate(runs)]
    got = history(dated)
    as_date = [None if day is None else date(MONDAY + day * DAY) for day in expected]
    assert got[2:] == (as_date[0], as_date[1], as_date[2], expected[3], as_date[4])
    assert got[:2] == (len(runs) - 1, len(runs))


def test_three_runs_of_one_machine_through_the_command_line(tmp_path, lab_logs):
    share = tmp_path / "share"
    share.mkdir()
    log = share / "PC042.LOG"
    store = tmp_path / "fleet.sqlite"

    def ingest():
        run_tool("ingest", share, "--site", "HQ", "--store", store)

    def names(*command):
        return run_tool(*command, "--store", store, "--names").stdout.split()

    write_log(log, first_of_role(lab_logs, "PENDING"), MONDAY)
    ingest()
    assert names("restart-needed") == ["PC042"]
    waiting = run_tool("restart-needed", "--store", store).stdout
    assert "PC042\t%s" % date(MONDAY) in waiting

    write_log(log, first_of_role(lab_logs, "CLEAN"), MONDAY + DAY)
    ingest()
    assert names("restart-needed") == [] and names("reinfected") == []

    write_log(log, first_of_role(lab_logs, "REMOVED"), MONDAY + 2 * DAY)
    ingest()
    assert names("reinfected") == ["PC042"]
    assert "PC042\t%s\t1" % date(MONDAY + 2 * DAY) in run_tool(
        "reinfected", "--store", store).stdout
    outcomes = [line.split("\t")[2] for line in run_tool(
        "history", "pc042", "--store", store).stdout.splitlines()[1:]]
    assert outcomes == ["removed-reboot-pending", "clean", "removed"]
    assert names("not-reported-since", time.strftime("%Y-%m-%d", time.localtime(
        MONDAY + 3 * DAY))) == ["PC042"]
    assert names("not-reported-since", time.strftime("%Y-%m-%d", time.localtime(MONDAY))) == []


def test_a_store_from_before_the_detection_counts_takes_a_detection_only_log(tmp_path,
                                                                          lab_logs):
    share = tmp_path / "share"
    share.mkdir()
    path = str(tmp_path / "fleet.sqlite")
    write_log(share / "PC042.LOG", first_of_role(lab_logs, "REMOVED"), MONDAY)
    store = Store(path)
    store.ingest(str(share), "HQ")
    for column in ("files_infected", "processes_found", "threads_found", "services_found",
                   "registry_entries_to_fix"):
        store.db.execute("ALTER TABLE runs DROP COLUMN %s" % column)
    store.close()

    write_log(share / "PC042.LOG", DETECTION_LOGS["DT-DETECTED"], MONDAY + DAY)
    store = Store(path)
    store.ingest(str(share), "HQ")
    pc = latest(store)["PC042"]
    assert (pc["outcome"], pc["found"], pc["files_infected"], pc["processes_found"],
            pc["registry_entries_to_fix"]) == ("detected", 1, 6, 2, 3)
    assert (pc["reinfected"], pc["reinfections"], pc["restart_since"]) == (
        date(MONDAY + DAY), 1, None)
    assert [m[0] for m in store.reinfected()] == ["PC042"]
    older = store.db.execute(
        "SELECT outcome, files_infected FROM runs ORDER BY mtime_ns").fetchone()
    assert older == ("removed", None), "a removal run states no detection count"


def test_a_query_without_a_store_says_so(tmp_path):
    result = run_tool("restart-needed", "--store", tmp_path / "none.sqlite", check=False)
    assert result.returncode == 2 and "run the ingest command first" in result.stderr
    assert not (tmp_path / "none.sqlite").exists()
