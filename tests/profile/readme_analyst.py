#!/usr/bin/env python3
"""Runs the commands of README.md's "Building the tool for another threat", as
they are written there, in the clean clone of HEAD that the clean_clone_build
test made in CLEAN_FOLDER/source (put back as cloned first, so that nothing of
an earlier run takes part): the analyst's own description
(tests/profile/mythreat.toml, a threat no test build knows) is put at
profiles/mythreat.toml, then every sh block of the section runs in order in one
shell that stops at the first failing command. The last command must prove the
new threat in the lab: its infection gone, its memory stand-ins ended and their
decoys left running. Where that fixture kept its objects in a compiler cache,
the commands' build takes the objects it shares with the product from there.

Usage: readme_analyst.py SOURCE_DIR CLEAN_FOLDER
Exits with 77 (skipped) when SOURCE_DIR is not a git checkout."""
import os
import re
import shutil
import subprocess
import sys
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


def git(folder, *arguments):
    return subprocess.run(["git", "-C", folder] + list(arguments), check=True,
                          capture_output=True, text=True).stdout.strip()


def as_cloned(clone):
    """Puts the clone back as it was cloned (the fixture builds beside it)."""
    git(clone, "reset", "--quiet", "--hard")
    git(clone, "clean", "-q", "-f", "-f", "-d", "-x")


def main(source_dir, clean_folder):
    try:
        head = git(source_dir, "rev-parse", "--verify", "HEAD")
    except subprocess.CalledProcessError:
        print("skipped: %s is not a git checkout, so there is no commit to clone" % source_dir)
        return 77
    clone = os.path.join(clean_folder, "source")
    commit = git(clone, "rev-parse", "HEAD") if os.path.isdir(os.path.join(clone, ".git")) else ""
    if commit != head:
        print("FAIL: %s holds no clean clone of HEAD (the clean_clone_build test makes it)" % clone)
        return 1
    as_cloned(clone)
    # The README of the commit the commands run in.
    with open(os.path.join(clone, "README.md"), encoding="utf-8") as readme:
        script = "".join(section_commands(readme.read()))
    if DESCRIPTION not in script or "verify-threat.sh" not in script:
        print("FAIL: the section's commands no longer build and verify %s:\n%s"
              % (DESCRIPTION, script))
        return 1
    try:
        print("the clean clone of %s in %s" % (commit, clone))
        shutil.copyfile(os.path.join(clone, "tests", "profile", "mythreat.toml"),
                        os.path.join(clone, DESCRIPTION))
        print("the commands, as README.md has them:\n" + script)
        environment = dict(os.environ)
        cache = os.path.join(clean_folder, "ccache")
        if shutil.which("ccache") and os.path.isdir(cache):
            environment.update(CMAKE_C_COMPILER_LAUNCHER="ccache",
                               CMAKE_CXX_COMPILER_LAUNCHER="ccache", CCACHE_DIR=cache,
                               CCACHE_BASEDIR="")
            environment.pop("CCACHE_RECACHE", None)
            subprocess.run(["ccache", "--zero-stats"], env=environment, capture_output=True)
        started = time.monotonic()
        # -v echoes each command as the shell reads it.
        run = subprocess.run(["bash", "-e", "-v", "-c", script], cwd=clone, env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(run.stdout)
        print("the commands took %.0f s" % (time.monotonic() - started))
        if "CCACHE_DIR" in environment:
            stats = subprocess.run(["ccache", "--print-stats"], env=environment,
                                   capture_output=True, text=True).stdout
            counts = dict(line.split("\t", 1) for line in stats.splitlines() if "\t" in line)
            hits = sum(int(counts.get(kind, 0))
                       for kind in ("direct_cache_hit", "preprocessed_cache_hit"))
            print("objects taken from the clean build: %d, compiled: %s"
                  % (hits, counts.get("cache_miss", "?")))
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
        as_cloned(clone)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
