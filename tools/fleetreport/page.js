// The machine table: search, filter, sort and pages over the data the page
// carries. Every text from the logs reaches the document through textContent.
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("fleet-data").textContent);
  var rows = data.rows, dates = data.dates, outcomes = data.outcomes;
  var F = {};
  data.fields.forEach(function (name, i) { F[name] = i; });
  // Rows travel without their last fields where those have their usual values.
  var tails = data.usual.map(function (_, i) { return data.usual.slice(i); });
  for (var r = 0; r < rows.length; r++) {
    if (rows[r].length < data.usual.length) rows[r] = rows[r].concat(tails[rows[r].length]);
  }
  var PAGE = 100;

  // The table's columns: heading, field, kind.
  var COLUMNS = [
    ["Machine", "machine", "text"], ["Site", "site", "site"], ["Outcome", "outcome", "outcome"],
    ["Last run", "run_date", "date"], ["Restart needed since", "restart_since", "date"],
    ["Deleted", "files_deleted", "count"], ["Repaired", "files_repaired", "count"],
    ["Left", "files_undeletable", "count"], ["At restart", "files_pending_reboot", "count"],
    ["Unknown lines", "unknown_lines", "count"], ["First infected", "first_infected", "date"],
    ["Cleaned", "cleaned", "date"], ["Reinfected", "reinfected", "date"]
  ];
  if (data.sites.length < 2) COLUMNS.splice(1, 1);

  var FILTERS = [["", "all outcomes", function () { return true; }]];
  outcomes.forEach(function (o, i) {
    FILTERS.push([o[0], o[1], function (r) { return r[F.outcome] === i; }]);
  });
  FILTERS.push(["restart", "still needing a restart", function (r) { return r[F.restart_since] >= 0; }]);
  FILTERS.push(["reinfected", "reinfected at some time", function (r) { return r[F.reinfected] >= 0; }]);
  FILTERS.push(["found", "the threat found in the last run", function (r) { return r[F.found] === 1; }]);
  FILTERS.push(["unknown", "with lines not known", function (r) { return r[F.unknown_lines] > 0; }]);

  var state = { search: "", filter: "", column: 0, descending: false, page: 0 };
  var order = [];
  var open = {};

  function $(id) { return document.getElementById(id); }
  function el(tag, text, className) {
    var node = document.createElement(tag);
    if (text !== undefined && text !== null) node.textContent = String(text);
    if (className) node.className = className;
    return node;
  }
  function dateText(i) { return i >= 0 ? dates[i] : ""; }
  function countText(v) { return v >= 0 ? String(v) : ""; }

  function cellText(row, column) {
    var v = row[F[column[1]]];
    switch (column[2]) {
      case "site": return data.sites[v][0];
      case "outcome": return outcomes[v][1];
      case "date": return dateText(v);
      case "count": return countText(v);
      default: return v;
    }
  }

  function compare(column) {
    var i = F[column[1]];
    if (column[2] === "site") {
      return function (a, b) {
        var x = data.sites[rows[a][i]][0], y = data.sites[rows[b][i]][0];
        return x < y ? -1 : x > y ? 1 : 0;
      };
    }
    // Dates are indexes into the sorted list of dates and outcomes are ranked
    // by urgency, so both compare as numbers.
    return function (a, b) {
      var x = rows[a][i], y = rows[b][i];
      return x < y ? -1 : x > y ? 1 : 0;
    };
  }

  function recompute() {
    var test = FILTERS.filter(function (f) { return f[0] === state.filter; })[0] || FILTERS[0];
    var wanted = test[2];
    var search = state.search.trim().toUpperCase();
    order = [];
    for (var i = 0; i < rows.length; i++) {
      var r = rows[i];
      if (search && r[F.machine].indexOf(search) < 0) continue;
      if (wanted(r)) order.push(i);
    }
    var column = COLUMNS[state.column];
    var by = compare(column);
    var at = F[column[1]];
    var blanksLast = column[2] === "date" || column[2] === "count";
    var sign = state.descending ? -1 : 1;
    // Rows arrive sorted by machine name, which settles ties; empty cells
    // (-1) go last in either direction.
    if (state.column !== 0 || state.descending) {
      order.sort(function (a, b) {
        if (blanksLast) {
          var emptyA = rows[a][at] < 0, emptyB = rows[b][at] < 0;
          if (emptyA !== emptyB) return emptyA ? 1 : -1;
        }
        return by(a, b) * sign || a - b;
      });
    }
    var pages = Math.max(1, Math.ceil(order.length / PAGE));
    if (state.page >= pages) state.page = pages - 1;
  }

  function detailsRow(row) {
    var tr = el("tr", null, "details");
    var td = el("td", null, "details");
    td.colSpan = COLUMNS.length;
    var dl = el("dl");
    function item(term, value) {
      if (value === "" || value === null || value === undefined) return;
      dl.appendChild(el("dt", term));
      dl.appendChild(el("dd", value));
    }
    var site = data.sites[row[F.site]];
    item("Outcome", outcomes[row[F.outcome]][1]);
    item("Why", data.reasons[row[F.reason]]);
    item("Log file", site[1] + "/" + (row[F.log_file] || row[F.machine] + ".LOG"));
    item("Runs read", countText(row[F.runs]));
    item("First seen infected", dateText(row[F.first_infected]));
    item("Cleaned", dateText(row[F.cleaned]));
    if (row[F.reinfections] > 0)
      item("Reinfected", dateText(row[F.reinfected]) + " (" + row[F.reinfections] + " time(s))");
    item("Files scanned", countText(row[F.files_scanned]));
    item("Files not scanned", row[F.files_not_scanned] > 0 ? row[F.files_not_scanned] : "");
    item("Folders not scanned", row[F.folders_not_scanned] > 0 ? row[F.folders_not_scanned] : "");
    item("Processes terminated", countText(row[F.processes_terminated]));
    item("Registry entries fixed", countText(row[F.registry_entries_fixed]));
    item("Infected files found", countText(row[F.files_infected]));
    item("Viral processes found", countText(row[F.processes_found]));
    item("Registry entries a removal run would fix", countText(row[F.registry_entries_to_fix]));
    td.appendChild(dl);
    var d = row[F.details];
    if (d >= 0) {
      var list = data.details[d];
      var ol = el("ol");
      for (var k = 0; k < list.length - 1; k++) {
        var li = el("li");
        li.appendChild(el("span", data.detailKinds[list[k][0]][1] + ", line " + list[k][1] + ": "));
        li.appendChild(el("code", list[k][2]));
        ol.appendChild(li);
      }
      td.appendChild(ol);
      var more = list[list.length - 1];
      if (more > 0) {
        td.appendChild(el("p", "… and " + more + " more in the store: fleet-report.py details " +
                           row[F.machine], "muted"));
      }
    }
    tr.appendChild(td);
    return tr;
  }

  function render() {
    var head = document.querySelector("#machines thead tr");
    var body = document.querySelector("#machines tbody");
    while (head.firstChild) head.removeChild(head.firstChild);
    COLUMNS.forEach(function (column, c) {
      var th = el("th", column[0]);
      th.dataset.column = column[1];
      if (c === state.column) th.className = state.descending ? "sorted-down" : "sorted-up";
      th.addEventListener("click", function () {
        if (state.column === c) state.descending = !state.descending;
        else { state.column = c; state.descending = false; }
        state.page = 0;
        update();
      });
      head.appendChild(th);
    });
    var fresh = body.cloneNode(false);
    var start = state.page * PAGE;
    var end = Math.min(order.length, start + PAGE);
    for (var p = start; p < end; p++) {
      var i = order[p], row = rows[i];
      var tr = el("tr");
      tr.dataset.machine = row[F.machine];
      COLUMNS.forEach(function (column) {
        var td = el("td");
        if (column[2] === "text") {
          var button = el("button", row[F.machine], "open");
          button.type = "button";
          button.title = "details";
          (function (index) {
            button.addEventListener("click", function () {
              open[index] = !open[index];
              render();
            });
          })(i);
          td.appendChild(button);
        } else if (column[2] === "outcome") {
          var mark = el("span", null, "outcome");
          mark.style.background = outcomes[row[F.outcome]][2];
          td.appendChild(mark);
          td.appendChild(document.createTextNode(cellText(row, column)));
        } else {
          td.textContent = cellText(row, column);
          if (column[2] === "count") td.className = "n";
        }
        tr.appendChild(td);
      });
      fresh.appendChild(tr);
      if (open[i]) fresh.appendChild(detailsRow(row));
    }
    body.parentNode.replaceChild(fresh, body);
    var pages = Math.max(1, Math.ceil(order.length / PAGE));
    $("page").textContent = "page " + (state.page + 1) + " of " + pages;
    $("shown").textContent = order.length === rows.length
      ? rows.length + " machine(s)"
      : order.length + " of " + rows.length + " machine(s)";
    $("first").disabled = $("prev").disabled = state.page === 0;
    $("next").disabled = $("last").disabled = state.page >= pages - 1;
  }

  function update() {
    recompute();
    render();
  }

  function fromHash() {
    var m = /^#filter=([a-z-]*)$/.exec(location.hash);
    if (!m) return false;
    state.filter = m[1];
    state.page = 0;
    $("filter").value = state.filter;
    return true;
  }

  var select = $("filter");
  FILTERS.forEach(function (f) {
    var option = el("option", f[1]);
    option.value = f[0];
    select.appendChild(option);
  });
  select.addEventListener("change", function () {
    state.filter = select.value;
    state.page = 0;
    history.replaceState(null, "", state.filter ? "#filter=" + state.filter : "#");
    update();
  });
  $("search").addEventListener("input", function (event) {
    state.search = event.target.value;
    state.page = 0;
    update();
  });
  function turn(to) { return function () { state.page = to(); render(); }; }
  $("first").addEventListener("click", turn(function () { return 0; }));
  $("prev").addEventListener("click", turn(function () { return Math.max(0, state.page - 1); }));
  $("next").addEventListener("click", turn(function () { return state.page + 1; }));
  $("last").addEventListener("click", turn(function () { return Math.ceil(order.length / PAGE) - 1; }));
  window.addEventListener("hashchange", function () {
    if (fromHash()) {
      update();
      $("machines-title").scrollIntoView();
    }
  });
  var copy = $("copy-restart");
  if (copy) {
    copy.addEventListener("click", function () {
      var list = $("restart-list");
      list.select();
      document.execCommand("copy");
    });
  }

  fromHash();
  update();
  document.body.dataset.ready = "yes";
  window.fleetReady = performance.now();
})();
