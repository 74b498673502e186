#!/usr/bin/env python3
"""Fails when the given executable holds a plain (decoded) threat pattern."""
import sys

PLAIN_PATTERNS = {
    "file pattern of groups 1 and 2":
        "FA18167AE04E579EB06B5ADCD37245468AF2A34EDFD387D266293263604A8284"
        "A7CB79C9CF40767A72695EEB5204E76A74D838DD605FD80DC250E7745B534A53",
    "process and group 3 pattern":
        "F662E5903C7190FCD4A60C7D99DE0DB36F65BFC01DC56299C4759079283427AB"
        "E5D74B16C0A760228885E3EDF559F14FB19A75A39AFC57CF5B46E440EB8656A5"
        "3C6F1FDAB42207C0CC80F46580FBAF134D028744A353F2D3B3126342A8784BD4"
        "59CE95A345E83A47DA",
}
STORED_OFFSET = 0x3C


def main():
    image = open(sys.argv[1], "rb").read()
    failed = False
    for name, text in PLAIN_PATTERNS.items():
        plain = bytes.fromhex(text)
        stored = bytes((b + STORED_OFFSET) % 256 for b in plain)
        if plain in image:
            print("plain %s found in %s" % (name, sys.argv[1]))
            failed = True
        if stored not in image:
            print("stored %s missing from %s" % (name, sys.argv[1]))
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
