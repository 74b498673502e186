"""tools/check-machine-changes.sh over small copies of src/: only the action layer changes the machine."""
import os
import shutil
import subprocess

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def check(tmp_path, files):
    (tmp_path / "tools").mkdir()
    shutil.copy(os.path.join(ROOT, "tools", "check-machine-changes.sh"), tmp_path / "tools")
    (tmp_path / "src").mkdir()
    for name, text in files.items():
        path = tmp_path / "src" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return subprocess.run(["bash", str(tmp_path / "tools" / "check-machine-changes.sh")],
                          capture_output=True, text=True)


@pytest.mark.parametrize("note, files, refused", [
    ("the action layer makes the calls",
     {"run/FileActions.cpp": "bool a() { return DeleteFileA(p) != 0; }\n",
      "run/ProcessActions.cpp": "kernel32::TerminateProcess(h, 0);\n"}, None),
    ("a deletion in a subsystem", {"files/Walk.cpp": "    if (DeleteFileA(path)) return;\n"},
     "src/files/Walk.cpp:1:"),
    ("a call through a lazily bound slot", {"process/Sweep.cpp": "kernel32::TerminateThread(t, 0);\n"},
     "src/process/Sweep.cpp:1:"),
    ("a call looked up by name", {"registry/Hives.cpp": 'lookUp(lib, "RegLoadKeyA", load);\n'},
     "src/registry/Hives.cpp:1:"),
    ("a registry write in a header", {"registry/Fix.h": "RegSetValueExA(key, n, 0, t, d, s);\n"},
     "src/registry/Fix.h:1:"),
    ("the log writes its own file", {"run/RunLog.cpp": "WriteFile(file, line, n, &w, nullptr);\n"},
     None),
    ("a comment names a call", {"files/Walk.cpp": "// DeleteFileA(path) would be wrong here\n"},
     None),
    ("a longer name that only ends like a call", {"files/Walk.cpp": "myWriteFile(x);\nwriteFile(y);\n"},
     None),
])
def test_only_the_action_layer_changes_the_machine(tmp_path, note, files, refused):
    result = check(tmp_path, files)
    if refused is None:
        assert result.returncode == 0, (note, result.stderr)
    else:
        assert result.returncode == 1, note
        assert refused in result.stderr, (note, result.stderr)
