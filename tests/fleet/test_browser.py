"""The fleet report's page drawn by a real browser (Debian's headless Chromium):
every outcome's bar must be on the screenshot, which is kept in the build tree."""
import shutil
import subprocess

from fleetlogs import run_report

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                  "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync"]


def colour_counts(png):
    """Pixel count of every colour of a PNG, through ImageMagick."""
    histogram = subprocess.run(["convert", str(png), "-format", "%c", "histogram:info:-"],
                               stdout=subprocess.PIPE, universal_newlines=True, check=True).stdout
    counts = {}
    for line in histogram.splitlines():
        count, _, rest = line.strip().partition(":")
        hex_colour = rest.split("#", 1)[1][:6].lower() if "#" in rest else None
        if hex_colour:
            counts["#" + hex_colour] = counts.get("#" + hex_colour, 0) + int(count)
    return counts


def test_the_page_draws_a_bar_for_every_outcome(fleet, fleet_script, fleet_folder, tmp_path,
                                                artifacts):
    browser = shutil.which("chromium")
    assert browser, "Debian's chromium package is missing (tools/install-deps.sh installs it)"
    run_report(fleet_script, fleet_folder, tmp_path)
    page = tmp_path / "fleet.html"
    shot = artifacts / "fleet-report.png"
    if shot.exists():
        shot.unlink()
    profile = tmp_path / "chromium-profile"
    profile.mkdir()
    subprocess.run([browser] + CHROMIUM_FLAGS + ["--user-data-dir=%s" % profile,
                                                 "--window-size=1000,1400",
                                                 "--screenshot=%s" % shot, page.as_uri()],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)
    assert shot.exists(), "Chromium wrote no screenshot"
    shutil.copy(page, artifacts / "fleet-report.html")

    counts = colour_counts(shot)
    # The folder holds at least one machine of each outcome, so each bar is at
    # least 1/20 of 420 pixels wide and 22 high.
    for key, label, colour in fleet.OUTCOMES:
        assert counts.get(colour, 0) >= 20 * 22, "no bar drawn for %s" % label
