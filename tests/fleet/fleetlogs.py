"""Helpers of the fleet report's tests: what the lab's logs stand for, and ways
to damage them."""
import subprocess
import sys

# What each lab run (app_result_codes) stands for; the log names are NT-<ROLE>
# and 9X-<ROLE>.
LAB_ROLES = {
    "CLEAN": dict(outcome="clean", reboot_needed=False, reboot_started=False, mode="silent"),
    "REMOVED": dict(outcome="removed", reboot_needed=False, reboot_started=False, mode="silent",
                    counts=dict(files_deleted=2, processes_terminated=1,
                                registry_entries_fixed=9),
                    files_pending_reboot=0, files_undeletable=0),
    "PENDING": dict(outcome="removed-reboot-pending", reboot_needed=True, reboot_started=False,
                    mode="silent", files_pending_reboot=1, files_undeletable=0),
    "REBOOTED": dict(outcome="removed-reboot-pending", reboot_needed=False, reboot_started=True,
                     mode="silent", files_pending_reboot=1),
    "LEFT": dict(outcome="partly-removed", reboot_needed=False, reboot_started=False,
                 mode="silent", files_undeletable=1, files_pending_reboot=0),
    "CANCELLED": dict(outcome="cancelled", reboot_needed=False, reboot_started=False,
                      mode="interactive"),
    "NORIGHTS": dict(outcome="no-rights", reboot_needed=False, reboot_started=False,
                     mode="silent"),
}


def logs_of_role(lab_logs, role):
    found = {name: data for name, data in lab_logs.items() if name.split("-", 1)[1] == role}
    assert found, "the lab left no log of a %s run" % role
    return found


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


def run_report(fleet_script, folder, out):
    result = subprocess.run(
        [sys.executable, str(fleet_script), str(folder), "--csv", str(out / "fleet.csv"),
         "--html", str(out / "fleet.html")],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
    assert result.returncode == 0, result.stderr
    return result.stdout
