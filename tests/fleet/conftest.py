"""Shared fixtures of the fleet report's tests.

FLEET_LAB_LOGS names the build tree's artifacts folder, where the lab keeps the
logs that remedex.exe wrote in the result-code runs (app_result_codes.*);
FLEET_ARTIFACTS is where the tests leave what a person may want to look at.
"""
import importlib.machinery
import os
import pathlib
import types

import pytest

from fleetlogs import insert_line, lines_until, logs_of_role

TOOLS = pathlib.Path(__file__).resolve().parents[2] / "tools"


@pytest.fixture(scope="session")
def fleet():
    # The script's name is no module name, so it is loaded from its path.
    module = types.ModuleType("fleet_report")
    module.__file__ = str(TOOLS / "fleet-report.py")
    importlib.machinery.SourceFileLoader(module.__name__, module.__file__).exec_module(module)
    return module


@pytest.fixture(scope="session")
def fleet_script():
    return TOOLS / "fleet-report.py"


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
    """The lab logs, a truncated one, and hostile names and lines from the share."""
    folder = tmp_path / "logs"
    folder.mkdir()
    for name, data in lab_logs.items():
        (folder / (name + ".LOG")).write_bytes(data)
    pending = sorted(logs_of_role(lab_logs, "PENDING").values())[0]
    (folder / "CUT.LOG").write_bytes(lines_until(pending, b"Here is the report"))
    removed = sorted(logs_of_role(lab_logs, "REMOVED").values())[0]
    (folder / "=HYPERLINK(1).log").write_bytes(
        insert_line(removed, 1, b"<script>alert(1)</script>"))
    (folder / "notes.txt").write_text("not a log")
    return folder
