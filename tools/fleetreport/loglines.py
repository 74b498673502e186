"""Every line the tool writes, and what it means: the one table the parser reads.

A line of a new kind is one row of LINES. A row says, with keywords:
  sets=("flag", ...)   facts the line establishes about the run; OUTCOMES and
                       the store read these (add a flag of your own if needed);
  count="name"         the first group is the number (or YES/NO) of that count,
                       1 without a group (a column of the store: a new name goes
                       into COUNTS, DETECTION_COUNTS, ANSWERS or OWN_COUNTS as
                       well);
  detail="kind"        the first group is a path kept as a detail of the run:
                       "scheduled" (deleted at the next restart), "undeletable"
                       (neither deleted nor scheduled); a new kind needs a line
                       in DETAIL_LABELS;
  report="opens"|"closes"|"whole"
                       the line starts the final report, ends it (only after a
                       line that opened it), or is a whole report; a log whose
                       report never closed is incomplete;
  then="kind"          the next line must be one of the rows marked after="kind"
                       (lines that only mean something after another: the
                       registry key under its header, the address after its
                       announcement);
  after="kind"         the row is only known right after a line with then="kind".
A quoted path is ".*" because paths may hold quotes; a pattern must match the
whole line. tests/fleet/test_parser.py checks that every format the tool's
sources hand to logMessage or reportMessage is matched by a row.

A new outcome is one row of OUTCOMES, placed by urgency: the first row whose
rule holds for a run is its outcome.
"""
import re
from typing import NamedTuple, Optional, Tuple


class Line(NamedTuple):
    kind: str
    pattern: str
    sets: Tuple[str, ...] = ()
    count: Optional[str] = None
    tally: Optional[str] = None
    detail: Optional[str] = None
    report: Optional[str] = None
    then: Optional[str] = None
    after: Optional[str] = None


# The counts of the tool's report, in the order it writes them: store column,
# what the report line says before the number.
COUNTS = [
    ("files_scanned", "The total number of the scanned files: "),
    ("files_deleted", "The number of deleted files: "),
    ("files_repaired", "The number of repaired files: "),
    ("processes_terminated", "The number of viral processes terminated: "),
    ("threads_terminated", "The number of viral threads terminated: "),
    ("registry_entries_fixed", "The number of registry entries fixed: "),
    ("services_terminated", "The number of viral services terminated: "),
    ("services_removed", "The number of viral services removed: "),
    ("shares_found", "The number of shares found: "),
    ("shares_secured", "The number of shares secured for administrator use only: "),
]
# The counts of a detection-only run's report, in the order it writes them; the
# files scanned go into the removal report's column.
DETECTION_COUNTS = [
    ("files_scanned", "The number of scanned files: "),
    ("files_infected", "The number of infected files found: "),
    ("processes_found", "The number of viral processes found: "),
    ("threads_found", "The number of viral threads found: "),
    ("services_found", "The number of viral services found: "),
    ("registry_entries_to_fix", "The number of registry entries a removal run would fix: "),
]
# The report's YES/NO answers, kept as counts of 1 and 0.
ANSWERS = [
    ("guest_removed_from_admins", "The Guest account was removed from the administrators group: "),
    ("guest_disabled", "The Guest account was disabled: "),
]
# Counts the parser keeps besides the report's own.
OWN_COUNTS = ["files_pending_reboot", "files_undeletable", "items_quarantined"]
# Counts of lines of a kind.
TALLIES = ["files_not_scanned", "folders_not_scanned"]

DETAIL_LABELS = {
    "scheduled": "deleted at the next restart",
    "undeletable": "could not be deleted",
    "left": "Windows system file left in place",
    "replaced_at_restart": "Windows system file replaced at the next restart",
    "detected": "infected, left as it was (detection only)",
    "unknown": "line not known",
}

_FOUND = ("found",)
_DETECT_ONLY = ("detect_only",)
_RESTORE = ("restore",)
_RESTORE_REFUSED = ("restore", "restore_refused")

LINES = [
    # A run with /QUARANTINE=: each original is kept before the run changes it,
    # or left exactly as it was.
    Line("quarantine", r'The quarantine ".*" keeps each original before the run changes it\.',
         ("quarantine",)),
    Line("quarantine",
         r'The quarantine ".*" could not be used: every file and registry value the run would'
         r' change is left as it was\.', ("quarantine", "quarantine_unusable")),
    Line("file_not_kept",
         r'The file "(.*)" was left as it was: it could not be kept in the quarantine\.', _FOUND,
         detail="undeletable"),
    Line("file_not_kept", r'The file "(.*)" could not be kept in the quarantine\.'),
    Line("registry_not_kept",
         r'The registry value ".*" in the key ".*" was left as it was: it could not be kept in'
         r' the quarantine\.'),
    Line("registry_not_kept",
         r'The registry key ".*" was left as it was: it could not be kept in the quarantine\.'),
    Line("quarantine_count", r'The quarantine holds (\d+) item\(s\) from this run\.',
         count="items_quarantined"),
    # The remediation steps, one line per action.
    Line("file_deleted", r'The tool has deleted the viral file "(.*)"\.', _FOUND),
    Line("file_scheduled",
         r'The tool could not delete the viral file "(.*)", it will be deleted on next reboot\.',
         _FOUND, detail="scheduled"),
    Line("file_undeletable", r'The tool could not delete the viral file "(.*)"\.', _FOUND,
         detail="undeletable"),
    Line("file_deleted", r'The file "(.*)" is infected\. The file has been deleted\.', _FOUND),
    Line("file_undeletable",
         r'The file "(.*)" is infected\. The tool could not delete this file\.', _FOUND,
         detail="undeletable"),
    Line("file_scheduled",
         r'The file "(.*)" is infected\. This file will be deleted by rebooting your system\.',
         _FOUND, detail="scheduled"),
    Line("file_repaired", r'The file "(.*)" is infected with .*\. The file is repaired\.', _FOUND),
    Line("file_undeletable",
         r'The file "(.*)" is infected with .*\. The tool could neither repair nor delete this'
         r' file\.', _FOUND, detail="undeletable"),
    Line("file_deleted",
         r'The file "(.*)" is infected with .*\. The file has been deleted since it cannot be'
         r' repaired\.', _FOUND),
    Line("file_scheduled",
         r'The file "(.*)" is infected with .*\. This file will be deleted by rebooting your'
         r' system\.', _FOUND, detail="scheduled"),
    Line("file_repaired", r'The tool has repaired the file "(.*)"\.', _FOUND),
    Line("file_undeletable", r'The tool could neither repair nor delete the file "(.*)"\.',
         _FOUND, detail="undeletable"),
    Line("file_deleted", r'The file "(.*)" has been deleted since it cannot be repaired\.',
         _FOUND),
    Line("file_note", r'The repaired copy of the file "(.*)" was kept as ".*"\.', _FOUND),
    Line("file_note",
         r'The viral file "(.*)" could not be deleted\. You should manually delete this file\.',
         _FOUND),
    Line("not_scanned", r'The file "(.*)" could not be scanned\.', tally="files_not_scanned"),
    # A dropped file whose full path the tool could not form, so it was not checked.
    Line("not_scanned",
         r'The file "(.*)" could not be checked: its full path is longer than 259 characters\.',
         tally="files_not_scanned"),
    Line("not_scanned", r'The folder "(.*)" was not scanned\.', tally="folders_not_scanned"),
    Line("not_scanned", r'The folder/file "(.*)" in the folder ".*" was not scanned\.',
         tally="folders_not_scanned"),
    # Profiles that switch the scanning engine on: it faulted and the walk went on without it.
    Line("engine_off", r"The scanning engine failed and was switched off for the rest of the scan\."),
    Line("process", r'The process ".*" is viral\. (?:It has been terminated|It has been suspended'
                    r"|But it can't be touched)\.", _FOUND),
    Line("process", r'The process ".*" contained a viral thread \([0-9A-F]{8}\)\. The thread'
                    r' (?:was terminated|was suspended|could not be touched)\.', _FOUND),
    # What Windows cannot start or run without is never deleted or ended.
    Line("system_file_left",
         r'The Windows system file "(.*)" is infected\. It was not deleted, as Windows needs it'
         r' to start: it must be replaced from the installation media\.', _FOUND, detail="left"),
    Line("system_file_replaced",
         r'The Windows system file "(.*)" is infected\. It was replaced by the protected copy'
         r' ".*"\.', _FOUND),
    Line("system_file_replaced",
         r'The Windows system file "(.*)" is infected\. It will be replaced by the protected copy'
         r' ".*" on next reboot\.', _FOUND, detail="replaced_at_restart"),
    Line("process_left", r'The process ".*" (?:is viral, but Windows cannot run without it'
                         r'|contained a viral thread \([0-9A-F]{8}\), but Windows cannot run'
                         r' without the process)\. It was left running: clean the machine offline'
                         r' or after a restart\.', _FOUND),
    Line("service", r'The ".*" service (?:was stopped|was deleted'
                    r'|could not be stopped\.  Its process will be terminated)\.', _FOUND),
    Line("service", r'Insufficient privileges to delete the ".*"\.', _FOUND),
    Line("service", r'Can\'t access the ".*" service\.'),
    Line("service", r"Could not access the service control manager\."),
    Line("registry", r'".*":.* (?:was fixed|could not be fixed)', _FOUND),
    # Registry values come in twos and threes: a header, the key in quotes,
    # and for a value that was set, its new value.
    Line("registry_removed", r"Deleted the registry key|Reset the default value of the registry"
                             r' key|Deleted the value ".*" from the registry key', _FOUND,
         then="registry_key_removed"),
    Line("registry_changed", r'The default value of the registry key|The value ".*" of the'
                             r" registry key", _FOUND, then="registry_key_changed"),
    Line("registry_key", r'".*"\.', after="registry_key_removed"),
    Line("registry_key", r'".*"', after="registry_key_changed", then="registry_set"),
    Line("registry_set", r'is set to (?:-?\d+|".*")\.', after="registry_set"),

    # A detection-only run (/DETECTONLY): each finding says what a removal run
    # would do; the machine is left as it was.
    Line("detect_only", r"Detection only: the tool examines this computer and changes nothing on"
                        r" it\.", _DETECT_ONLY),
    Line("detected_process",
         r'Detection only: the process ".*" is viral(?:\. A removal run would end it'
         r"|, and Windows cannot run without it\. A removal run would leave it running too)"
         r"; it was left running\.", _FOUND),
    Line("detected_process", r'Detection only: a thread of the process ".*" is viral\. A removal'
                             r" run would end the thread; it was left running\.", _FOUND),
    Line("detected_service", r'Detection only: the ".*" service is viral\. A removal run would'
                             r" (?:stop|delete) it; it was left as it was\.", _FOUND),
    Line("detected_registry",
         r'Detection only: the registry (?:value ".*" in the key ".*"|key ".*") would be'
         r" (?:changed|deleted) by a removal run; it was left as it was\.", _FOUND),
    Line("detected_file", r'Detection only: the file "(.*)" is infected\. A removal run would'
                          r" repair it; it was left as it was\.", _FOUND, detail="detected"),
    Line("detected_file", r'Detection only: the file "(.*)" is infected\. A removal run would'
                          r" delete it; it was left as it was\.", _FOUND, detail="detected"),
    Line("detected_file", r'Detection only: the file "(.*)" is infected and in use\. A removal'
                          r" run would delete it at the next restart; it was left as it was\.",
         _FOUND, detail="detected"),
    Line("detected_file", r'Detection only: the file "(.*)" is infected with .*\. A removal run'
                          r" would repair or delete it; it was left as it was\.", _FOUND,
         detail="detected"),
    Line("detected_file", r'Detection only: the Windows system file "(.*)" is infected\. A'
                          r" removal run would not delete it; it was left as it was\.", _FOUND,
         detail="detected"),
    Line("detected_file", r'Detection only: the file "(.*)" was dropped by the threat\. A removal'
                          r" run would delete it; it was left as it was\.", _FOUND,
         detail="detected"),
    Line("detect_report", r"Detection only: here is what was found:", _DETECT_ONLY,
         report="opens"),
    Line("detect_found", r"Detection only: (.+) was found on this computer\. Nothing was"
                         r" changed\.", ("detect_only", "found"), report="closes"),
    Line("detect_not_found", r"Detection only: (.+) was not found on this computer\. Nothing was"
                             r" changed\.", _DETECT_ONLY, report="closes"),
    Line("detect_cancelled", r"Detection only: the scan was cancelled before it finished; (.+)"
                             r" may still be present\. Nothing was changed\.",
         ("detect_only", "cancelled"), report="closes"),

    # A restore run (/RESTORE=): the quarantine's items put back, one line each,
    # and a report of one line whose last count says whether any was refused.
    Line("restore_read", r'Restore: the quarantine ".*" is read\.', _RESTORE),
    Line("restore_unread", r'Restore: the quarantine ".*" could not be read\.', _RESTORE_REFUSED,
         report="whole"),
    Line("restore_no_secret", r"Restore: this computer has no quarantine secret: no item can be"
                              r" proven to be its own\.", _RESTORE),
    Line("restore_item", r'Restore: the file ".*" (?:was put back'
                         r"|was put back and its deletion at the next restart cancelled"
                         r"|is already in place"
                         r"|was not put back: another file is there now)\.", _RESTORE),
    Line("restore_item", r'Restore: the registry value ".*" in the key ".*" (?:was put back'
                         r"|is already in place)\.", _RESTORE),
    Line("restore_item", r'Restore: the registry key ".*" was put back\.', _RESTORE),
    Line("restore_item", r"Restore: the item .* was refused: (?:it is damaged"
                         r"|it was made on another computer"
                         r"|it was not made by the tool on this computer"
                         r"|it could not be read|it could not be written"
                         r"|its deletion at the next restart could not be cancelled)\.",
         _RESTORE),
    Line("restore_item", r"Restore: the item .* is not in the quarantine\.", _RESTORE),
    Line("restore_record", r'Restore: the item .* records the (?:process or service'
                           r'|share or account) ".*", which cannot be restored\.', _RESTORE),
    Line("restore_report", r"Restore: \d+ item\(s\) put back, \d+ already in place, 0 refused\.",
         _RESTORE, report="whole"),
    Line("restore_report",
         r"Restore: \d+ item\(s\) put back, \d+ already in place, [1-9]\d* refused\.",
         _RESTORE_REFUSED, report="whole"),

    # The final report and the run's closing lines.
    Line("not_found", r"(.+) has not been found on your computer\.", report="whole"),
    Line("not_found_cancelled", r"(.+) has not been found on your computer, but the scan",
         ("cancelled",), report="opens"),
    Line("cancelled_tail",
         r"was cancelled before it finished\. The virus may still be present on the machine\.",
         report="closes"),
    Line("removed", r"(.+) has been successfully removed", ("found", "removed"), report="opens"),
    Line("removed_tail", r"from your computer!"),
    Line("pending", r"The (.+) removal was successful\.", ("found", "removed", "pending"),
         report="opens"),
    Line("pending_files", r"The system will delete (\d+) .+ files from your PC on next reboot\.",
         count="files_pending_reboot"),
    Line("unsuccessful", r"The (.+) removal was unsuccessful\.", ("found", "unsuccessful"),
         report="opens"),
    Line("undeletable_count", r"The tool could not delete one .+ file from your PC\.",
         count="files_undeletable"),
    Line("undeletable_count", r"The tool could not delete (\d+) .+ files from your PC\.",
         count="files_undeletable"),
    Line("advice", r"In order to be able to delete all the infected files, you"
                   r"|are strongly advised to disable the System Restore option\."
                   r"|You can rerun the removal tool to see the instructions on how to do it\."
                   r"|If the problem persists, please contact Technical Support\."
                   r"|Please boot into (?:VGA|Safe) mode and run this tool again\."
                   r"|Files that could not be repaired or deleted by this tool must be removed"
                   r"|manually\. Check the log file for a list of files that could not be"
                   r" deleted\."
                   r"|If you need more information to assist you in performing any of the above"
                   r" tasks,"),
    Line("left_advice",
         r"Windows cannot start or run without some of the infected files or processes,"
         r"|so the tool left them in place\. Clean this machine offline or after a restart,"
         r"|and replace the system files left in place from the installation media\."),
    Line("left_count", r"The number of (?:viral processes left running"
                       r"|infected Windows system files left in place"
                       r"|infected Windows system files replaced by their protected copies): \d+"),
    Line("knowledge_base", r"you may search our Knowledge Base at", then="address"),
    Line("address", r".*", after="address"),
    Line("report_head", r"Here is the report:"),
    Line("pending_count", r"(\d+) file\(s\) could not be deleted\.", count="files_pending_reboot"),
    Line("pending_tail", r"They will be deleted on next reboot\."),
    Line("rights", r"You do not have Administrator rights to run the tool\.", ("rights",),
         report="opens"),
    Line("rights_tail", r"Please contact your Network Administrator for more information\.",
         report="closes"),
    Line("silent", r"The tool was executed in silent mode\.", ("silent",)),
    Line("no_file_scan", r"No files were scanned by the tool\.", ("no_file_scan",)),
    Line("note", r"The vulnerability assessment has been skipped\."),
    Line("reboot_note",
         r"To clean up all remnants of the threat from your system you must reboot\."),
    Line("reboot_started", r"The tool initiated a system reboot\.", ("reboot_started",)),
    Line("not_rebooted", r"The system was not rebooted\.", ("not_rebooted",)),
    Line("scan_cancelled", r"The scanning procedure was cancelled\.", ("cancelled",)),
    Line("empty", r""),
] + [Line("count", re.escape(text) + r"(\d+)", count=name,
          report="closes" if name == "registry_entries_fixed" else None)
     for name, text in COUNTS] + [
    Line("count", re.escape(text) + r"(YES|NO)", count=name) for name, text in ANSWERS] + [
    Line("count", re.escape(text) + r"(\d+)", count=name) for name, text in DETECTION_COUNTS]


class Outcome(NamedTuple):
    key: str
    label: str
    colour: str
    rule: object  # run -> bool, over a parse.Run


# Most urgent first: a run's outcome is the first whose rule holds. Unreadable
# and incomplete runs come first because nothing else about them is certain.
OUTCOMES = [
    Outcome("unreadable", "unreadable: not a log of the tool", "#4d4d4d",
            lambda run: run.unreadable is not None),
    Outcome("incomplete", "incomplete log: the run never finished", "#8c8c8c",
            lambda run: not run.complete),
    Outcome("no-rights", "no administrator rights", "#e6a700", lambda run: "rights" in run.flags),
    # A restore run puts the quarantine back: never mixed with removal runs.
    Outcome("restore-refused", "restore: items refused (or the quarantine unreadable)", "#6d4c41",
            lambda run: "restore_refused" in run.flags),
    Outcome("partly-removed", "partly removed: files it could not delete", "#c62828",
            lambda run: "unsuccessful" in run.flags),
    Outcome("cancelled", "cancelled", "#8e44ad", lambda run: "cancelled" in run.flags),
    Outcome("restored", "restore: all put back", "#7986cb", lambda run: "restore" in run.flags),
    # A detection-only run (a pilot) is never mixed with removal runs: the
    # threat it found is all still there.
    Outcome("detected", "found, nothing changed (detection only)", "#d84315",
            lambda run: "detect_only" in run.flags and run.found),
    Outcome("removed-reboot-pending", "removed, restart still needed", "#1f77b4",
            lambda run: "pending" in run.flags and run.reboot_needed),
    Outcome("removed-restarting", "removed, the tool restarted the machine", "#17becf",
            lambda run: "pending" in run.flags),
    # A run without the file scan removed (or, detecting only, found nothing
    # of) what it saw but cannot say the machine is clean.
    Outcome("no-file-scan", "no file scan (/NOFILESCAN): not confirmed clean", "#d98c5f",
            lambda run: "no_file_scan" in run.flags),
    Outcome("removed", "removed", "#2e9e44", lambda run: "removed" in run.flags),
    Outcome("checked-clean", "clean (detection only)", "#4db6ac",
            lambda run: "detect_only" in run.flags),
    Outcome("clean", "clean", "#9ccc65", lambda run: True),
]
OUTCOME_KEYS = [outcome.key for outcome in OUTCOMES]
OUTCOME_LABELS = {outcome.key: outcome.label for outcome in OUTCOMES}
# After these the machine is free of the threat (the restart the tool started
# carries out its scheduled deletions).
CLEAN_OUTCOMES = {"clean", "removed", "removed-restarting", "checked-clean"}
