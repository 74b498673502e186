"""Reads one machine's log, line by line, into a Run: what the log says.

A log is read as a stream: a 50 MB log is never held whole. What cannot be a
log of the tool (an empty file, a binary file, a text with none of the tool's
lines at its start) is one unreadable Run with the reason, not a list of
unknown lines. A last line without its line end was cut off by an interrupted
run or copy: it makes the log incomplete and is not an unknown line."""
import codecs
import io
import re

from .classify import Classifier
from .loglines import OUTCOMES

CLASSIFIER = Classifier()

# The head that decides whether a file is a text at all.
HEAD = 4096
# A file whose first lines are all unknown is not a log of the tool.
FOREIGN_LINES = 20
# Bytes no text log holds (every C0 control but tab, CR and LF).
_BINARY_BYTES = bytes(b for b in range(32) if b not in (9, 10, 13))
_SIGNATURES = [(b"MZ", "a program (MZ header)"), (b"PK\x03\x04", "a ZIP archive"),
               (b"%PDF", "a PDF document"), (b"\x7fELF", "a program (ELF)"),
               (b"\x89PNG", "a PNG picture"), (b"\xff\xd8\xff", "a JPEG picture"),
               (b"GIF8", "a GIF picture"), (b"\xd0\xcf\x11\xe0", "an Office document")]

# Characters that must never reach a page or a spreadsheet as they are: the
# C0 and C1 controls, DEL, and the marks that turn the direction of text.
_CONTROLS = re.compile("[\x00-\x1f\x7f-\x9f\u061c\u200e\u200f\u2028\u2029\u202a-\u202e"
                       "\u2066-\u2069\ufeff]")


def printable(text):
    """The text with every control character written out as \\xNN or \\uNNNN."""
    if text.isprintable():
        return text
    return _CONTROLS.sub(lambda m: ("\\x%02x" % ord(m.group()) if ord(m.group()) < 256
                                    else "\\u%04x" % ord(m.group())), text)


class Run:
    """What one log says; `outcome` is decided by loglines.OUTCOMES."""

    def __init__(self):
        self.unreadable = None  # the reason, when the file is no log of the tool
        self.flags = set()
        self.counts = {}
        self.detail_counts = {}
        self.details = []  # (kind, line number, text) when no sink takes them
        self.report = None  # None, "open" or "closed"
        self.cut = None  # why the log ends early, when it is cut off
        self.lines = 0

    @property
    def complete(self):
        return self.unreadable is None and self.report == "closed" and self.cut is None

    @property
    def found(self):
        return "found" in self.flags

    @property
    def reboot_started(self):
        return "reboot_started" in self.flags

    def _stated_or_listed(self, count, detail):
        if count in self.counts:
            return self.counts[count]
        # A removal run's report states these whenever they are not 0; a
        # detection-only run deletes and schedules nothing, so it never does.
        if self.report == "closed" and self.found and "detect_only" not in self.flags:
            return 0
        return self.detail_counts.get(detail) or None

    @property
    def files_pending_reboot(self):
        return self._stated_or_listed("files_pending_reboot", "scheduled")

    @property
    def files_undeletable(self):
        return self._stated_or_listed("files_undeletable", "undeletable")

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

    @property
    def unknown_lines(self):
        return self.detail_counts.get("unknown", 0)

    @property
    def outcome(self):
        for outcome in OUTCOMES:
            if outcome.rule(self):
                return outcome.key
        raise AssertionError("the last outcome holds for every run")

    @property
    def reason(self):
        """Why the run needs a look, in a few words; empty when it does not."""
        if self.unreadable:
            return self.unreadable
        if self.cut:
            return self.cut
        if not self.complete:
            return "the run never finished (or is still running)"
        return ""


def _head_verdict(head):
    """Why a file whose first bytes are `head` is no text log; None when it may be one."""
    if head.startswith((codecs.BOM_UTF16_LE, codecs.BOM_UTF16_BE)):
        return None
    if not head:
        return "empty: the run wrote no line (or has just started)"
    if not head.strip(b"\0"):
        return "only zero bytes: the copy was cut off before its first line"
    for signature, what in _SIGNATURES:
        if head.startswith(signature):
            return "binary: %s, not a log" % what
    # A damaged line or two may hold odd bytes; a binary file is full of them.
    body = head.rstrip(b"\0")
    controls = len(body) - len(body.translate(None, _BINARY_BYTES))
    if controls * 32 > len(body):
        return "binary: control bytes where a log has text"
    return None


def _lines(stream, head, encoding):
    """The encoding of the log's text, and its lines as bytes with their line ends."""
    if head.startswith((codecs.BOM_UTF16_LE, codecs.BOM_UTF16_BE)):
        # Saved again by an editor as "Unicode".
        text = io.TextIOWrapper(stream, encoding="utf-16", errors="replace", newline="")
        return "utf-8", (line.encode("utf-8") for line in text)
    if head.startswith(codecs.BOM_UTF8):
        stream.read(len(codecs.BOM_UTF8))
        encoding = "utf-8"
    return encoding, stream


def read_stream(stream, encoding="cp1252", sink=None, classifier=None):
    """Reads a log from a binary stream. Details go to sink(kind, line, text), or
    into run.details without one."""
    run = Run()
    head = stream.peek(HEAD)[:HEAD]
    verdict = _head_verdict(head)
    if verdict:
        run.unreadable = verdict
        return run
    keep = sink or (lambda kind, number, text: run.details.append((kind, number, text)))
    detail_counts, counts, flags = run.detail_counts, run.counts, run.flags
    match = (classifier or CLASSIFIER).match
    encoding, lines = _lines(stream, head, encoding)
    expected = None
    # Until the first line of the tool, unknown lines wait here: if none
    # comes, the file is no log of the tool and they are not kept.
    waiting = []
    number = 0
    for number, line in enumerate(lines, 1):
        if line[-1:] != b"\n":
            # The tool writes whole lines only: this one was cut, and what
            # followed it is missing.
            run.cut = ("the log ends in zero bytes: it was cut off" if b"\0" in line
                       else "the log ends in the middle of a line: it was cut off")
            number -= 1
            break
        line = line.rstrip(b"\r\n")
        found = match(line, expected)
        if found is None:
            expected = None
            if line:
                detail_counts["unknown"] = detail_counts.get("unknown", 0) + 1
                text = printable(line.decode(encoding, "replace"))
                if waiting is None:
                    keep("unknown", number, text)
                else:
                    waiting.append(("unknown", number, text))
                    if len(waiting) >= FOREIGN_LINES:
                        break
            continue
        row, groups = found
        expected = row.then
        if waiting is not None and row.kind != "empty":
            for detail in waiting:
                keep(*detail)
            waiting = None
        if row.detail:
            detail_counts[row.detail] = detail_counts.get(row.detail, 0) + 1
            keep(row.detail, number, printable(groups[0].decode(encoding, "replace")))
        elif row.tally:
            counts[row.tally] = counts.get(row.tally, 0) + 1
        if row.sets:
            flags.update(row.sets)
        if row.count:
            value = groups[0] if groups else b"1"
            counts[row.count] = 1 if value == b"YES" else 0 if value == b"NO" else int(value)
        if row.report:
            if row.report == "whole" or (row.report == "closes" and run.report == "open"):
                run.report = "closed"
            elif row.report == "opens" and run.report is None:
                run.report = "open"
    run.lines = number
    if waiting is not None and (waiting or run.cut is None):
        # Not one line of the tool (an empty line alone is no sign of one).
        run.__init__()
        run.unreadable = ("not a log of the tool: none of its first %d lines is one the tool"
                          " writes" % FOREIGN_LINES if len(waiting) >= FOREIGN_LINES
                          else "not a log of the tool: it holds none of the tool's lines")
    return run


def read_bytes(data, encoding="cp1252", sink=None):
    return read_stream(io.BufferedReader(io.BytesIO(data)), encoding, sink)


def read_file(path, encoding="cp1252", sink=None):
    """The Run of the log at path; an unreadable Run when it cannot be opened."""
    try:
        with open(path, "rb") as stream:
            return read_stream(stream, encoding, sink)
    except OSError as error:
        run = Run()
        run.unreadable = "could not be read: %s" % (error.strerror or error)
        return run
