#!/usr/bin/env python3
"""Reads the Remedex logs of many machines into a results store and writes a CSV
file, a self-contained HTML page and answers about the machines (which still
need a restart, which were reinfected, which stopped reporting).
Python 3 standard library only; `fleet-report.py --help` lists the commands."""
import sys

from fleetreport.cli import main

if __name__ == "__main__":
    sys.exit(main())
