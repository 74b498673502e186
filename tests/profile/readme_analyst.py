#!/usr/bin/env python3
"""Runs the commands of README.md's "Building the tool for another threat", as
they are written there, in a clean clone of HEAD in a temporary folder: the
analyst's own description (tests/profile/mythreat.toml, a threat no test build
knows) is put at profiles/mythreat.toml, then every sh block of the section
runs in order in one shell that stops at the first failing command. The last
command must prove the new threat in the lab: its infection gone, its memory
stand-ins ended and their decoys left running.

Usage: readme_analyst.py SOURCE_DIR
Exits with 77 (skipped) when SOURCE_DIR is not a git checkout."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SECTION = "## Building the tool for another threat"
SH_BLOCK = re.compile(r"^```sh\n(.*?)^```", re.S | re.M)
DESCRIPTION = "profiles/mythreat.toml"
PROVEN = "the threat's infection is gone and the others are untouched"


def section_commands(readme):
    """The text of the section's sh blocks, in order."""
    text = readme.split(SECTION + "\n", 1)[1]
    text = re.split(r"^## ", text, maxsplit=1, flags=re.M)[0]
    return SH_BLOCK.findall(text)


def main(source_dir):
    if subprocess.run(["git", "-C", source_dir, "rev-parse", "--verify", "HEAD"],
                      capture_output=True).returncode != 0:
        print("skipped: %s is not a git checkout, so there is no commit to clone" % source_dir)
        return 77
    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as readme:
        blocks = section_commands(readme.read())
    script = "".join(blocks)
    if DESCRIPTION not in script or "verify-threat.sh" not in script:
        print("FAIL: the section's commands no longer build and verify %s:\n%s"
              % (DESCRIPTION, script))
        return 1

    folder = tempfile.mkdtemp(prefix="remedex-readme-")
    try:
        clone = os.path.join(folder, "source")
        commit = subprocess.run([os.path.join(source_dir, "tools", "clean-clone.sh"), source_dir,
                                 folder], check=True, capture_output=True, text=True).stdout
        print("clean clone of %s in %s" % (commit.strip(), clone))
        shutil.copyfile(os.path.join(clone, "tests", "profile", "mythreat.toml"),
                        os.path.join(clone, DESCRIPTION))
        print("the commands, as README.md has them:\n" + script)
        started = time.monotonic()
        # -v echoes each command as the shell reads it.
        run = subprocess.run(["bash", "-e", "-v", "-c", script], cwd=clone,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(run.stdout)
        print("the commands took %.0f s" % (time.monotonic() - started))
        if run.returncode != 0:
            print("FAIL: the commands stopped with status %d" % run.returncode)
            return 1
        lines = run.stdout.splitlines()
        if not lines or lines[-1] != PROVEN:
            print('FAIL: the verify step did not end with "%s"' % PROVEN)
            return 1
        # The process is found by its memory alone: the stand-in must be named in the log.
        if 'The process "mythreat-g1-first.exe" is viral. It has been terminated.' not in \
                run.stdout:
            print("FAIL: the memory stand-in of the new threat was not ended by the tool")
            return 1
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
