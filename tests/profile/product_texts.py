#!/usr/bin/env python3
"""Fails unless an executable's version resource names the threat of its
description, and the executable holds none of another description's names.

  product_texts.py IMAGE DESCRIPTION OTHER_DESCRIPTION
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import threat_description  # noqa: E402


def main():
    image = open(sys.argv[1], "rb").read()
    own = threat_description.load(sys.argv[2]).fields
    other = threat_description.load(sys.argv[3]).fields
    failed = False
    # Version resource strings are UTF-16.
    for text in (own["product"]["name"], own["product"]["description"]):
        if text.encode("utf-16-le") not in image:
            print('the version resource lacks "%s"' % text)
            failed = True
    for text in (other["threatName"], other["logFileName"], other["product"]["name"]):
        if text.encode("ascii") in image or text.encode("utf-16-le") in image:
            print('the image holds "%s" of %s' % (text, os.path.basename(sys.argv[3])))
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
