"""The results store: one SQLite file holding every log version ever read.

Schema (the README's "The results store" describes it for administrators):

  sites     one row per folder of logs (a site): its name and folder.
  files     the log files as last seen in each site's folder: file name (the
            bytes the file system gives), size, modification time, and the run
            read from that version. Ingest compares size and time with these
            rows and reads only files that are new or changed.
  runs      one row per machine per log version read: the machine, the site,
            the file, the run's date (the log's modification time, local time
            of the machine that ingests), outcome, reason, the facts (found,
            reboot needed, ...), every count, and the number of details.
  details   the lines of a run worth a look: files deleted at the next restart,
            files that could not be deleted or scanned, unknown lines; all of
            them, with their line numbers.
  machines  one row per machine (its name in upper case, as Windows writes
            computer names): its latest run and its history (first seen
            infected, cleaned, reinfected, waiting for its restart since).

A machine is known by its name alone, across sites: Windows keeps computer
names unique within a domain, and a machine that moves to another site keeps
its history. Sites that are separate domains with names in common belong in
separate stores.
"""
import datetime
import os
import shutil
import sqlite3
import tempfile
import time

from . import parse, reader
from .loglines import CLEAN_OUTCOMES
from .reader import COUNT_COLUMNS, DETAIL_COLUMNS

SCHEMA_VERSION = 1
FACT_COLUMNS = ["found", "reboot_needed", "reboot_started", "no_file_scan"]

RUN_COLUMNS = (["id", "machine_id", "site_id", "file_key", "log_file", "log_path", "size",
                "mtime_ns", "run_date", "ingested", "outcome", "reason", "mode", "lines"]
               + FACT_COLUMNS + COUNT_COLUMNS + DETAIL_COLUMNS)

SCHEMA = """
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS sites (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, folder TEXT NOT NULL,
  last_ingest TEXT, other_files INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS files (
  site_id INTEGER NOT NULL, name BLOB NOT NULL, size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL, run_id INTEGER NOT NULL,
  PRIMARY KEY (site_id, name)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS runs (
  id INTEGER PRIMARY KEY, machine_id INTEGER NOT NULL, site_id INTEGER NOT NULL,
  file_key BLOB NOT NULL, log_file TEXT NOT NULL, log_path TEXT NOT NULL,
  size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, run_date TEXT NOT NULL,
  ingested TEXT NOT NULL, outcome TEXT NOT NULL, reason TEXT NOT NULL, mode TEXT NOT NULL,
  lines INTEGER NOT NULL, %s,
  UNIQUE (site_id, file_key, size, mtime_ns));
CREATE INDEX IF NOT EXISTS runs_of_machine ON runs (machine_id, mtime_ns);
CREATE TABLE IF NOT EXISTS details (
  run_id INTEGER NOT NULL, line INTEGER NOT NULL, kind TEXT NOT NULL, text TEXT NOT NULL,
  PRIMARY KEY (run_id, line)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS machines (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, last_run_id INTEGER,
  runs INTEGER NOT NULL DEFAULT 0, first_infected TEXT, cleaned TEXT, reinfected TEXT,
  reinfections INTEGER NOT NULL DEFAULT 0, restart_since TEXT);
""" % ", ".join("%s INTEGER" % c for c in FACT_COLUMNS + COUNT_COLUMNS + DETAIL_COLUMNS)

# Details are written in batches, so a log of half a million lines never sits
# in memory whole.
_BATCH = 5000


def run_date(mtime_ns):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(mtime_ns / 1e9))


def now():
    return time.strftime("%Y-%m-%d %H:%M:%S")


class Store:
    def __init__(self, path):
        self.path = path
        self.db = sqlite3.connect(path)
        # An ingest is one transaction in a rollback journal, synced in full at
        # its end: a crash or power cut part-way leaves the store as it was
        # before that ingest, and the next one reads the same logs again.
        self.db.execute("PRAGMA synchronous=FULL")
        # The first ingest of a large fleet writes tens of MB in that
        # transaction: pages kept in memory are not written twice.
        self.db.execute("PRAGMA cache_size=-32768")
        version = self._schema_version()
        if version not in (None, SCHEMA_VERSION):
            raise SystemExit("%s was made by another version of the fleet report (schema %s)"
                             % (path, version))
        self.db.executescript(SCHEMA)
        # A store written before a count existed gets its column; its runs
        # state nothing of that count (NULL, as for a log that does not).
        have = {row[1] for row in self.db.execute("PRAGMA table_info(runs)")}
        for column in FACT_COLUMNS + COUNT_COLUMNS + DETAIL_COLUMNS:
            if column not in have:
                self.db.execute("ALTER TABLE runs ADD COLUMN %s INTEGER" % column)
        self.db.execute("INSERT OR IGNORE INTO meta VALUES ('schema', ?)", (str(SCHEMA_VERSION),))
        self.db.commit()

    def _schema_version(self):
        try:
            row = self.db.execute("SELECT value FROM meta WHERE key='schema'").fetchone()
        except sqlite3.OperationalError:
            return None
        return int(row[0]) if row else None

    def close(self):
        self.db.close()

    # Ingest.

    def ingest(self, folder, site=None, encoding="cp1252", workers=1):
        """Reads the logs of folder that are new or changed since the last ingest
        of the same site, small ones in `workers` processes. Returns an IngestResult."""
        return Ingest(self, folder, site or os.path.abspath(folder), encoding, workers).run()

    # Questions.

    def latest(self):
        """Every machine with its latest run, by name: dicts of the runs' columns
        and the machine's history."""
        cursor = self.db.execute(
            "SELECT m.name AS machine, s.name AS site, m.runs, m.first_infected, m.cleaned,"
            " m.reinfected, m.reinfections, m.restart_since, r.* FROM machines m"
            " JOIN runs r ON r.id = m.last_run_id JOIN sites s ON s.id = r.site_id"
            " ORDER BY m.name")
        names = [d[0] for d in cursor.description]
        for row in cursor:
            yield dict(zip(names, row))

    def latest_details(self, per_run):
        """run id -> [(kind, line, text)] of the latest runs, at most per_run each
        (the first ones), and run id -> how many were left out."""
        shown, left = {}, {}
        rows = self.db.execute(
            "SELECT run_id, kind, line, text, n, total FROM (SELECT d.run_id, d.kind, d.line,"
            " d.text, row_number() OVER (PARTITION BY d.run_id ORDER BY d.line) AS n,"
            " count(*) OVER (PARTITION BY d.run_id) AS total"
            " FROM details d JOIN machines m ON m.last_run_id = d.run_id) WHERE n <= ?",
            (per_run,))
        for run_id, kind, line, text, n, total in rows:
            shown.setdefault(run_id, []).append((kind, line, text))
            left[run_id] = total - per_run if total > per_run else 0
        return shown, left

    def details(self, name):
        """Every detail of the machine's latest run."""
        return self.db.execute(
            "SELECT d.kind, d.line, d.text FROM details d JOIN machines m"
            " ON m.last_run_id = d.run_id WHERE m.name = ? ORDER BY d.line",
            (machine_key(name),)).fetchall()

    def sites(self):
        return self.db.execute(
            "SELECT name, folder, last_ingest, other_files FROM sites ORDER BY name").fetchall()

    def machines(self, where="", args=(), order="m.name"):
        query = ("SELECT m.name, s.name, r.run_date, r.outcome, m.restart_since, m.first_infected,"
                 " m.cleaned, m.reinfected, m.reinfections, r.log_path FROM machines m"
                 " JOIN runs r ON r.id = m.last_run_id JOIN sites s ON s.id = r.site_id")
        if where:
            query += " WHERE " + where
        return self.db.execute(query + " ORDER BY " + order, args).fetchall()

    def restart_needed(self):
        return self.machines("m.restart_since IS NOT NULL", order="m.restart_since, m.name")

    def reinfected(self):
        return self.machines("m.reinfected IS NOT NULL", order="m.reinfected DESC, m.name")

    def not_reported_since(self, date):
        return self.machines("r.run_date < ?", (date,), order="r.run_date, m.name")

    def history(self, name):
        return self.db.execute(
            "SELECT r.run_date, s.name, r.outcome, r.reason, r.reboot_needed, r.log_path,"
            " r.ingested FROM runs r JOIN machines m ON m.id = r.machine_id"
            " JOIN sites s ON s.id = r.site_id WHERE m.name = ? ORDER BY r.mtime_ns, r.id",
            (machine_key(name),)).fetchall()


def machine_key(name):
    return parse.printable(name.upper())


class IngestResult:
    def __init__(self, site):
        self.site = site
        self.logs = 0  # .log files in the folder
        self.read = 0  # of them read now (new or changed)
        self.gone = 0  # files that left the folder since the last ingest
        self.other_files = 0


class Ingest:
    """One pass over one site's folder."""

    def __init__(self, store, folder, site, encoding, workers):
        self.db = store.db
        self.workers = workers
        self.folder_path = os.path.abspath(folder)
        self.site_name = site
        self.encoding = encoding
        self.result = IngestResult(site)
        self.details = []
        self.runs = []
        self.files = []
        self.ingested = now()
        self.log_folder = os.path.join(self.folder_path, "")
        self.dates = {}  # run dates by modification second: many logs share one

    def run(self):
        db = self.db
        with db:
            self.site_id = self._site()
            known = {name: (size, mtime) for name, size, mtime in db.execute(
                "SELECT name, size, mtime_ns FROM files WHERE site_id = ?", (self.site_id,))}
            self.next_run_id = (db.execute("SELECT max(id) FROM runs").fetchone()[0] or 0) + 1
            self.first_new_machine = (db.execute("SELECT max(id) FROM machines").fetchone()[0]
                                      or 0) + 1
            self.site_has_runs = db.execute("SELECT 1 FROM runs WHERE site_id = ? LIMIT 1",
                                            (self.site_id,)).fetchone() is not None
            folder = os.fsencode(self.folder_path)
            names = self._new_or_changed(folder, known)
            # What is left of `known` left the folder.
            gone = [(self.site_id, name) for name in known]
            self._machine_ids(names)
            # Large logs are recorded after the small ones, as they come last
            # from the reader's workers.
            large = []
            spill = tempfile.mkdtemp(prefix="fleet-ingest-")
            try:
                for name, read in zip(names, reader.read_logs(folder, names, self.encoding,
                                                              self.workers, spill)):
                    # None: the log left the folder since it was listed.
                    if read is None or self._seen_before(name, read[0], read[1]):
                        continue
                    if isinstance(read[3], str):
                        large.append((name,) + read)
                    else:
                        self._record(name, *read)
                for name, size, mtime_ns, summary, spilled in large:
                    run_id = self._record(name, size, mtime_ns, summary, ())
                    for batch in reader.spilled_details(spilled):
                        self._add_details(run_id, batch)
            finally:
                shutil.rmtree(spill, ignore_errors=True)
            self._write_runs()
            self._flush_details()
            self._write_machines()
            db.executemany("INSERT OR REPLACE INTO files VALUES (?,?,?,?,?)", self.files)
            db.executemany("DELETE FROM files WHERE site_id = ? AND name = ?", gone)
            self.result.gone = len(gone)
            db.execute("UPDATE sites SET last_ingest = ?, other_files = ? WHERE id = ?",
                       (self.ingested, self.result.other_files, self.site_id))
        return self.result

    def _new_or_changed(self, folder, known):
        """The names (bytes: a share may hold names that are no valid text) of the
        folder's logs that are new or changed; the names found are taken out of
        known. Only the logs known from the last ingest are looked at here: a new
        one is looked at when it is read."""
        names = []
        folder_fd = os.open(folder, os.O_RDONLY)
        try:
            for entry in os.scandir(folder):
                name = entry.name
                if name[-4:].lower() != b".log":
                    self.result.other_files += entry.is_file()
                    continue
                if not entry.is_file():
                    continue
                self.result.logs += 1
                before = known.pop(name, None)
                if before is not None:
                    try:
                        stat = os.stat(name, dir_fd=folder_fd)
                    except OSError:
                        continue
                    if before == (stat.st_size, stat.st_mtime_ns):
                        continue
                names.append(name)
        finally:
            os.close(folder_fd)
        return names

    def _site(self):
        folder = self.folder_path
        row = self.db.execute("SELECT id FROM sites WHERE name = ?", (self.site_name,)).fetchone()
        if row:
            self.db.execute("UPDATE sites SET folder = ? WHERE id = ?", (folder, row[0]))
            return row[0]
        return self.db.execute("INSERT INTO sites (name, folder) VALUES (?, ?)",
                               (self.site_name, folder)).lastrowid

    def _seen_before(self, name, size, mtime_ns):
        """Whether this version was read before (the file left the folder and
        came back); the folder's file then names that run again."""
        if not self.site_has_runs:
            return False
        row = self.db.execute(
            "SELECT id FROM runs WHERE site_id = ? AND file_key = ? AND size = ? AND mtime_ns = ?",
            (self.site_id, name, size, mtime_ns)).fetchone()
        if row is None:
            return False
        self.files.append((self.site_id, name, size, mtime_ns, row[0]))
        return True

    def _machine_ids(self, names):
        """Finds the machines of the logs to read among those of the store."""
        self.machine_ids = {}
        self.new_machines = {}  # machine id -> name, and its runs read now
        self.next_machine_id = self.first_new_machine
        self.touched = set()  # machines known before with a run read now
        if self.first_new_machine == 1:
            return
        keys = list({machine_key(decoded_name(name, self.encoding)[:-4]) for name in names})
        for i in range(0, len(keys), 500):
            chunk = keys[i:i + 500]
            self.machine_ids.update(self.db.execute(
                "SELECT name, id FROM machines WHERE name IN (%s)" % ",".join("?" * len(chunk)),
                chunk))

    def _record(self, name_bytes, size, mtime_ns, summary, details):
        """A new run from a log version read; its details unless already written."""
        run_id = self.next_run_id
        self.next_run_id += 1
        name = decoded_name(name_bytes, self.encoding)
        file_name = parse.printable(name)
        key = machine_key(name[:-4])
        machine_id = self.machine_ids.get(key)
        if machine_id is None:
            machine_id = self.machine_ids[key] = self.next_machine_id
            self.next_machine_id += 1
            self.new_machines[machine_id] = (key, [])
        second = mtime_ns / 1e9 // 1  # the second run_date() formats
        date = self.dates.get(second)
        if date is None:
            date = self.dates[second] = run_date(mtime_ns)
        new = self.new_machines.get(machine_id)
        if new is None:
            self.touched.add(machine_id)
        else:
            # The history of a new machine needs only the runs read now.
            new[1].append((mtime_ns, run_id, date, summary[0], summary[4], summary[5]))
        self.runs.append([run_id, machine_id, self.site_id, name_bytes, file_name,
                          self.log_folder + file_name, size, mtime_ns, date,
                          self.ingested] + summary)
        self.files.append((self.site_id, name_bytes, size, mtime_ns, run_id))
        if details:
            self._add_details(run_id, details)
        if len(self.runs) >= 1000:
            self._write_runs()
        self.result.read += 1
        return run_id

    def _write_runs(self):
        self.db.executemany("INSERT INTO runs (%s) VALUES (%s)" % (
            ", ".join(RUN_COLUMNS), ", ".join("?" * len(RUN_COLUMNS))), self.runs)
        self.runs.clear()

    def _add_details(self, run_id, details):
        self.details.extend((run_id, number, kind, text) for number, kind, text in details)
        if len(self.details) >= _BATCH:
            self._flush_details()

    def _flush_details(self):
        self.db.executemany("INSERT INTO details (run_id, line, kind, text) VALUES (?,?,?,?)",
                            self.details)
        self.details.clear()

    def _write_machines(self):
        rows = []
        for machine_id, (key, runs) in self.new_machines.items():
            runs.sort()
            rows.append((machine_id, key) + history([run[1:] for run in runs]))
        self.db.executemany("INSERT INTO machines (id, name, last_run_id, runs, first_infected,"
                            " cleaned, reinfected, reinfections, restart_since)"
                            " VALUES (?,?,?,?,?,?,?,?,?)", rows)
        update_history(self.db, self.touched)


def decoded_name(name_bytes, encoding):
    """The file's name as text: UTF-8 as a share mount gives it, else the code page."""
    try:
        return name_bytes.decode("utf-8")
    except UnicodeDecodeError:
        return name_bytes.decode(encoding, "replace")


def update_history(db, machine_ids):
    """Recomputes the latest run and the history of these machines from their runs."""
    if not machine_ids:
        return
    db.execute("CREATE TEMP TABLE IF NOT EXISTS touched (id INTEGER PRIMARY KEY)")
    db.execute("DELETE FROM touched")
    db.executemany("INSERT INTO touched VALUES (?)", ((i,) for i in machine_ids))
    rows = db.execute(
        "SELECT r.machine_id, r.id, r.run_date, r.outcome, r.found, r.reboot_needed"
        " FROM runs r JOIN touched t ON t.id = r.machine_id"
        " ORDER BY r.machine_id, r.mtime_ns, r.id")
    updates, current, runs = [], None, []
    for row in rows:
        if row[0] != current:
            if runs:
                updates.append(history(runs) + (current,))
            current, runs = row[0], []
        runs.append(row[1:])
    if runs:
        updates.append(history(runs) + (current,))
    db.executemany("UPDATE machines SET last_run_id = ?, runs = ?, first_infected = ?,"
                   " cleaned = ?, reinfected = ?, reinfections = ?, restart_since = ?"
                   " WHERE id = ?", updates)


def history(runs):
    """The history of one machine from its runs in time order, each
    (id, date, outcome, found, reboot needed). A machine is reinfected when a
    run finds the threat after the machine was cleaned of it; a run that could
    not say (incomplete, cancelled, no file scan) changes nothing."""
    first_infected = cleaned = reinfected = None
    reinfections = 0
    infected_before = False
    state = None  # "infected" or "clean" once a run has said so
    restart_since = None
    for run_id, date, outcome, found, reboot_needed in runs:
        if found:
            if first_infected is None:
                first_infected = date
            if infected_before and state == "clean":
                reinfected = date
                reinfections += 1
            infected_before = True
            state = "clean" if outcome in CLEAN_OUTCOMES else "infected"
            if state == "clean":
                cleaned = date
        elif outcome in CLEAN_OUTCOMES:
            if state == "infected":
                cleaned = date
            state = "clean"
        restart_since = (restart_since or date) if reboot_needed else None
    return (runs[-1][0], len(runs), first_infected, cleaned, reinfected, reinfections,
            restart_since)


def parse_date(text):
    """A date of the command line (YYYY-MM-DD, or with HH:MM) as the store writes dates."""
    for form in ("%Y-%m-%d", "%Y-%m-%d %H:%M", "%Y-%m-%dT%H:%M"):
        try:
            return datetime.datetime.strptime(text, form).strftime("%Y-%m-%d %H:%M:%S")
        except ValueError:
            pass
    raise ValueError("%s is no date of the form YYYY-MM-DD" % text)
