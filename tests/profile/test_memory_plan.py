"""The lab's plan for a description's memory signature: where it puts each
stand-in's bytes, which stand-ins the sweep must end, and when it says that the
signature cannot be proven."""
import copy
import importlib.machinery
import os
import sys
import tomllib
import types

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.normpath(os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, TOOLS)
import threat_description as td  # noqa: E402

planter = types.ModuleType("plant_threat")
planter.__file__ = os.path.join(TOOLS, "lab", "plant-threat.py")
importlib.machinery.SourceFileLoader(planter.__name__, planter.__file__).exec_module(planter)

with open(os.path.join(HERE, "mythreat.toml"), "rb") as source:
    MYTHREAT = tomllib.load(source)


def plan(change=lambda d: None, decoys=True):
    data = copy.deepcopy(MYTHREAT)
    change(data)
    return planter.memory_plan(td.check(data, "mythreat.toml"), "t", decoys)[:2]


def entries(data):
    return data["processSignature"]["groups"][0]["entries"]


# (address as written, read relative to the main module, window start)
ADDRESSES = [
    (0x0040D3A0, False, 0x0040D3A0),
    (1, False, 1),
    (0xFF000000, False, 0xFF000000),
    (0xFF000001, True, 0x00FFFFFF),
    (0xFFFFF000, True, 0x1000),
    (0, True, 0),
]


@pytest.mark.parametrize("address, relative, start", ADDRESSES,
                         ids=["0x%08X" % row[0] for row in ADDRESSES])
def test_an_address_is_absolute_or_counts_from_the_main_module(address, relative, start):
    window = planter.Window(address)
    assert (window.relative, window.start) == (relative, start)


def where_the_pattern_is(stand_in, pattern):
    """Offset of the plain pattern from its window's start, in the span that holds it."""
    for window, at, data in stand_in.spans:
        found = data.find(pattern)
        if found >= 0:
            return window.start, at + found
    return None


def test_each_stand_in_holds_the_pattern_where_its_name_says():
    stand_ins, unproven = plan()
    assert unproven == []
    by_name = {s.name: s for s in stand_ins}
    core = bytes.fromhex(MYTHREAT["patterns"]["core"])
    # 40 bytes in a 128-byte window at 0x00520000
    expected = [("t-g1-first.exe", True, 0), ("t-g1-last.exe", True, 88),
                ("t-g1e1-before.exe", False, -1), ("t-g1e1-after.exe", False, 89),
                ("t-g1e2-before.exe", False, 0)]
    for name, viral, at in expected:
        assert by_name[name].viral == viral, name
        assert where_the_pattern_is(by_name[name], core) == (0x00520000, at), name
    assert where_the_pattern_is(by_name["t-g1e1-changed.exe"], core) is None
    assert sorted(by_name) == sorted([e[0] for e in expected] + [
        "t-g1e1-changed.exe", "t-g1e2-after.exe", "t-g1e2-changed.exe"])


def test_the_plan_line_counts_a_relative_window_from_the_module():
    stand_ins, _ = plan(decoys=True)
    before = next(s for s in stand_ins if s.name == "t-g1e2-before.exe")
    lines = [window.plan_line(at, data) for window, at, data in before.spans]
    assert lines[1].startswith("module 0x1FFF 4D2F424135B7A5DB")  # 0xFFFFE000, one byte early
    assert lines[0].startswith("absolute 0x520000 1F0E29CB")


def test_without_decoys_only_the_stand_ins_to_be_ended():
    stand_ins, _ = plan(decoys=False)
    assert [(s.name, s.viral) for s in stand_ins] == [("t-g1-first.exe", True),
                                                      ("t-g1-last.exe", True)]


def test_a_pattern_as_long_as_its_window_has_one_place():
    def windows_as_long_as_patterns(d):
        entries(d)[0].update(windowLength=40)
        entries(d)[1].update(windowLength=16)
    stand_ins, _ = plan(windows_as_long_as_patterns)
    assert [s.name for s in stand_ins if s.viral] == ["t-g1-first.exe"]


def test_overlapping_windows_are_not_proven():
    stand_ins, unproven = plan(lambda d: entries(d)[1].update(address=0x00520040))
    assert unproven == ["group 1: its entries' windows overlap, so one stand-in cannot hold all "
                        "its patterns"]


def test_a_stand_in_never_takes_a_process_name_of_the_threat():
    stand_ins, _ = plan(lambda d: d.update(processNames=["t-g1-first.exe"]))
    assert "t-g1-first.exe" not in [s.name for s in stand_ins]
    assert "xt-g1-first.exe" in [s.name for s in stand_ins]


def test_a_decoy_that_another_group_would_match_is_left_out():
    # A second group looks for "core" one byte earlier, where the before-decoy has it.
    data = copy.deepcopy(MYTHREAT)
    data["processSignature"]["groups"].append({"processOnly": True, "entries": [
        {"address": 0x0051FFFF, "pattern": "core", "windowLength": 40}]})
    stand_ins, unproven, notes = planter.memory_plan(td.check(data, "t.toml"), "t", True)
    assert unproven == []
    assert "t-g1e1-before.exe" not in [s.name for s in stand_ins]
    assert notes == ["the decoy t-g1e1-before.exe is left out: group 2 of the description "
                     "matches it too"]
