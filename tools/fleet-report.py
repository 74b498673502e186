#!/usr/bin/env python3
"""Reads a folder of Remedex logs, one per machine, and writes two reports:

  - a CSV file with one row per machine: its outcome, whether it still needs a
    reboot, and every count of the tool's report;
  - a single self-contained HTML page with the totals, a bar chart of the
    outcomes and the machines that need attention first.

Usage: fleet-report.py LOG_FOLDER [--csv FILE] [--html FILE] [--encoding CODEPAGE]

Every file in LOG_FOLDER whose name ends in ".log" (any case) is one machine's
log; the name without ".log" is the machine. The parser knows every line the
tool writes; a line it does not know is counted and listed, never dropped. A log
without a complete report (an interrupted run, a run still going, a damaged
copy) counts as incomplete. Python 3 standard library only.
"""
import argparse
import csv
import html
import os
import re
import sys
import time

# Outcomes, most urgent first: the first that applies to a log is its outcome.
OUTCOMES = [
    ("incomplete", "incomplete log: the run never finished", "#7f7f7f"),
    ("no-rights", "no administrator rights", "#e6a700"),
    ("partly-removed", "partly removed: files it could not delete", "#c62828"),
    ("cancelled", "cancelled", "#8e44ad"),
    ("removed-reboot-pending", "removed, reboot pending", "#1f77b4"),
    ("removed", "removed", "#2e9e44"),
    ("clean", "clean", "#9ccc65"),
]
OUTCOME_LABELS = {key: label for key, label, _ in OUTCOMES}

# The counts of the tool's report, in the order it writes them.
COUNTS = [
    ("files_scanned", "The total number of the scanned files: (\\d+)"),
    ("files_deleted", "The number of deleted files: (\\d+)"),
    ("files_repaired", "The number of repaired files: (\\d+)"),
    ("processes_terminated", "The number of viral processes terminated: (\\d+)"),
    ("threads_terminated", "The number of viral threads terminated: (\\d+)"),
    ("registry_entries_fixed", "The number of registry entries fixed: (\\d+)"),
    ("services_terminated", "The number of viral services terminated: (\\d+)"),
    ("services_removed", "The number of viral services removed: (\\d+)"),
    ("guest_removed_from_admins",
     "The Guest account was removed from the administrators group: (YES|NO)"),
    ("guest_disabled", "The Guest account was disabled: (YES|NO)"),
    ("shares_found", "The number of shares found: (\\d+)"),
    ("shares_secured", "The number of shares secured for administrator use only: (\\d+)"),
]
# The last count every report of a found threat has.
LAST_MANDATORY_COUNT = "registry_entries_fixed"

CSV_COLUMNS = (["machine", "outcome", "reboot_needed", "reboot_started", "mode",
                "files_pending_reboot", "files_undeletable"]
               + [name for name, _ in COUNTS] + ["unknown_lines", "log_file"])

# Lines of the remediation steps: kind, pattern. A quoted path is ".*" because
# paths may hold quotes; every pattern must match a whole line.
ACTIONS = [
    ("file_deleted", 'The tool has deleted the viral file "(.*)"\\.'),
    ("file_scheduled",
     'The tool could not delete the viral file "(.*)", it will be deleted on next reboot\\.'),
    ("file_undeletable", 'The tool could not delete the viral file "(.*)"\\.'),
    ("file_deleted", 'The file "(.*)" is infected\\. The file has been deleted\\.'),
    ("file_undeletable", 'The file "(.*)" is infected\\. The tool could not delete this file\\.'),
    ("file_scheduled",
     'The file "(.*)" is infected\\. This file will be deleted by rebooting your system\\.'),
    ("file_repaired", 'The file "(.*)" is infected with .*\\. The file is repaired\\.'),
    ("file_undeletable",
     'The file "(.*)" is infected with .*\\. The tool could neither repair nor delete this'
     ' file\\.'),
    ("file_deleted",
     'The file "(.*)" is infected with .*\\. The file has been deleted since it cannot be'
     ' repaired\\.'),
    ("file_scheduled",
     'The file "(.*)" is infected with .*\\. This file will be deleted by rebooting your'
     ' system\\.'),
    ("file_repaired", 'The tool has repaired the file "(.*)"\\.'),
    ("file_undeletable", 'The tool could neither repair nor delete the file "(.*)"\\.'),
    ("file_deleted", 'The file "(.*)" has been deleted since it cannot be repaired\\.'),
    ("file_note", 'The repaired copy of the file "(.*)" was kept as ".*"\\.'),
    ("file_note",
     'The viral file "(.*)" could not be deleted\\. You should manually delete this file\\.'),
    ("not_scanned", 'The file "(.*)" could not be scanned\\.'),
    ("not_scanned",
     'The file "(.*)" could not be checked: its full path is longer than 259 characters\\.'),
    ("not_scanned", 'The folder "(.*)" was not scanned\\.'),
    ("not_scanned", 'The folder/file "(.*)" in the folder ".*" was not scanned\\.'),
    ("process", 'The process ".*" is viral\\. (?:It has been terminated|It has been suspended'
                "|But it can't be touched)\\."),
    ("process", 'The process ".*" contained a viral thread \\([0-9A-F]{8}\\)\\. The thread'
                ' (?:was terminated|was suspended|could not be touched)\\.'),
    ("service", 'The ".*" service (?:was stopped|was deleted'
                '|could not be stopped\\.  Its process will be terminated)\\.'),
    ("service", 'Insufficient privileges to delete the ".*"\\.'),
    ("service", 'Can\'t access the ".*" service\\.'),
    ("service", "Could not access the service control manager\\."),
    ("registry", '".*":.* (?:was fixed|could not be fixed)'),
    # The registry value lines come in twos and threes: a header, the key in
    # quotes, and for a value that was set, its new value.
    ("registry_removed", "Deleted the registry key|Reset the default value of the registry key"
                         '|Deleted the value ".*" from the registry key'),
    ("registry_changed", 'The default value of the registry key|The value ".*" of the registry key'),
    ("registry_key_removed", '".*"\\.'),
    ("registry_key_changed", '".*"'),
    ("registry_set", 'is set to (?:-?\\d+|".*")\\.'),
]

# Lines of the report and the run's closing lines: kind, pattern.
REPORT = [
    ("not_found", "(.+) has not been found on your computer\\."),
    ("not_found_cancelled", "(.+) has not been found on your computer, but the scan"),
    ("cancelled_tail",
     "was cancelled before it finished\\. The virus may still be present on the machine\\."),
    ("removed", "(.+) has been successfully removed"),
    ("removed_tail", "from your computer!"),
    ("pending", "The (.+) removal was successful\\."),
    ("pending_files", "The system will delete (\\d+) .+ files from your PC on next reboot\\."),
    ("unsuccessful", "The (.+) removal was unsuccessful\\."),
    ("undeletable_one", "The tool could not delete one .+ file from your PC\\."),
    ("undeletable_many", "The tool could not delete (\\d+) .+ files from your PC\\."),
    ("advice", "In order to be able to delete all the infected files, you"
               "|are strongly advised to disable the System Restore option\\."
               "|You can rerun the removal tool to see the instructions on how to do it\\."
               "|If the problem persists, please contact Technical Support\\."
               "|Please boot into (?:VGA|Safe) mode and run this tool again\\."
               "|Files that could not be repaired or deleted by this tool must be removed"
               "|manually\\. Check the log file for a list of files that could not be deleted\\."
               "|If you need more information to assist you in performing any of the above"
               " tasks,"),
    ("knowledge_base", "you may search our Knowledge Base at"),
    ("report_head", "Here is the report:"),
    ("pending_count", "(\\d+) file\\(s\\) could not be deleted\\."),
    ("pending_tail", "They will be deleted on next reboot\\."),
    ("rights", "You do not have Administrator rights to run the tool\\."),
    ("rights_tail", "Please contact your Network Administrator for more information\\."),
    ("silent", "The tool was executed in silent mode\\."),
    ("note", "No files were scanned by the tool\\.|The vulnerability assessment has been skipped\\."
             "|To clean up all remnants of the threat from your system you must reboot\\."),
    ("reboot_started", "The tool initiated a system reboot\\."),
    ("not_rebooted", "The system was not rebooted\\."),
    ("scan_cancelled", "The scanning procedure was cancelled\\."),
    ("empty", ""),
] + [("count:" + name, pattern) for name, pattern in COUNTS]

KINDS = [kind for kind, _ in REPORT + ACTIONS]
KINDS_OF_ACTIONS = {kind for kind, _ in ACTIONS}
LINE = re.compile("|".join("(%s)" % pattern for _, pattern in REPORT + ACTIONS))


def _group_starts():
    """The number of each alternative's own group in LINE; its inner groups follow it."""
    starts, index = [], 1
    for _, pattern in REPORT + ACTIONS:
        starts.append(index)
        index += 1 + re.compile(pattern).groups
    return starts


GROUP_START = _group_starts()
KIND_OF_GROUP = {start: kind for start, kind in zip(GROUP_START, KINDS)}


class MachineLog:
    """What one machine's log says."""

    def __init__(self, machine, log_file):
        self.machine = machine
        self.log_file = log_file
        self.counts = {}
        self.flags = set()
        self.undeletable = []  # paths of files that were neither deleted nor scheduled
        self.scheduled = []  # paths of files deleted at the next restart
        self.unknown = []  # (line number, text)
        self.ends_with_line_end = True
        self.read_error = None

    # What the log says, once read.
    @property
    def report_complete(self):
        f = self.flags
        if "rights" in f:
            return "rights_tail" in f
        if "not_found_cancelled" in f:
            return "cancelled_tail" in f
        if "not_found" in f:
            return True
        if f & {"removed", "pending", "unsuccessful"}:
            return LAST_MANDATORY_COUNT in self.counts
        return False

    @property
    def complete(self):
        return self.read_error is None and self.report_complete and self.ends_with_line_end

    @property
    def outcome(self):
        f = self.flags
        if not self.complete:
            return "incomplete"
        if "rights" in f:
            return "no-rights"
        if "unsuccessful" in f:
            return "partly-removed"
        if f & {"not_found_cancelled", "scan_cancelled"}:
            return "cancelled"
        if "pending" in f:
            return "removed-reboot-pending"
        if "removed" in f:
            return "removed"
        return "clean"

    @property
    def files_pending_reboot(self):
        if "pending_count" in self.counts:
            return self.counts["pending_count"]
        if self.report_complete and self.flags & {"removed", "pending", "unsuccessful"}:
            return 0
        return len(self.scheduled) if self.scheduled else None

    @property
    def files_undeletable(self):
        if "undeletable" in self.counts:
            return self.counts["undeletable"]
        if self.report_complete and self.flags & {"removed", "pending"}:
            return 0
        return len(self.undeletable) if self.undeletable else None

    @property
    def reboot_started(self):
        return "reboot_started" in self.flags

    @property
    def reboot_needed(self):
        if "not_rebooted" in self.flags:
            return True
        return bool(self.files_pending_reboot) and not self.reboot_started

    @property
    def mode(self):
        if "silent" in self.flags:
            return "silent"
        return "interactive" if self.complete else ""


def parse_log(machine, log_file, data, encoding="cp1252"):
    """Reads the bytes of one log into a MachineLog."""
    log = MachineLog(machine, log_file)
    text = data.decode(encoding, errors="replace")
    lines = text.split("\n")
    if lines[-1] == "":
        lines.pop()
    else:
        # The tool writes whole lines only: a last line without its end was cut.
        log.ends_with_line_end = False
    expect = None  # the kind the next line must be, within a group of lines
    counts, flags = log.counts, log.flags
    for number, line in enumerate(lines, 1):
        if line.endswith("\r"):
            line = line[:-1]
        if expect == "address":
            expect = None
            continue  # the knowledge-base address, whatever it is
        match = LINE.fullmatch(line)
        kind = KIND_OF_GROUP.get(match.lastindex) if match else None
        if kind is None or (kind.startswith("registry_") and not _expected(kind, expect)):
            log.unknown.append((number, line))
            expect = None
            continue
        expect = None
        start = match.lastindex + 1
        if kind == "registry_removed":
            expect = "registry_key_removed"
        elif kind == "registry_changed":
            expect = "registry_key_changed"
        elif kind == "registry_key_changed":
            expect = "registry_set"
        elif kind == "knowledge_base":
            expect = "address"
        elif kind.startswith("count:"):
            value = match.group(start)
            counts[kind[6:]] = value == "YES" if value in ("YES", "NO") else int(value)
        elif kind == "pending_count":
            counts["pending_count"] = int(match.group(start))
        elif kind == "undeletable_one":
            counts["undeletable"] = 1
        elif kind == "undeletable_many":
            counts["undeletable"] = int(match.group(start))
        elif kind in ("file_undeletable", "file_scheduled"):
            (log.undeletable if kind == "file_undeletable" else log.scheduled).append(
                match.group(start))
        if kind not in KINDS_OF_ACTIONS:
            flags.add(kind)
    return log


def _expected(kind, expect):
    if kind in ("registry_removed", "registry_changed"):
        return True
    return kind == expect


def read_folder(folder, encoding="cp1252"):
    """Every log of the folder, sorted by machine name; and the other file names."""
    logs, others = [], []
    with os.scandir(folder) as entries:
        names = sorted((e.name for e in entries if e.is_file()), key=str.lower)
    for name in names:
        if not name.lower().endswith(".log"):
            others.append(name)
            continue
        path = os.path.join(folder, name)
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as error:
            log = MachineLog(name[:-4], name)
            log.read_error = error.strerror or str(error)
            logs.append(log)
            continue
        logs.append(parse_log(name[:-4], name, data, encoding))
    return logs, others


def _cell(value):
    if value is None:
        return ""
    if value is True:
        return "yes"
    if value is False:
        return "no"
    return value


def _text_cell(text):
    # A spreadsheet would run a cell that starts like a formula; machine names
    # come from a share every machine can write to.
    return "'" + text if text[:1] in ("=", "+", "-", "@", "\t", "\r") else text


def write_csv(logs, path):
    with open(path, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f)
        writer.writerow(CSV_COLUMNS)
        for log in logs:
            row = [_text_cell(log.machine), log.outcome, _cell(log.reboot_needed),
                   _cell(log.reboot_started), log.mode, _cell(log.files_pending_reboot),
                   _cell(log.files_undeletable)]
            row += [_cell(log.counts.get(name)) for name, _ in COUNTS]
            row += [len(log.unknown), _text_cell(log.log_file)]
            writer.writerow(row)


# Outcomes that need attention, most urgent first; after them come machines that
# only wait for their reboot, then those with lines the report does not know.
ATTENTION = ["partly-removed", "no-rights", "incomplete", "cancelled"]


def attention_reasons(log):
    """Why a machine needs attention, most urgent first; empty when it does not."""
    reasons = []
    outcome = log.outcome
    if outcome == "partly-removed":
        count = log.files_undeletable or len(log.undeletable)
        reasons.append("%d file(s) could neither be deleted nor scheduled" % count)
    elif outcome == "no-rights":
        reasons.append("no administrator rights: nothing was removed")
    elif outcome == "incomplete":
        if log.read_error:
            reasons.append("the log could not be read: %s" % log.read_error)
        elif not log.ends_with_line_end and log.report_complete:
            reasons.append("the log ends in the middle of a line")
        else:
            reasons.append("the run never finished (or is still running)")
        if log.undeletable:
            reasons.append("%d file(s) could not be deleted" % len(log.undeletable))
    elif outcome == "cancelled":
        reasons.append("the scan was cancelled: the threat may still be present")
    if log.reboot_needed:
        reasons.append("reboot pending: %s file(s) are deleted at the next restart"
                       % (log.files_pending_reboot if log.files_pending_reboot is not None
                          else "some"))
    if log.unknown:
        reasons.append("%d unknown line(s) in the log" % len(log.unknown))
    return reasons


def attention_rank(log):
    if log.outcome in ATTENTION:
        return ATTENTION.index(log.outcome)
    return len(ATTENTION) if log.reboot_needed else len(ATTENTION) + 1


def _bar_chart(totals, machines):
    row_height, label_width, bar_room = 30, 330, 420
    height = row_height * len(OUTCOMES) + 10
    # Inline in an HTML page, the element is an SVG one without a namespace.
    parts = ['<svg width="%d" height="%d" role="img" '
             'aria-label="Machines by outcome">' % (label_width + bar_room + 80, height)]
    for i, (key, label, colour) in enumerate(OUTCOMES):
        y = 5 + i * row_height
        count = totals[key]
        width = round(bar_room * count / machines) if machines else 0
        parts.append('<text x="%d" y="%d" text-anchor="end" class="label">%s</text>'
                     % (label_width - 10, y + 19, html.escape(label)))
        parts.append('<rect x="%d" y="%d" width="%d" height="22" fill="%s" class="bar" '
                     'data-outcome="%s"/>' % (label_width, y + 3, width, colour, key))
        parts.append('<text x="%d" y="%d" class="count">%d</text>'
                     % (label_width + width + 8, y + 19, count))
    parts.append("</svg>")
    return "\n".join(parts)


STYLE = """
body { font-family: sans-serif; margin: 2em; color: #222; }
h1 { font-size: 1.5em; } h2 { font-size: 1.2em; margin-top: 1.5em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }
td.n { text-align: right; }
svg text { font-family: sans-serif; font-size: 14px; fill: #222; }
.muted { color: #666; }
ul { margin: 0; padding-left: 1.2em; }
code { font-size: 0.9em; }
"""


def write_html(logs, path, source="", others=()):
    totals = {key: 0 for key, _, _ in OUTCOMES}
    for log in logs:
        totals[log.outcome] += 1
    machines = len(logs)
    reboot_needed = sum(1 for log in logs if log.reboot_needed)
    unknown_total = sum(len(log.unknown) for log in logs)
    sums = {}
    for log in logs:
        for name, _ in COUNTS:
            value = log.counts.get(name)
            if value is not None and not isinstance(value, bool):
                sums[name] = sums.get(name, 0) + value
    e = html.escape
    out = ["<!DOCTYPE html>", '<html lang="en"><head><meta charset="utf-8">',
           "<title>Remedex fleet report</title>", "<style>%s</style></head><body>" % STYLE,
           "<h1>Remedex fleet report</h1>",
           '<p class="muted">%d machine log(s) from <code>%s</code>, %s.</p>'
           % (machines, e(source), e(time.strftime("%Y-%m-%d %H:%M")))]

    out.append("<h2>Outcomes</h2>")
    out.append(_bar_chart(totals, machines))
    out.append('<table id="totals"><tr><th>Outcome</th><th>Machines</th></tr>')
    for key, label, _ in OUTCOMES:
        out.append('<tr><td>%s</td><td class="n">%d</td></tr>' % (e(label), totals[key]))
    out.append('<tr><td>reboot still needed</td><td class="n">%d</td></tr>' % reboot_needed)
    out.append("</table>")

    out.append("<h2>Totals of the reports</h2><table><tr><th>Count</th><th>Sum</th></tr>")
    for name, _ in COUNTS:
        if name in sums:
            out.append('<tr><td>%s</td><td class="n">%d</td></tr>'
                       % (e(name.replace("_", " ")), sums[name]))
    out.append("</table>")

    needing = sorted((log for log in logs if attention_reasons(log)),
                     key=lambda log: (attention_rank(log), log.machine.lower()))
    out.append('<h2>Machines that need attention first (%d)</h2>' % len(needing))
    if needing:
        out.append('<table id="attention"><tr><th>Machine</th><th>Outcome</th><th>Why</th>'
                   "<th>Files</th></tr>")
        for log in needing:
            files = ["could not delete: " + p for p in log.undeletable]
            if log.reboot_needed:
                files += ["at the next restart: " + p for p in log.scheduled]
            out.append("<tr><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>" % (
                e(log.machine), e(OUTCOME_LABELS[log.outcome]),
                "<br>".join(e(r) for r in attention_reasons(log)),
                "<ul>%s</ul>" % "".join("<li>%s</li>" % e(f) for f in files) if files else ""))
        out.append("</table>")
    else:
        out.append("<p>None.</p>")

    out.append('<h2>Lines the report does not know (%d)</h2>' % unknown_total)
    if unknown_total:
        out.append('<table id="unknown"><tr><th>Machine</th><th>Line</th><th>Text</th></tr>')
        for log in logs:
            for number, text in log.unknown:
                out.append('<tr><td>%s</td><td class="n">%d</td><td><code>%s</code></td></tr>'
                           % (e(log.machine), number, e(text)))
        out.append("</table>")
    else:
        out.append("<p>None.</p>")
    if others:
        out.append('<p class="muted">Not read (not a .log file): %s</p>'
                   % e(", ".join(others)))
    out.append("</body></html>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", help="the folder of logs, one per machine")
    parser.add_argument("--csv", default="fleet-report.csv", help="CSV file to write")
    parser.add_argument("--html", default="fleet-report.html", help="HTML page to write")
    parser.add_argument("--encoding", default="cp1252",
                        help="the machines' ANSI code page (default: cp1252)")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.folder):
        parser.error("%s is not a folder" % args.folder)
    try:
        "".encode(args.encoding)
    except LookupError:
        parser.error("unknown encoding %s" % args.encoding)
    logs, others = read_folder(args.folder, args.encoding)
    write_csv(logs, args.csv)
    write_html(logs, args.html, os.path.abspath(args.folder), others)
    totals = {}
    for log in logs:
        totals[log.outcome] = totals.get(log.outcome, 0) + 1
    summary = ", ".join("%d %s" % (totals[key], label) for key, label, _ in OUTCOMES
                        if key in totals)
    print("%d machine(s): %s" % (len(logs), summary or "no logs"))
    unknown = sum(len(log.unknown) for log in logs)
    if unknown:
        print("%d line(s) the report does not know, listed in %s" % (unknown, args.html))
    print("CSV: %s\nHTML: %s" % (args.csv, args.html))
    return 0


if __name__ == "__main__":
    sys.exit(main())
