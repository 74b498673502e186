"""Reads the logs an ingest needs, small ones in worker processes.

A small log is read whole, and one with the same bytes as a log read before
(every clean machine's log is the same) is not read again; a large log is read
as a stream by the caller, its details written as they come."""
import multiprocessing
import os

from . import parse
from .loglines import ANSWERS, COUNTS, OWN_COUNTS, TALLIES

SMALL = 16384
COUNT_COLUMNS = [name for name, _ in COUNTS + ANSWERS] + OWN_COUNTS + TALLIES
DETAIL_COLUMNS = ["unknown_lines"]
_DETAIL_OF_COLUMN = {"unknown_lines": "unknown"}
# Distinct small logs remembered by each process.
_CACHED_LOGS = 2000
# Logs handed to a worker at a time, and the fewest worth starting workers for.
_CHUNK = 500
_POOL_FROM = 4 * _CHUNK

_cache = {}


def summary_of(log):
    """The columns of a run that its log alone decides: outcome, reason, mode,
    lines, the facts, COUNT_COLUMNS and DETAIL_COLUMNS."""
    row = [log.outcome, log.reason, log.mode, log.lines, int(log.found), int(log.reboot_needed),
           int(log.reboot_started), int("no_file_scan" in log.flags)]
    pending, undeletable = log.files_pending_reboot, log.files_undeletable
    for name in COUNT_COLUMNS:
        row.append(pending if name == "files_pending_reboot" else
                   undeletable if name == "files_undeletable" else
                   log.counts.get(name, 0 if name in TALLIES else None))
    row += [log.detail_counts.get(_DETAIL_OF_COLUMN[name], 0) for name in DETAIL_COLUMNS]
    return row


def _unreadable(error):
    run = parse.Run()
    run.unreadable = "could not be read: %s" % (error.strerror or error)
    return summary_of(run), ()


def read_log(folder_fd, name, encoding):
    """(size, modification time in ns, summary, details as (line, kind, text)) of
    the log `name` in the open folder, the size and time of the version read;
    summary and details are None for a log of more than SMALL bytes, which the
    caller reads as a stream. None when the file has gone."""
    # os.open rather than open(): a file object costs more system calls than
    # reading a small log does, and there are 100,000 of them.
    try:
        fd = os.open(name, os.O_RDONLY, dir_fd=folder_fd)
    except OSError as error:
        try:
            stat = os.stat(name, dir_fd=folder_fd)
        except OSError:
            return None
        return (stat.st_size, stat.st_mtime_ns) + _unreadable(error)
    try:
        stat = os.fstat(fd)
        if stat.st_size > SMALL:
            return stat.st_size, stat.st_mtime_ns, None, None
        data = os.read(fd, SMALL + 1)
        while len(data) < min(stat.st_size, SMALL + 1):
            more = os.read(fd, SMALL + 1 - len(data))
            if not more:
                break
            data += more
    except OSError as error:
        return (stat.st_size, stat.st_mtime_ns) + _unreadable(error)
    finally:
        os.close(fd)
    known = _cache.get(data)
    if known is None:
        details = []
        run = parse.read_bytes(data, encoding,
                               lambda kind, number, text: details.append((number, kind, text)))
        known = (summary_of(run), details)
        if len(_cache) < _CACHED_LOGS:
            _cache[data] = known
    return (stat.st_size, stat.st_mtime_ns) + known


def _read_each(folder, names, encoding):
    folder_fd = os.open(folder, os.O_RDONLY)
    try:
        for name in names:
            yield read_log(folder_fd, name, encoding)
    finally:
        os.close(folder_fd)


def _read_chunk(task):
    return list(_read_each(*task))


def default_workers():
    return max(1, min(4, os.cpu_count() or 1))


def read_logs(folder, names, encoding, workers):
    """read_log() of each log of the folder (bytes) named in names, in their order."""
    if workers > 1 and len(names) >= _POOL_FROM:
        chunks = ((folder, names[i:i + _CHUNK], encoding) for i in range(0, len(names), _CHUNK))
        # Started afresh rather than forked: a worker holds only what it reads.
        with multiprocessing.get_context("spawn").Pool(workers) as pool:
            for results in pool.imap(_read_chunk, chunks):
                yield from results
    elif names:
        yield from _read_each(folder, names, encoding)
