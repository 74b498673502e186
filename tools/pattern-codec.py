#!/usr/bin/env python3
"""Turns a plain hex byte pattern into the stored form of a threat profile and back.

Stored byte s stands for plain byte b when s == (b + OFFSET) % 256; the stored
value WILDCARD matches any byte. Write '??' in a plain pattern for a wildcard.

  pattern-codec.py encode FA18167A...      -> stored bytes as a C initialiser
  pattern-codec.py decode 3654...          -> plain hex ('??' for wildcards)
"""
import sys

OFFSET = 0x3C
WILDCARD = 0xEE


def encode(plain_hex):
    out = []
    for i in range(0, len(plain_hex), 2):
        pair = plain_hex[i:i + 2]
        if pair == "??":
            out.append(WILDCARD)
            continue
        stored = (int(pair, 16) + OFFSET) % 256
        if stored == WILDCARD:
            sys.exit("plain byte %s encodes to the wildcard; it can only be an anchor" % pair)
        out.append(stored)
    return out


def decode(stored_hex):
    out = []
    for i in range(0, len(stored_hex), 2):
        s = int(stored_hex[i:i + 2], 16)
        out.append("??" if s == WILDCARD else "%02X" % ((s - OFFSET) % 256))
    return "".join(out)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("encode", "decode"):
        sys.exit(__doc__)
    text = sys.argv[2].replace(" ", "")
    if sys.argv[1] == "encode":
        stored = encode(text)
        rows = [", ".join("0x%02X" % b for b in stored[i:i + 12]) for i in range(0, len(stored), 12)]
        print("{\n    " + ",\n    ".join(rows) + "}")
    else:
        print(decode(text))


if __name__ == "__main__":
    main()
