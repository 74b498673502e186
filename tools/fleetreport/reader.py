"""Reads the logs an ingest needs, in worker processes when there are many.

A small log is read whole, and one with the same bytes as a log read before
(every clean machine's log is the same) is not read again; a large log is read
as a stream, its details (there may be hundreds of thousands) written as they
come to a file of their own, which the caller reads back in batches."""
import multiprocessing
import os
import pickle
import tempfile

from . import parse
from .loglines import ANSWERS, COUNTS, DETECTION_COUNTS, OWN_COUNTS, TALLIES

SMALL = 16384
COUNT_COLUMNS = ([name for name, _ in COUNTS + ANSWERS]
                 + [name for name, _ in DETECTION_COUNTS if name not in dict(COUNTS)]
                 + OWN_COUNTS + TALLIES)
DETAIL_COLUMNS = ["unknown_lines"]
_DETAIL_OF_COLUMN = {"unknown_lines": "unknown"}
# Distinct small logs remembered by each process.
_CACHED_LOGS = 2000
# Logs handed to a worker at a time, and the fewest worth starting workers for.
_CHUNK = 500
_POOL_FROM = 4 * _CHUNK
# Details of a large log written to its file at a time.
_SPILL_BATCH = 5000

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


def read_log(folder, folder_fd, name, encoding, spill):
    """(size, modification time in ns, summary, details) of the log `name` in the
    folder (its path and an open descriptor), the size and time of the version
    read. The details are (line, kind, text) tuples, or for a log of more than
    SMALL bytes the path of a file in the folder `spill` that holds them (see
    spilled_details). None when the file has gone."""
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
        try:
            stat = os.fstat(fd)
        except OSError:
            return None
        try:
            data = _read_whole(fd, stat.st_size) if stat.st_size <= SMALL else None
        except OSError as error:
            return (stat.st_size, stat.st_mtime_ns) + _unreadable(error)
    finally:
        os.close(fd)
    if data is None:
        return (stat.st_size, stat.st_mtime_ns) + _read_large(os.path.join(folder, name),
                                                              encoding, spill)
    known = _cache.get(data)
    if known is None:
        details = []
        run = parse.read_bytes(data, encoding,
                               lambda kind, number, text: details.append((number, kind, text)))
        known = (summary_of(run), details)
        if len(_cache) < _CACHED_LOGS:
            _cache[data] = known
    return (stat.st_size, stat.st_mtime_ns) + known


def _read_whole(fd, size):
    # As much as a small log may hold and one byte more (the log may have
    # grown): one read, unless the file system gives less than there is.
    data = os.read(fd, SMALL + 1)
    while len(data) < min(size, SMALL + 1):
        more = os.read(fd, SMALL + 1 - len(data))
        if not more:
            break
        data += more
    return data


def _read_large(path, encoding, spill):
    handle, spill_path = tempfile.mkstemp(dir=spill)
    batch = []
    with open(handle, "wb") as out:
        def sink(kind, number, text):
            batch.append((number, kind, text))
            if len(batch) >= _SPILL_BATCH:
                pickle.dump(batch, out)
                batch.clear()

        run = parse.read_file(path, encoding, sink)
        pickle.dump(batch, out)
    return summary_of(run), spill_path


def spilled_details(path):
    """The details of a large log, in batches of (line, kind, text); the file goes."""
    try:
        with open(path, "rb") as f:
            while True:
                try:
                    yield pickle.load(f)
                except EOFError:
                    return
    finally:
        os.unlink(path)


def _read_each(folder, names, encoding, spill):
    folder_fd = os.open(folder, os.O_RDONLY)
    try:
        for name in names:
            yield read_log(folder, folder_fd, name, encoding, spill)
    finally:
        os.close(folder_fd)


def _read_chunk(task):
    return list(_read_each(*task))


def default_workers():
    return max(1, min(4, os.cpu_count() or 1))


def read_logs(folder, names, encoding, workers, spill):
    """read_log() of each log of the folder (bytes) named in names, in their order;
    the details of large logs go to files in the folder `spill`."""
    if workers > 1 and len(names) >= _POOL_FROM:
        chunks = ((folder, names[i:i + _CHUNK], encoding, spill)
                  for i in range(0, len(names), _CHUNK))
        # Started afresh rather than forked: a worker holds only what it reads.
        with multiprocessing.get_context("spawn").Pool(workers) as pool:
            for results in pool.imap(_read_chunk, chunks):
                yield from results
    elif names:
        yield from _read_each(folder, names, encoding, spill)
