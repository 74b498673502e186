"""The page in a real browser (Debian's headless Chromium, driven through its
DevTools protocol): search, sort, filter, pages and details work on what is
shown, markup in a machine name stays text, and a screenshot is kept in the
build tree."""
import json
import math
import time

import pytest

from fleetlogs import DETECTION_LOGS, first_of_role, run_report, write_log
from fleetreport.chromium import Chromium

MACHINES = 1000
HOSTILE = "<img src=x onerror=window.pwned=1>"
START = time.mktime((2024, 5, 6, 8, 0, 0, 0, 0, -1))
ROLES = ["CLEAN", "PENDING", "REMOVED", "CLEAN", "NOFILESCAN"]


@pytest.fixture(scope="module")
def page_file(tmp_path_factory, lab_logs):
    folder = tmp_path_factory.mktemp("logs")
    for name, data in list(lab_logs.items()) + list(DETECTION_LOGS.items()):
        (folder / (name + ".LOG")).write_bytes(data)
    for i in range(MACHINES):
        data = first_of_role(lab_logs, ROLES[i % len(ROLES)])
        write_log(folder / ("PC-%04d.LOG" % i), data, START + i * 60)
    (folder / (HOSTILE + ".log")).write_bytes(first_of_role(lab_logs, "CLEAN"))
    out = tmp_path_factory.mktemp("report")
    run_report(folder, out)
    return out / "fleet.html"


@pytest.fixture(scope="module")
def browser():
    with Chromium(width=1300, height=1000) as chromium:
        yield chromium


@pytest.fixture
def page(browser, page_file):
    tab = browser.page(page_file.as_uri())
    tab.wait_for("document.body && document.body.dataset.ready === 'yes'")
    yield tab
    tab.close()


def shown(page):
    """The machine names in the table as drawn, top to bottom."""
    return page.evaluate("Array.from(document.querySelectorAll('#machines tbody tr[data-machine]'))"
                         ".map(function (r) { return r.cells[0].textContent; })")


def column(page, index):
    return page.evaluate("Array.from(document.querySelectorAll('#machines tbody tr[data-machine]'))"
                         ".map(function (r) { return r.cells[%d].textContent; })" % index)


def text(page, selector):
    return page.evaluate("document.querySelector(%s).textContent" % json.dumps(selector))


def headings(page):
    return page.evaluate("Array.from(document.querySelectorAll('#machines th'))"
                         ".map(function (h) { return h.textContent; })")


def test_the_summary_comes_first_and_the_table_opens_on_its_first_page(page, lab_logs):
    order = page.evaluate("Array.from(document.querySelectorAll('h2')).map(function (h)"
                          " { return h.textContent; })")
    assert order[0] == "Outcomes" and order[-1] == "Machines"
    total = MACHINES + len(lab_logs) + len(DETECTION_LOGS) + 1
    assert text(page, "#shown") == "%d machine(s)" % total
    assert text(page, "#page") == "page 1 of %d" % math.ceil(total / 100)
    assert len(shown(page)) == 100


def test_typing_in_the_search_shows_the_matching_machines(page):
    page.type("#search", "pc-004")
    page.wait_for("document.querySelector('#shown').textContent.indexOf(' of ') > 0")
    assert shown(page) == ["PC-%04d" % i for i in range(40, 50)]
    assert text(page, "#shown").startswith("10 of ")


def test_a_column_sorts_both_ways_with_a_click(page):
    dates = headings(page).index("Last run")
    page.click("#machines th:nth-child(%d)" % (dates + 1))
    page.wait_for("document.querySelector('#machines th:nth-child(%d).sorted-up')" % (dates + 1))
    first = column(page, dates)
    assert shown(page)[:3] == ["PC-0000", "PC-0001", "PC-0002"] and first == sorted(first)
    page.click("#machines th:nth-child(%d)" % (dates + 1))
    page.wait_for("document.querySelector('#machines th:nth-child(%d).sorted-down')"
                  % (dates + 1))
    newest = column(page, dates)
    assert newest == sorted(newest, reverse=True) and newest[0] > "2024-05-07"


def test_an_outcome_filter_and_the_pages_show_only_that_outcome(page, lab_logs):
    page.choose("#filter", "removed-reboot-pending")
    expected = MACHINES // len(ROLES) + sum(1 for n in lab_logs if n.endswith("-PENDING"))
    page.wait_for("document.querySelector('#shown').textContent.indexOf(' of ') > 0")
    assert text(page, "#shown").startswith("%d of " % expected)
    outcome = headings(page).index("Outcome")
    seen = []
    for number in range(1, math.ceil(expected / 100) + 1):
        assert text(page, "#page") == "page %d of %d" % (number, math.ceil(expected / 100))
        assert set(column(page, outcome)) == {"removed, restart still needed"}
        seen += shown(page)
        if number * 100 < expected:
            page.click("#next")
            page.wait_for("document.querySelector('#page').textContent.indexOf('page %d ') == 0"
                          % (number + 1))
    assert len(seen) == len(set(seen)) == expected
    assert page.evaluate("document.querySelector('#next').disabled")


def test_a_bar_of_the_chart_is_a_link_to_its_machines(page):
    page.click('rect[data-outcome="restart"]')
    page.wait_for("location.hash === '#filter=restart'")
    page.wait_for("document.querySelector('#filter').value === 'restart'")
    since = headings(page).index("Restart needed since")
    assert all(column(page, since))


def test_a_click_on_a_machine_opens_its_details(page, artifacts):
    page.choose("#filter", "removed-reboot-pending")
    page.click("#machines tbody tr[data-machine] button")
    page.wait_for("document.querySelector('#machines tr.details')")
    details = text(page, "#machines tr.details")
    assert "deleted at the next restart, line" in details and "held.bin" in details
    page.screenshot(str(artifacts / "fleet-report.png"))
    assert (artifacts / "fleet-report.png").stat().st_size > 10000


def test_a_detection_only_machine_shows_what_it_found_and_that_nothing_changed(page):
    page.choose("#filter", "detected")
    page.wait_for("document.querySelector('#shown').textContent.indexOf('1 of ') == 0")
    page.click("#machines tbody tr[data-machine] button")
    page.wait_for("document.querySelector('#machines tr.details')")
    details = text(page, "#machines tr.details")
    for item in ("Outcomefound, nothing changed (detection only)", "Infected files found6",
                 "Viral processes found2", "Registry entries a removal run would fix3",
                 "infected, left as it was (detection only), line 10: C:\\lab\\repair me.exe"):
        assert item in details


def test_markup_in_a_machine_name_stays_text(page):
    page.type("#search", "<img")
    page.wait_for("document.querySelector('#shown').textContent.indexOf('1 of ') == 0")
    assert shown(page) == [HOSTILE.upper()]
    assert page.evaluate("document.querySelectorAll('img').length") == 0
    assert page.evaluate("window.pwned === undefined")
