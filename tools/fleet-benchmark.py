#!/usr/bin/env python3
"""Prints what the fleet report costs on a large fleet; asserts nothing.

Makes MACHINES logs (100,000 by default) from the logs that remedex.exe wrote in
the lab (build/artifacts/app_result_codes.*, left by `make test`), in realistic
sizes: most short, a few hundred listing thousands of files, one of 50 MB, and
damaged ones (cut off, empty, binary, re-saved with a byte-order mark). Then it
measures, each through tools/fleet-report.py as an administrator runs it:

  - the first ingest into a new store: time and peak memory;
  - an ingest with nothing changed, and one with 1% of the logs changed;
  - writing the CSV file and the page, and the page's size;
  - the page in headless Chromium: load to interactive, and a search, a sort and
    a filter on every machine.

Wall times grow with whatever else the machine runs; processor time and memory
do not, so all are printed. Run it with the Python an administrator would
(Debian's python3): a Python whose start-up loads extra site packages adds that
to every command.

Usage: fleet-benchmark.py [--machines N] [--lab-logs FOLDER] [--keep FOLDER]
"""
import argparse
import os
import pathlib
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

TOOLS = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))

from fleetreport.chromium import Chromium  # noqa: E402

# Share of each kind of run in the fleet, per 1,000 machines: one in a thousand
# lists thousands of files, three are binary (300 in 100,000).
MIX = [("CLEAN", 700), ("REMOVED", 90), ("PENDING", 75), ("REBOOTED", 20), ("LEFT", 15),
       ("NOFILESCAN", 20), ("CANCELLED", 20), ("NORIGHTS", 10), ("cut", 32), ("bom", 11),
       ("many-files", 1), ("empty", 3), ("binary", 3)]
FILE_LINES = [
    'The file "%s" is infected with Trojan.Drevok. The file is repaired.',
    'The tool has deleted the viral file "%s".',
    'The file "%s" could not be scanned.',
    'The tool could not delete the viral file "%s", it will be deleted on next reboot.',
]
BIG_LOG = 50 * 1024 * 1024


def lab_logs(folder):
    logs = {}
    for path in sorted(pathlib.Path(folder).glob("app_result_codes.*/*.LOG")):
        logs.setdefault(path.stem.split("-", 1)[1], []).append(path.read_bytes())
    missing = {kind for kind, _ in MIX if kind.isupper()} - set(logs)
    if missing:
        sys.exit("no lab logs of %s under %s: run `make test` (or ctest -R app_result_codes)"
                 " first" % (", ".join(sorted(missing)), folder))
    return logs


def file_lines(rng, count, machine):
    lines = []
    for i in range(count):
        path = "C:\\Documents and Settings\\user%d\\Local Settings\\Temp\\%s\\~df%06d.tmp" % (
            rng.randrange(20), machine, i)
        lines.append((rng.choice(FILE_LINES) % path).encode("cp1252") + b"\r\n")
    return b"".join(lines)


def make_log(kind, logs, rng, machine):
    if kind in ("CLEAN", "NOFILESCAN", "NORIGHTS"):
        return rng.choice(logs[kind])  # the same on every machine, as in a real fleet
    if kind in logs:
        # The files a run names are the machine's own.
        return rng.choice(logs[kind]).replace(
            b"C:\\lab\\", b"C:\\Documents and Settings\\" + machine.encode() + b"\\")
    removed = rng.choice(logs["REMOVED"])
    if kind == "cut":
        pending = rng.choice(logs["PENDING"])
        return pending[:rng.randrange(20, len(pending) - 5)]
    if kind == "bom":
        return b"\xef\xbb\xbf" + rng.choice(logs["CLEAN"])
    if kind == "many-files":
        return file_lines(rng, rng.randrange(1000, 6000), machine) + removed
    if kind == "empty":
        return b""
    return bytes(rng.randrange(256) for _ in range(rng.randrange(2000, 40000)))


def make_fleet(folder, machines, logs, rng):
    kinds = [kind for kind, share in MIX for _ in range(share)]
    started = time.monotonic()
    total = 0
    for i in range(machines):
        name = "PC%06d" % i
        data = make_log(kinds[i % len(kinds)], logs, rng, name)
        (folder / (name + ".LOG")).write_bytes(data)
        total += len(data)
    # One machine whose walk listed half a million files.
    with open(folder / "PC-HUGE.LOG", "wb") as f:
        chunk = file_lines(rng, 5000, "PC-HUGE")
        while f.tell() < BIG_LOG:
            f.write(chunk)
        f.write(rng.choice(logs["REMOVED"]))
        total += f.tell()
    return total, time.monotonic() - started


def tree_memory(pid):
    """Memory of a process and all its descendants, in bytes: their proportional
    set sizes, so that pages they share count once."""
    total, pending = 0, [pid]
    while pending:
        current = pending.pop()
        try:
            with open("/proc/%d/smaps_rollup" % current) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1]) * 1024
            with open("/proc/%d/task/%d/children" % (current, current)) as f:
                pending += [int(child) for child in f.read().split()]
        except (OSError, ValueError):
            pass
    return total


def tree_processor_time(pid):
    """Processor seconds used so far by a process and all its descendants."""
    total, pending = 0, [pid]
    while pending:
        current = pending.pop()
        try:
            with open("/proc/%d/stat" % current) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
            with open("/proc/%d/task/%d/children" % (current, current)) as f:
                pending += [int(child) for child in f.read().split()]
        except (OSError, ValueError, IndexError):
            pass
    return total / os.sysconf("SC_CLK_TCK")


class TreeMemory(threading.Thread):
    """The highest memory of a process tree (a reader's workers included)."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.peak, self.done = pid, 0, threading.Event()
        self.start()

    def run(self):
        while not self.done.wait(0.02):
            self.peak = max(self.peak, tree_memory(self.pid))


def run(args, what):
    """Runs fleet-report.py; returns (seconds, processor seconds, peak resident memory
    in MB, output)."""
    started = time.monotonic()
    child = subprocess.Popen([sys.executable, str(TOOLS / "fleet-report.py")] + args,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             universal_newlines=True)
    memory = TreeMemory(child.pid)
    out = child.stdout.read()
    memory.done.set()
    memory.join()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - started
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode:
        sys.exit("%s failed:\n%s" % (what, out))
    # The usage counts the workers' processor time (they are waited for) but
    # only the largest process's memory; the sampler adds them up.
    return (seconds, usage.ru_utime + usage.ru_stime, max(usage.ru_maxrss * 1024, memory.peak)
            / 2**20, out)


def change_some(folder, logs, rng, count):
    names = rng.sample(sorted(p.name for p in folder.glob("PC0*.LOG")), count)
    later = time.time() + 3600
    for name in names:
        path = folder / name
        path.write_bytes(rng.choice(logs[rng.choice(["CLEAN", "REMOVED", "PENDING"])]))
        os.utime(path, (later, later))


def browse(page_path):
    with Chromium(width=1300, height=1000) as browser:
        page = browser.page()
        before = tree_processor_time(browser.process.pid)
        page.open(page_path.as_uri())
        page.wait_for("window.fleetReady", timeout=300)
        # What loading costs the browser, whatever else the machine runs.
        cpu_seconds = tree_processor_time(browser.process.pid) - before
        ready = page.evaluate("window.fleetReady")
        timings = page.evaluate("""(function () {
          function time(act) { var t = performance.now(); act(); return performance.now() - t; }
          var search = document.getElementById('search');
          var filter = document.getElementById('filter');
          var header = document.querySelectorAll('#machines th')[2];
          return {
            search: time(function () { search.value = 'PC0123';
              search.dispatchEvent(new Event('input')); }),
            clear: time(function () { search.value = '';
              search.dispatchEvent(new Event('input')); }),
            sort: time(function () { header.click(); }),
            filter: time(function () { filter.value = 'removed-reboot-pending';
              filter.dispatchEvent(new Event('change')); }),
            page: time(function () { document.getElementById('next').click(); })
          };
        })()""")
        return ready, cpu_seconds, timings


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--machines", type=int, default=100000)
    parser.add_argument("--lab-logs", default=str(TOOLS.parent / "build" / "artifacts"),
                        help="where the lab runs left their logs (default: build/artifacts)")
    parser.add_argument("--keep", help="make the fleet in this folder and keep it")
    args = parser.parse_args()
    logs = lab_logs(args.lab_logs)
    rng = random.Random(25)
    work = pathlib.Path(args.keep or tempfile.mkdtemp(prefix="fleet-benchmark-"))
    share = work / "share"
    share.mkdir(parents=True, exist_ok=True)
    store = work / "fleet.sqlite"
    if store.exists():
        store.unlink()
    try:
        size, seconds = make_fleet(share, args.machines, logs, rng)
        print("fleet: %d logs + one of %d MB, %.0f MB in all (made in %.0f s)"
              % (args.machines, BIG_LOG >> 20, size / 2**20, seconds))
        subprocess.run(["sync"])
        cpu = os.cpu_count()
        print("machine: %d processor(s), load average %.1f at the start (wall times grow"
              " with the load; processor time does not)" % (cpu, os.getloadavg()[0]))

        ingest = ["ingest", str(share), "--site", "HQ", "--store", str(store)]
        seconds, cpu_seconds, memory, _ = run(ingest, "the first ingest")
        print("first ingest: %.1f s (%.1f s of processor time, workers included), peak memory"
              " %.0f MB (all processes)"
              % (seconds, cpu_seconds, memory))
        seconds, cpu_seconds, memory, out = run(ingest, "an ingest with nothing new")
        print("ingest, nothing new: %.2f s (%.2f s of processor time), peak memory %.0f MB (%s)"
              % (seconds, cpu_seconds, memory, out.split(": ", 1)[1].split(";")[0]))
        changed = args.machines // 100
        change_some(share, logs, rng, changed)
        seconds, cpu_seconds, memory, out = run(ingest, "the incremental ingest")
        print("ingest, %d changed: %.2f s (%.2f s of processor time), peak memory %.0f MB (%s)"
              % (changed, seconds, cpu_seconds, memory,
                 out.split(": ", 1)[1].split(";")[0]))
        page_path, csv_path = work / "fleet.html", work / "fleet.csv"
        seconds, cpu_seconds, memory, _ = run(["report", "--store", str(store), "--csv",
                                               str(csv_path), "--html", str(page_path)],
                                              "the report")
        print("report: %.1f s (%.1f s of processor time), peak memory %.0f MB; page %.1f MB,"
              " CSV %.1f MB, store %.0f MB"
              % (seconds, cpu_seconds, memory, page_path.stat().st_size / 2**20,
                 csv_path.stat().st_size / 2**20, store.stat().st_size / 2**20))
        ready, cpu_seconds, timings = browse(page_path)
        print("page in headless Chromium: interactive %.2f s after the start of loading; the"
              " browser used %.2f s of processor time for it" % (ready / 1000, cpu_seconds))
        print("page, on all %d machines: search %.0f ms, clear it %.0f ms, sort a column"
              " %.0f ms, filter an outcome %.0f ms, next page %.0f ms"
              % (args.machines + 1, timings["search"], timings["clear"], timings["sort"],
                 timings["filter"], timings["page"]))
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
