#!/usr/bin/env python3
"""Reads every property list under the folder given with Python's plistlib,
a second parser that refuses what the platform's does (a key without a
value, a bad integer or date), so a shipped list never relies on our own
reader's leniency."""
import os
import plistlib
import sys


def main(root):
    bad = 0
    seen = 0
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith(".plist"):
                continue
            path = os.path.join(folder, name)
            seen += 1
            try:
                with open(path, "rb") as f:
                    plistlib.load(f)
            except Exception as e:  # noqa: BLE001 - any refusal fails the check
                print("%s: %s" % (path, e))
                bad += 1
    print("%d property lists read, %d refused" % (seen, bad))
    return 1 if bad or not seen else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
