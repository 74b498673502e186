"""The fleet report's commands in the README and the roll-out guide, run as
they are written: in a mount namespace of their own, the lab logs are where the
guide mounts the shares (/mnt/remedex/hq and /mnt/remedex/branch). Where the
machine allows no such namespace, the same commands run with only the mount
point moved to a folder of the test's. The README's lines of a detection-only
run are the ones the fleet report's tests read."""
import pathlib
import re
import shlex
import subprocess

from fleetlogs import DETECTION_FORMATS, RESTORE_FORMATS

ROOT = pathlib.Path(__file__).resolve().parents[2]
DOCUMENTS = [ROOT / "README.md", ROOT / "docs" / "deploying.md"]
MOUNT = "/mnt/remedex"
SH_BLOCK = re.compile(r"^```sh\n(.*?)^```", re.S | re.M)
TEXT_BLOCK = re.compile(r"^```\n(.*?)^```", re.S | re.M)


def documented_commands():
    """Every fleet-report.py command line of the documents' sh blocks, in order."""
    commands = []
    for document in DOCUMENTS:
        for block in SH_BLOCK.findall(document.read_text(encoding="utf-8")):
            for line in block.splitlines():
                if "tools/fleet-report.py" in line:
                    commands.append(line.split("  #")[0].strip())
    return commands


def private_mounts_work():
    return subprocess.run(["unshare", "--mount", "true"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def test_the_documented_commands_run_as_written(tmp_path, lab_logs):
    commands = documented_commands()
    assert any(c.startswith("python3 tools/fleet-report.py ingest ") for c in commands)
    assert any(c.startswith("python3 tools/fleet-report.py report ") for c in commands)
    assert not [c for c in commands if "\\\\" in c], "a UNC path in a shell command"

    logs = tmp_path / "lab"
    for site, prefix in (("hq", "NT-"), ("branch", "9X-")):
        (logs / site).mkdir(parents=True)
        for name, data in lab_logs.items():
            if name.startswith(prefix):
                (logs / site / (name + ".LOG")).write_bytes(data)
    work = tmp_path / "work"
    work.mkdir()
    (work / "tools").symlink_to(ROOT / "tools")

    script = ["set -e", "cd %s" % shlex.quote(str(work))]
    for command in commands:
        script += ["echo '$ '%s" % shlex.quote(command), command]
    if private_mounts_work():
        body = "\n".join(["mount -t tmpfs remedex-test /mnt", "mkdir -p %s" % MOUNT,
                          "cp -r %s/hq %s/branch %s/" % (logs, logs, MOUNT)] + script)
        run = ["unshare", "--mount", "--propagation", "private", "bash", "-c", body]
    else:
        body = "\n".join(script).replace(MOUNT + "/", str(logs) + "/")
        run = ["bash", "-c", body]
    result = subprocess.run(run, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True, timeout=300)
    assert result.returncode == 0, result.stdout
    out = result.stdout

    assert (work / "fleet.csv").is_file() and (work / "fleet.html").is_file()
    assert (work / "fleet-results.sqlite").is_file()
    pending = sorted(name for name in lab_logs if name.endswith("-PENDING"))
    waiting = out.split("$ python3 tools/fleet-report.py restart-needed\n", 1)[1]
    listed = [line.split("\t")[0] for line in waiting.split("$ ", 1)[0].splitlines()[1:]]
    assert sorted(listed) == pending
    assert "HQ: %d log(s)" % sum(1 for n in lab_logs if n.startswith("NT-")) in out
    assert "BRANCH: %d log(s)" % sum(1 for n in lab_logs if n.startswith("9X-")) in out


def test_the_readme_lists_exactly_the_lines_of_a_detection_only_run():
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    section = readme.split("\n## Detection-only runs\n", 1)[1].split("\n## ", 1)[0]
    listed = [line for block in TEXT_BLOCK.findall(section) for line in block.splitlines()]
    assert sorted(listed) == sorted(DETECTION_FORMATS)


def test_the_readme_lists_exactly_the_lines_of_a_restore():
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    section = readme.split("\n## Restoring a quarantine\n", 1)[1].split("\n## ", 1)[0]
    listed = [line for block in TEXT_BLOCK.findall(section) for line in block.splitlines()]
    assert sorted(listed) == sorted(RESTORE_FORMATS)
