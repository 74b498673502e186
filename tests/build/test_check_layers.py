"""tools/check-layers.sh over small copies of src/: the table decides."""
import os
import shutil
import subprocess

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = "platform:\nrun: platform\nfiles: platform run\n"


def check(tmp_path, files, table=TABLE):
    (tmp_path / "tools").mkdir()
    shutil.copy(os.path.join(ROOT, "tools", "check-layers.sh"), tmp_path / "tools")
    (tmp_path / "src").mkdir()
    (tmp_path / "src" / "layers.txt").write_text(table)
    for name, text in files.items():
        path = tmp_path / "src" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return subprocess.run(["bash", str(tmp_path / "tools" / "check-layers.sh")],
                          capture_output=True, text=True)


@pytest.mark.parametrize("note, files, refused", [
    ("downward includes and the layer's own",
     {"files/Walk.cpp": '#include "files/Walk.h"\n#include "run/Log.h"\n#include "platform/A.h"\n',
      "run/Log.cpp": '#include "platform/A.h"\n'}, None),
    ("an upward include", {"run/Log.cpp": '#include "files/Walk.h"\n'},
     "src/run/Log.cpp includes a header of files, which run may not use"),
    ("a header's upward include", {"platform/A.h": '#include "run/Log.h"\n'},
     "src/platform/A.h includes a header of run, which platform may not use"),
    ("a folder the table does not list", {"extra/X.cpp": "\n"},
     "src/extra is not a layer of src/layers.txt"),
    ("system headers are no layer", {"run/Log.cpp": "#include <windows.h>\n"}, None),
])
def test_the_table_decides(tmp_path, note, files, refused):
    result = check(tmp_path, files)
    if refused is None:
        assert result.returncode == 0, (note, result.stderr)
    else:
        assert result.returncode != 0, note
        assert refused in result.stderr, (note, result.stderr)

