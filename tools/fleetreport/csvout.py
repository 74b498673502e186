"""The CSV file: one row per machine, its latest run and its history.

UTF-8 with a byte-order mark, so that a spreadsheet reads names such as
"PC Ü CAFÉ" as they are. A text cell that a spreadsheet would take for a
formula gets a leading quote; the log_file column is the file's full path,
which never starts like a formula, so it always names the file as it is."""
import csv

from .loglines import ANSWERS
from .store import COUNT_COLUMNS, DETAIL_COLUMNS

FACTS = ["reboot_needed", "reboot_started", "found", "no_file_scan"]
COLUMNS = (["machine", "site", "outcome", "reason", "run_date", "reboot_needed", "restart_since",
            "reboot_started", "mode", "found", "no_file_scan", "first_infected", "cleaned",
            "reinfected", "reinfections", "runs"]
           + COUNT_COLUMNS + DETAIL_COLUMNS + ["log_file"])
_YES_NO = set(FACTS) | {name for name, _ in ANSWERS}
# Text columns that hold what machines wrote or named.
_OUTSIDE_TEXT = {"machine", "site", "reason"}


def guarded(text):
    # A spreadsheet runs a cell that starts like a formula; machine names come
    # from a share every machine can write to.
    return "'" + text if text[:1] in ("=", "+", "-", "@", "\t", "\r") else text


def cell(column, value):
    if value is None:
        return ""
    if column in _YES_NO:
        return "yes" if value else "no"
    if column in _OUTSIDE_TEXT:
        return guarded(value)
    return value


def write(store, path):
    with open(path, "w", newline="", encoding="utf-8-sig") as f:
        writer = csv.writer(f)
        writer.writerow(COLUMNS)
        for machine in store.latest():
            machine["log_file"] = machine["log_path"]
            writer.writerow([cell(column, machine[column]) for column in COLUMNS])
