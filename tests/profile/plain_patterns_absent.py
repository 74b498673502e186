#!/usr/bin/env python3
"""Fails when an image holds a plain (decoded) pattern of a threat description,
or lacks one of its stored patterns.

  plain_patterns_absent.py DESCRIPTION.toml IMAGE...

A pattern with wildcards has no single plain form: each run of at least
MIN_RUN literal bytes must be absent (shorter runs occur by chance).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import threat_description  # noqa: E402

MIN_RUN = 8


def literal_runs(pattern):
    run = []
    for byte in pattern + [None]:
        if byte is None:
            if len(run) >= MIN_RUN:
                yield bytes(run)
            run = []
        else:
            run.append(byte)


def main():
    description = threat_description.load(sys.argv[1])
    failed = False
    for path in sys.argv[2:]:
        image = open(path, "rb").read()
        for name, pattern in description.patterns.items():
            for run in literal_runs(pattern):
                if run in image:
                    print('plain pattern "%s" (%s) found in %s' % (name, run.hex(), path))
                    failed = True
            if bytes(description.stored(name)) not in image:
                print('stored pattern "%s" missing from %s' % (name, path))
                failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
