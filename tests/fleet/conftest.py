"""Shared fixtures of the fleet report's tests.

FLEET_LAB_LOGS names the build tree's artifacts folder, where the lab keeps the
logs that remedex.exe wrote in the result-code runs (app_result_codes.*);
FLEET_ARTIFACTS is where the tests leave what a person may want to look at.
"""
import os
import pathlib
import sys

import pytest

from fleetlogs import DETECTION_LOGS, TOOLS, first_of_role, insert_line, lines_until

sys.path.insert(0, str(TOOLS))


@pytest.fixture(scope="session")
def lab_logs():
    """Machine name -> bytes of every log the lab's result-code runs left."""
    root = os.environ.get("FLEET_LAB_LOGS")
    if not root:
        pytest.fail("FLEET_LAB_LOGS is not set: run these tests through ctest")
    logs = {}
    for folder in sorted(pathlib.Path(root).glob("app_result_codes.*")):
        for path in sorted(folder.glob("*.LOG")):
            logs[path.stem] = path.read_bytes()
    if not logs:
        pytest.fail("no lab logs under %s: the app_result_codes tests must run first" % root)
    return logs


@pytest.fixture(scope="session")
def artifacts(tmp_path_factory):
    folder = os.environ.get("FLEET_ARTIFACTS")
    path = pathlib.Path(folder) if folder else tmp_path_factory.mktemp("artifacts")
    path.mkdir(parents=True, exist_ok=True)
    return path


@pytest.fixture
def fleet_folder(tmp_path, lab_logs):
    """The lab logs, detection-only runs, a cut one, and hostile names and lines
    from the share."""
    folder = tmp_path / "logs"
    folder.mkdir()
    for name, data in list(lab_logs.items()) + list(DETECTION_LOGS.items()):
        (folder / (name + ".LOG")).write_bytes(data)
    (folder / "CUT.LOG").write_bytes(lines_until(first_of_role(lab_logs, "PENDING"),
                                                 b"Here is the report"))
    (folder / "=HYPERLINK(1).log").write_bytes(
        insert_line(first_of_role(lab_logs, "REMOVED"), 1, b"<script>alert(1)</script>"))
    (folder / "notes.txt").write_text("not a log")
    return folder
