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

THREAT = "Trojan.Drevok"

# What a detection-only run (/DETECTONLY) writes, format by format. Its first line:
DETECTION_FIRST = "Detection only: the tool examines this computer and changes nothing on it."
# Its findings: (format, values, the path kept as a detail of the run or None).
DETECTION_FINDINGS = [
    ('Detection only: the process "%s" is viral. A removal run would end it; it was left'
     " running.", ("velmsvc.exe",), None),
    ('Detection only: the process "%s" is viral, and Windows cannot run without it. A removal'
     " run would leave it running too; it was left running.", ("winlogon.exe",), None),
    ('Detection only: a thread of the process "%s" is viral. A removal run would end the thread;'
     " it was left running.", ("explorer.exe",), None),
    ('Detection only: the "%s" service is viral. A removal run would stop it; it was left as it'
     " was.", ("Velm Helper",), None),
    ('Detection only: the "%s" service is viral. A removal run would delete it; it was left as it'
     " was.", ("Velm Helper",), None),
    ('Detection only: the registry value "%s" in the key "%s" would be changed by a removal run;'
     " it was left as it was.",
     ("MigrateProxy", "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"), None),
    ('Detection only: the registry value "%s" in the key "%s" would be deleted by a removal run;'
     " it was left as it was.",
     ("", "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\VxD\\MSTCP"), None),
    ('Detection only: the registry key "%s" would be deleted by a removal run; it was left as it'
     " was.", ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Velm",), None),
    ('Detection only: the file "%s" is infected. A removal run would repair it; it was left as it'
     " was.", ("C:\\lab\\repair me.exe",), "C:\\lab\\repair me.exe"),
    ('Detection only: the file "%s" is infected. A removal run would delete it; it was left as it'
     " was.", ("C:\\lab\\tmp\\infected.bin",), "C:\\lab\\tmp\\infected.bin"),
    ('Detection only: the file "%s" is infected and in use. A removal run would delete it at the'
     " next restart; it was left as it was.", ("C:\\lab\\held.bin",), "C:\\lab\\held.bin"),
    ('Detection only: the file "%s" is infected with %s. A removal run would repair or delete it;'
     " it was left as it was.", ("C:\\lab\\engine.exe", "W32/Drevok.B"), "C:\\lab\\engine.exe"),
    ('Detection only: the Windows system file "%s" is infected. A removal run would not delete'
     " it; it was left as it was.", ("C:\\WINDOWS\\system32\\hal.dll",),
     "C:\\WINDOWS\\system32\\hal.dll"),
    ('Detection only: the file "%s" was dropped by the threat. A removal run would delete it; it'
     " was left as it was.", ("C:\\WINDOWS\\o.vbs",), "C:\\WINDOWS\\o.vbs"),
]
# Its report: the heading, then the counts (format, store column).
DETECTION_HEADING = "Detection only: here is what was found:"
DETECTION_COUNTS = [
    ("The number of scanned files: %u", "files_scanned"),
    ("The number of infected files found: %u", "files_infected"),
    ("The number of viral processes found: %u", "processes_found"),
    ("The number of viral threads found: %u", "threads_found"),
    ("The number of viral services found: %u", "services_found"),
    ("The number of registry entries a removal run would fix: %u", "registry_entries_to_fix"),
]
# And one closing line, with the threat's name.
DETECTION_CLOSING = {
    "found": "Detection only: %s was found on this computer. Nothing was changed.",
    "not found": "Detection only: %s was not found on this computer. Nothing was changed.",
    "cancelled": "Detection only: the scan was cancelled before it finished; %s may still be"
                 " present. Nothing was changed.",
}
DETECTION_FORMATS = ([DETECTION_FIRST] + [f for f, _, _ in DETECTION_FINDINGS]
                     + [DETECTION_HEADING] + [f for f, _ in DETECTION_COUNTS]
                     + list(DETECTION_CLOSING.values()))


def detection_log(closing, findings=DETECTION_FINDINGS, counts=(68, 6, 2, 1, 2, 3), silent=True,
                  before_report=()):
    """The log of a detection-only run, as the tool writes it."""
    lines = [DETECTION_FIRST] + [f % values for f, values, _ in findings] + list(before_report)
    lines += [DETECTION_HEADING] + [f % n for (f, _), n in zip(DETECTION_COUNTS, counts)]
    lines.append(DETECTION_CLOSING[closing] % THREAT)
    if silent:
        lines += ["The tool was executed in silent mode.", ""]
    return b"".join(line.encode("cp1252") + b"\r\n" for line in lines)


# Detection-only runs that a fleet's share holds besides the lab's logs.
DETECTION_LOGS = {
    "DT-DETECTED": detection_log("found"),
    "DT-CHECKEDCLEAN": detection_log("not found", findings=(), counts=(68, 0, 0, 0, 0, 0)),
    "DT-CANCELLED": detection_log("cancelled", findings=DETECTION_FINDINGS[:1],
                                  counts=(12, 0, 1, 0, 0, 0), silent=False,
                                  before_report=["The scanning procedure was cancelled."]),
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

# What a restore run (/RESTORE=) writes, format by format.
RESTORE_FORMATS = [
    'Restore: the quarantine "%s" is read.',
    'Restore: the file "%s" was put back.',
    'Restore: the file "%s" was put back and its deletion at the next restart cancelled.',
    'Restore: the file "%s" is already in place.',
    'Restore: the file "%s" was not put back: another file is there now.',
    'Restore: the registry value "%s" in the key "%s" was put back.',
    'Restore: the registry value "%s" in the key "%s" is already in place.',
    'Restore: the registry key "%s" was put back.',
    "Restore: the item %s was refused: it is damaged.",
    "Restore: the item %s was refused: it was made on another computer.",
    "Restore: the item %s was refused: it was not made by the tool on this computer.",
    "Restore: the item %s was refused: it could not be read.",
    "Restore: the item %s was refused: it could not be written.",
    "Restore: the item %s was refused: its deletion at the next restart could not be cancelled.",
    "Restore: the item %s is not in the quarantine.",
    'Restore: the item %s records the process or service "%s", which cannot be restored.',
    'Restore: the item %s records the share or account "%s", which cannot be restored.',
    'Restore: the quarantine "%s" could not be read.',
    "Restore: this computer has no quarantine secret: no item can be proven to be its own.",
    "Restore: %u item(s) put back, %u already in place, %u refused.",
]


def restore_log(lines, report=(3, 1, 0), silent=True):
    """A restore run's log: its lines, then the report line of those counts."""
    text = ['Restore: the quarantine "\\\\srv\\q\\PC7" is read.'] + list(lines)
    if report is not None:
        text.append("Restore: %u item(s) put back, %u already in place, %u refused." % report)
    if silent:
        text.append("The tool was executed in silent mode.")
    return ("\r\n".join(text) + "\r\n").encode("cp1252")
