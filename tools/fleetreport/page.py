"""The page: one self-contained HTML file an administrator works in.

The summary (totals, the chart, the machines still needing a restart as a list
to copy) is written as HTML; the machine table is drawn by the page's own
script from the data, which travels as JSON in a script element of its own and
reaches the document only through textContent. Nothing on the page is fetched
from elsewhere, and a Content-Security-Policy says so to the browser."""
import html
import json
import os
import time

from .loglines import DETAIL_LABELS, OUTCOMES

# Details shown per machine on the page; the store keeps them all.
DETAILS_PER_MACHINE = 20
_HERE = os.path.dirname(os.path.abspath(__file__))

# The row layout the script reads, with each field's usual value: a row ends
# before its last fields that have their usual values (most machines are
# clean), and the script puts them back. Fields that most rows leave at their
# usual value come last; the reason is a place in the list of reasons.
ROW_FIELDS = [("machine", None), ("outcome", 0), ("run_date", -1), ("reason", 0),
              ("restart_since", -1), ("files_deleted", -1), ("files_repaired", -1),
              ("files_undeletable", -1), ("files_pending_reboot", -1), ("unknown_lines", 0),
              ("found", 0), ("files_scanned", -1), ("processes_terminated", -1),
              ("registry_entries_fixed", -1), ("first_infected", -1), ("cleaned", -1),
              ("reinfected", -1), ("reinfections", 0), ("files_not_scanned", 0),
              ("folders_not_scanned", 0), ("runs", 1), ("log_file", ""), ("details", -1),
              ("site", 0), ("files_infected", -1), ("processes_found", -1),
              ("registry_entries_to_fix", -1)]
_DATES = {"run_date", "restart_since", "first_infected", "cleaned", "reinfected"}
_COUNTS = {"files_scanned", "files_deleted", "files_repaired", "processes_terminated",
           "registry_entries_fixed", "files_undeletable", "files_pending_reboot",
           "unknown_lines", "reinfections", "files_not_scanned", "folders_not_scanned", "runs",
           "files_infected", "processes_found", "registry_entries_to_fix"}


def _json_for_script(value):
    # Inside a script element only "</script" and "<!--" could end or change
    # it; no "<", ">" or "&" is left at all.
    text = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    return (text.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")
            .replace("\u2028", "\\u2028").replace("\u2029", "\\u2029"))


def gather(store):
    """The page's data and the summary's figures, from the store."""
    outcome_index = {o.key: i for i, o in enumerate(OUTCOMES)}
    sites = store.sites()
    site_index = {name: i for i, (name, _, _, _) in enumerate(sites)}
    shown, left = store.latest_details(DETAILS_PER_MACHINE)
    details = []
    # Kinds of details and reasons travel once; lines and rows hold their places.
    kinds = {kind: i for i, kind in enumerate(DETAIL_LABELS)}
    reasons = {"": 0}

    def details_of(m):
        lines = shown.get(m["id"])
        if not lines:
            return -1
        details.append([[kinds.setdefault(kind, len(kinds)), number, text]
                        for kind, number, text in lines] + [left[m["id"]]])
        return len(details) - 1

    # How each field of a row is made from the machine's latest run.
    make = {
        "machine": lambda m: m["machine"],
        "site": lambda m: site_index[m["site"]],
        "outcome": lambda m: outcome_index[m["outcome"]],
        "found": lambda m: m["found"],
        "reason": lambda m: reasons.setdefault(m["reason"], len(reasons)),
        "log_file": lambda m: "" if m["log_file"] == m["machine"] + ".LOG" else m["log_file"],
        "details": details_of,
    }
    for field in _DATES:
        make[field] = lambda m, field=field: m[field] and m[field][:16]
    for field in _COUNTS:
        make[field] = lambda m, field=field: -1 if m[field] is None else m[field]
    makers = [make[field] for field, _ in ROW_FIELDS]
    usual = [value for _, value in ROW_FIELDS]

    rows, totals, restart, reinfected = [], [0] * len(OUTCOMES), [], 0
    at_outcome = [field for field, _ in ROW_FIELDS].index("outcome")
    for m in store.latest():
        row = [f(m) for f in makers]
        rows.append(row)
        totals[row[at_outcome]] += 1
        if m["restart_since"]:
            restart.append((m["restart_since"], m["machine"]))
        reinfected += m["reinfected"] is not None
    # Dates travel once, sorted; a row holds their places (-1: none), which
    # also sort as the dates do.
    positions = [i for i, (f, _) in enumerate(ROW_FIELDS) if f in _DATES]
    dates = sorted({row[i] for row in rows for i in positions if row[i]})
    place = {d: i for i, d in enumerate(dates)}
    for row in rows:
        for i in positions:
            row[i] = place[row[i]] if row[i] else -1
        while len(row) > 1 and row[-1] == usual[len(row) - 1]:
            row.pop()
    restart.sort()
    data = {
        "fields": [field for field, _ in ROW_FIELDS],
        "usual": usual,
        "outcomes": [[o.key, o.label, o.colour] for o in OUTCOMES],
        "sites": [[name, folder] for name, folder, _, _ in sites],
        "dates": dates,
        "details": details,
        "detailKinds": [[kind, DETAIL_LABELS.get(kind, kind)] for kind in kinds],
        "reasons": list(reasons),
        "rows": rows,
    }
    return data, totals, [name for _, name in restart], reinfected


def _chart(totals, restart_count, machines):
    row_height, label_width, bar_room = 28, 330, 420
    bars = [(o.key, o.label, o.colour, totals[i]) for i, o in enumerate(OUTCOMES)]
    bars.append(("restart", "still needing a restart (any outcome)", "#0b4f8a", restart_count))
    height = row_height * len(bars) + 16
    parts = ['<svg id="chart" width="%d" height="%d" role="img" aria-label="Machines by outcome">'
             % (label_width + bar_room + 90, height)]
    for i, (key, label, colour, count) in enumerate(bars):
        y = 5 + i * row_height + (10 if key == "restart" else 0)
        width = round(bar_room * count / machines) if machines else 0
        parts.append('<a href="#filter=%s"><text x="%d" y="%d" text-anchor="end" class="label">'
                     '%s</text><rect x="%d" y="%d" width="%d" height="20" fill="%s" class="bar"'
                     ' data-outcome="%s" data-count="%d"/><text x="%d" y="%d" class="count">%d'
                     '</text></a>'
                     % (key, label_width - 10, y + 17, html.escape(label), label_width, y + 3,
                        width, colour, key, count, label_width + width + 8, y + 17, count))
    parts.append("</svg>")
    return "\n".join(parts)


def _read(name):
    with open(os.path.join(_HERE, name), encoding="utf-8") as f:
        return f.read()


def write(store, path):
    data, totals, restart, reinfected = gather(store)
    machines = len(data["rows"])
    e = html.escape
    sites = store.sites()
    out = ["<!DOCTYPE html>", '<html lang="en"><head><meta charset="utf-8">',
           '<meta http-equiv="Content-Security-Policy" content="default-src \'none\';'
           ' script-src \'unsafe-inline\'; style-src \'unsafe-inline\'">',
           "<title>Remedex fleet report</title>", "<style>%s</style></head><body>"
           % _read("page.css"),
           "<h1>Remedex fleet report</h1>",
           '<p class="muted">%d machine(s), written %s from %s.</p>'
           % (machines, e(time.strftime("%Y-%m-%d %H:%M")), e(os.path.abspath(store.path))
              if store.path != ":memory:" else "the logs alone (no store)")]
    out.append('<table id="sites"><tr><th>Site</th><th>Folder</th><th>Last read</th>'
               '<th>Other files</th></tr>')
    for name, folder, last, others in sites:
        out.append('<tr><td>%s</td><td><code>%s</code></td><td>%s</td><td class="n">%d</td></tr>'
                   % (e(name), e(folder), e(last or ""), others))
    out.append("</table>")

    out.append('<h2>Outcomes</h2><div class="summary"><div>')
    out.append(_chart(totals, len(restart), machines))
    out.append('</div><table id="totals"><tr><th>Outcome</th><th>Machines</th></tr>')
    for i, outcome in enumerate(OUTCOMES):
        out.append('<tr><td><a href="#filter=%s">%s</a></td><td class="n" data-outcome="%s">%d'
                   '</td></tr>' % (outcome.key, e(outcome.label), outcome.key, totals[i]))
    out.append('<tr class="sum"><td><a href="#filter=restart">still needing a restart</a></td>'
               '<td class="n" id="restart-count">%d</td></tr>' % len(restart))
    out.append('<tr><td><a href="#filter=reinfected">reinfected at some time</a></td>'
               '<td class="n" id="reinfected-count">%d</td></tr>' % reinfected)
    out.append("</table></div>")

    out.append('<h2>Still needing a restart (%d)</h2>' % len(restart))
    if restart:
        out.append('<p class="muted">Longest waiting first; one name a line, to paste into a'
                   ' script. <button type="button" id="copy-restart">Copy the list</button></p>')
        out.append('<textarea id="restart-list" readonly rows="6" cols="40">%s</textarea>'
                   % e("\n".join(restart)))
    else:
        out.append("<p>None.</p>")

    out.append('<h2 id="machines-title">Machines</h2>')
    out.append('<div id="controls"><label>Search <input id="search" type="search"'
               ' placeholder="machine name" autocomplete="off"></label> <label>Show <select'
               ' id="filter"></select></label> <span id="shown"></span></div>')
    out.append('<table id="machines"><thead><tr></tr></thead><tbody></tbody></table>')
    out.append('<div id="pager"><button type="button" id="first">&laquo; First</button>'
               ' <button type="button" id="prev">&lsaquo; Previous</button> <span id="page">'
               '</span> <button type="button" id="next">Next &rsaquo;</button> <button'
               ' type="button" id="last">Last &raquo;</button></div>')
    out.append('<noscript><p>The machine table needs JavaScript; the CSV file has the same'
               ' rows.</p></noscript>')
    out.append('<script type="application/json" id="fleet-data">%s</script>'
               % _json_for_script(data))
    out.append("<script>%s</script>" % _read("page.js"))
    out.append("</body></html>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
