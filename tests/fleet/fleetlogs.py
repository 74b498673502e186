"""Helpers of the fleet report's tests: what the lab's logs stand for, ways to
damage them, and running the tool's command line."""
import os
import pathlib
import subprocess
import sys

TOOLS = pathlib.Path(__file__).resolve().parents[2] / "tools"
SCRIPT = TOOLS / "fleet-report.py"

# What each lab run (app_result_codes) stands for; the log names are NT-<ROLE>
# and 9X-<ROLE>.
LAB_ROLES = {
    "CLEAN": dict(outcome="clean", reboot_needed=False, reboot_started=False, mode="silent",
                  found=False),
    "NOFILESCAN": dict(outcome="no-file-scan", reboot_needed=False, reboot_started=False,
                       mode="silent", found=False),
    "REMOVED": dict(outcome="removed", reboot_needed=False, reboot_started=False, mode="silent",
                    found=True,
                    counts=dict(files_deleted=2, processes_terminated=1,
                                registry_entries_fixed=9),
                    files_pending_reboot=0, files_undeletable=0),
    "PENDING": dict(outcome="removed-reboot-pending", reboot_needed=True, reboot_started=False,
                    mode="silent", found=True, files_pending_reboot=1, files_undeletable=0),
    "REBOOTED": dict(outcome="removed-restarting", reboot_needed=False, reboot_started=True,
                     mode="silent", found=True, files_pending_reboot=1),
    "LEFT": dict(outcome="partly-removed", reboot_needed=False, reboot_started=False,
                 mode="silent", found=True, files_undeletable=1, files_pending_reboot=0),
    # Windows system files and processes left in place: partly removed, and no
    # file that could not be deleted.
    "SYSTEMLEFT": dict(outcome="partly-removed", reboot_needed=False, reboot_started=False,
                       mode="silent", found=True,
                       counts=dict(files_deleted=1, processes_terminated=1),
                       files_undeletable=0, files_pending_reboot=0),
    "CANCELLED": dict(outcome="cancelled", reboot_needed=False, reboot_started=False,
                      mode="interactive", found=False),
    "NORIGHTS": dict(outcome="no-rights", reboot_needed=False, reboot_started=False,
                     mode="silent", found=False),
}


def role_of(name):
    return name.split("-", 1)[1]


def logs_of_role(lab_logs, role):
    found = {name: data for name, data in lab_logs.items() if role_of(name) == role}
    assert found, "the lab left no log of a %s run" % role
    return found


def first_of_role(lab_logs, role):
    return sorted(logs_of_role(lab_logs, role).items())[0][1]


def lines_until(data, stop):
    """The log's whole lines before the first that starts with `stop`."""
    kept = []
    for line in data.split(b"\r\n"):
        if line.startswith(stop):
            break
        kept.append(line + b"\r\n")
    return b"".join(kept)


def insert_line(data, index, line):
    lines = data.split(b"\r\n")
    lines.insert(index, line)
    return b"\r\n".join(lines)


def write_log(path, data, mtime):
    """A log with the time its run ended."""
    path.write_bytes(data)
    os.utime(path, (mtime, mtime))


def run_tool(*args, cwd=None, check=True):
    result = subprocess.run([sys.executable, str(SCRIPT)] + [str(a) for a in args],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            universal_newlines=True, cwd=cwd and str(cwd))
    if check:
        assert result.returncode == 0, result.stderr
    return result


def run_report(folder, out):
    return run_tool(folder, "--csv", out / "fleet.csv", "--html", out / "fleet.html").stdout
