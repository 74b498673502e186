"""The command line of tools/fleet-report.py."""
import argparse
import os
import sys
import time

from . import csvout, page, reader
from .loglines import OUTCOMES
from .store import Store, parse_date

DEFAULT_STORE = "fleet-results.sqlite"
DEFAULT_CSV = "fleet-report.csv"
DEFAULT_HTML = "fleet-report.html"

DESCRIPTION = """\
Reads the Remedex logs of many machines (one LOG_FOLDER, each machine's log named
after it) and writes a CSV file and a self-contained HTML page. With a results
store (a SQLite file) it also keeps every log version it has read, so that each
machine has a history, and answers questions from it."""

EPILOG = """\
commands (each takes --store, default %(store)s in the current folder):
  ingest FOLDER [--site NAME]   read the new and changed logs of FOLDER into the store
  report [--csv F] [--html F]   write the CSV file and the page from the store
  restart-needed                machines whose last run still needs a restart
  reinfected                    machines infected again after they were cleaned
  not-reported-since DATE       machines whose last log is older than DATE (YYYY-MM-DD)
  history MACHINE               every run of the machine that the store has read
  details MACHINE               every detail (files left, unknown lines) of its last run

Without a command, LOG_FOLDER is read on its own (nothing is kept) and the two
files are written; unless --csv and --html say otherwise, they are
%(csv)s and %(html)s in the current folder, whose full paths are printed.
A folder named like a command is given as ./NAME.""" % dict(
    store=DEFAULT_STORE, csv=DEFAULT_CSV, html=DEFAULT_HTML)

COMMANDS = ["ingest", "report", "restart-needed", "reinfected", "not-reported-since", "history",
            "details"]


def _encoding(parser, name):
    try:
        "".encode(name)
    except LookupError:
        parser.error("unknown encoding %s" % name)
    return name


def _outputs(parser):
    parser.add_argument("--csv", default=DEFAULT_CSV,
                        help="CSV file to write (default: %s in the current folder)" % DEFAULT_CSV)
    parser.add_argument("--html", default=DEFAULT_HTML,
                        help="HTML page to write (default: %s in the current folder)"
                        % DEFAULT_HTML)


def _store_option(parser, default):
    parser.add_argument("--store", default=default,
                        help="the results store (default: %s)"
                        % ("%s in the current folder" % default if default
                           else "none: nothing is kept"))


def _folder(parser, folder):
    if not os.path.isdir(folder):
        parser.error("%s is not a folder" % folder)


def _one_shot(argv):
    parser = argparse.ArgumentParser(
        prog="fleet-report.py", description=DESCRIPTION, epilog=EPILOG,
        formatter_class=argparse.RawDescriptionHelpFormatter,
        usage="%(prog)s LOG_FOLDER [--csv FILE] [--html FILE] [--encoding CODEPAGE]"
              " [--store FILE]\n       %(prog)s COMMAND ... (see below)")
    parser.add_argument("folder", metavar="LOG_FOLDER", help="the folder of logs, one per machine")
    _outputs(parser)
    parser.add_argument("--encoding", default="cp1252",
                        help="the machines' ANSI code page (default: cp1252)")
    _store_option(parser, None)
    args = parser.parse_args(argv)
    _folder(parser, args.folder)
    _encoding(parser, args.encoding)
    store = Store(args.store or ":memory:")
    _ingest(store, args.folder, None, args.encoding)
    _report(store, args.csv, args.html)
    return 0


def _command(argv):
    parser = argparse.ArgumentParser(prog="fleet-report.py", description=DESCRIPTION,
                                     epilog=EPILOG,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", metavar="COMMAND")
    ingest = commands.add_parser("ingest", help="read new and changed logs into the store")
    ingest.add_argument("folder", metavar="LOG_FOLDER")
    ingest.add_argument("--site", help="the site's name (default: the folder's full path); give"
                                       " the same name at every ingest of the same folder")
    ingest.add_argument("--encoding", default="cp1252",
                        help="the machines' ANSI code page (default: cp1252)")
    ingest.add_argument("--workers", type=int, default=reader.default_workers(),
                        help="processes that read logs (default: one per processor, at most 4)")
    report = commands.add_parser("report", help="write the CSV file and the page")
    _outputs(report)
    queries = {}
    for name, text in [("restart-needed", "machines still needing a restart"),
                       ("reinfected", "machines infected again after they were cleaned")]:
        queries[name] = commands.add_parser(name, help=text)
    silent = commands.add_parser("not-reported-since", help="machines with no log since DATE")
    silent.add_argument("date", metavar="DATE", help="YYYY-MM-DD or 'YYYY-MM-DD HH:MM'")
    queries["not-reported-since"] = silent
    for name in ("history", "details"):
        queries[name] = commands.add_parser(name, help="every run of a machine" if name ==
                                            "history" else "every detail of its last run")
        queries[name].add_argument("machine", metavar="MACHINE")
    for sub in [ingest, report] + list(queries.values()):
        _store_option(sub, DEFAULT_STORE)
    for name in ("restart-needed", "reinfected", "not-reported-since"):
        queries[name].add_argument("--names", action="store_true",
                                   help="print the machine names only, one a line")
    args = parser.parse_args(argv)

    if args.command == "ingest":
        _folder(ingest, args.folder)
        _encoding(ingest, args.encoding)
        _ingest(Store(args.store), args.folder, args.site, args.encoding, args.workers)
        return 0
    if not os.path.exists(args.store):
        parser.error("no store at %s: run the ingest command first" % args.store)
    store = Store(args.store)
    if args.command == "report":
        _report(store, args.csv, args.html)
    elif args.command == "restart-needed":
        _table(["machine", "waiting since", "last run", "outcome", "site"],
               [(m[0], m[4], m[2], m[3], m[1]) for m in store.restart_needed()], args.names)
    elif args.command == "reinfected":
        _table(["machine", "reinfected", "times", "last run", "outcome", "site"],
               [(m[0], m[7], m[8], m[2], m[3], m[1]) for m in store.reinfected()], args.names)
    elif args.command == "not-reported-since":
        try:
            date = parse_date(args.date)
        except ValueError as error:
            silent.error(str(error))
        _table(["machine", "last run", "outcome", "site"],
               [(m[0], m[2], m[3], m[1]) for m in store.not_reported_since(date)], args.names)
    elif args.command == "history":
        runs = store.history(args.machine)
        if not runs:
            print("%s: no run in the store" % args.machine, file=sys.stderr)
            return 1
        _table(["run date", "site", "outcome", "why", "restart needed", "log file", "read"],
               [r[:4] + ("yes" if r[4] else "no",) + r[5:] for r in runs], False)
    elif args.command == "details":
        rows = store.details(args.machine)
        _table(["kind", "line", "text"], rows, False)
    return 0


def _table(header, rows, names_only):
    out = sys.stdout
    if names_only:
        for row in rows:
            out.write("%s\n" % row[0])
        return
    out.write("\t".join(header) + "\n")
    for row in rows:
        out.write("\t".join("" if v is None else str(v) for v in row) + "\n")


def _ingest(store, folder, site, encoding, workers=1):
    started = time.monotonic()
    result = store.ingest(folder, site, encoding, workers)
    print("%s: %d log(s), %d read (new or changed), %d gone since the last ingest;"
          " %d other file(s) not read; %.2f s" % (result.site, result.logs, result.read,
                                                  result.gone, result.other_files,
                                                  time.monotonic() - started))


def _report(store, csv_path, html_path):
    csvout.write(store, csv_path)
    page.write(store, html_path)
    totals = dict(store.db.execute(
        "SELECT r.outcome, count(*) FROM machines m JOIN runs r ON r.id = m.last_run_id"
        " GROUP BY r.outcome"))
    summary = ", ".join("%d %s" % (totals[o.key], o.label) for o in OUTCOMES if o.key in totals)
    print("%d machine(s): %s" % (sum(totals.values()), summary or "no logs"))
    unknown = store.db.execute(
        "SELECT count(*), coalesce(sum(r.unknown_lines), 0) FROM machines m"
        " JOIN runs r ON r.id = m.last_run_id WHERE r.unknown_lines > 0").fetchone()
    if unknown[0]:
        print("%d line(s) the report does not know, in %d log(s): see the page"
              % (unknown[1], unknown[0]))
    print("CSV: %s\nHTML: %s" % (os.path.abspath(csv_path), os.path.abspath(html_path)))


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if argv and argv[0] in COMMANDS:
        return _command(argv)
    return _one_shot(argv)
