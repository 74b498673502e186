"""tools/lab/verify-threat.sh stops before it builds or runs anything when
something it needs is missing, with one sentence that says what to do."""
import os
import subprocess

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
VERIFY = os.path.normpath(os.path.join(HERE, "..", "..", "tools", "lab", "verify-threat.sh"))
DESCRIPTION = os.path.join(HERE, "mythreat.toml")


def cache(folder, testing="ON", description=DESCRIPTION):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "CMakeCache.txt"), "w") as text:
        text.write("BUILD_TESTING:BOOL=%s\nREMEDEX_PROFILE:FILEPATH=%s\n" % (testing, description))


def without_wine(tmp_path):
    """A PATH that holds every program of the usual one except Wine."""
    folder = tmp_path / "path"
    folder.mkdir()
    for directory in ("/usr/local/bin", "/usr/bin", "/bin"):
        if not os.path.isdir(directory):
            continue
        for name in os.listdir(directory):
            target = folder / name
            if not name.startswith("wine") and not target.exists():
                target.symlink_to(os.path.join(directory, name))
    return str(folder)


CASES = [
    ("no description",
     lambda build, tmp: (build, os.path.join(HERE, "mythraet.toml")), None,
     "the description %s does not exist." % os.path.join(HERE, "mythraet.toml")),
    ("no build folder",
     lambda build, tmp: (build, DESCRIPTION), None,
     "{build} is not a configured build folder: configure it first (cmake -S . -B {build} "
     "-DREMEDEX_PROFILE=%s)." % DESCRIPTION),
    ("tests off",
     lambda build, tmp: cache(build, testing="OFF") or (build, DESCRIPTION), None,
     "{build} was configured with BUILD_TESTING=OFF, but the lab's stand-in programs are built "
     "with the tests: configure it again with -DBUILD_TESTING=ON."),
    ("another description",
     lambda build, tmp: cache(build, description="/elsewhere/drevok.toml") or (build, DESCRIPTION),
     None,
     "{build} is built for /elsewhere/drevok.toml, not %s: configure it with "
     "-DREMEDEX_PROFILE=%s." % (DESCRIPTION, DESCRIPTION)),
    ("no wine",
     lambda build, tmp: cache(build) or (build, DESCRIPTION), without_wine,
     "Wine or CMake is missing: install the toolchain and the lab first (make deps, as root)."),
]


@pytest.mark.parametrize("name,arguments,path,sentence", CASES, ids=[c[0] for c in CASES])
def test_refused_in_one_sentence_before_anything_is_built(tmp_path, name, arguments, path,
                                                          sentence):
    build = str(tmp_path / "build-mythreat")
    environment = dict(os.environ)
    if path:
        environment["PATH"] = path(tmp_path)
    run = subprocess.run([VERIFY] + list(arguments(build, tmp_path)), env=environment,
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 1
    assert run.stdout == ""
    assert run.stderr == "verify-threat.sh: " + sentence.format(build=build) + "\n"
    # Nothing was built: no build log, no lab.
    assert not os.path.exists(os.path.join(build, "verify-threat.log"))
