#!/usr/bin/env python3
"""Fails when a program names a shared library it must not load.

Usage: needed_libraries.py FILE PATTERN...

Each PATTERN is a regular expression matched against the whole name of every
library the program's dynamic section needs (DT_NEEDED).
"""
import re
import subprocess
import sys


def needed(path):
    out = subprocess.run(["readelf", "--dynamic", "--wide", path],
                         capture_output=True, text=True)
    if out.returncode != 0:
        return None
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out.stdout)


def main(args):
    if len(args) < 2:
        print("usage: needed_libraries.py FILE PATTERN...", file=sys.stderr)
        return 2
    path, patterns = args[0], [re.compile(p) for p in args[1:]]
    names = needed(path)
    if not names:
        print(f"{path}: no dynamic section read (not built?)")
        return 1
    refused = [n for n in names if any(p.fullmatch(n) for p in patterns)]
    for name in refused:
        print(f"{path}: needs {name}")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
