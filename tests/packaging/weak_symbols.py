#!/usr/bin/env python3
"""Fails when a shipped program or bundle holds an unresolved weak symbol of ours.

A weak reference that nothing defines is how a part silently drops out of a
build: the program links, and the feature behind the reference is just gone.
Only the toolchain's own weak references (C runtime start-up, transactional
memory hooks and the C++ runtime's transactional clones, the sanitizers) are
expected.

Usage: weak_symbols.py [--pending SYMBOL]... FILE...

A --pending symbol is a variant still being built: it is reported, and the
test fails once nothing refers to it weakly any more, so the list cannot go
stale.
"""
import re
import subprocess
import sys

TOOLCHAIN = re.compile(
    r"^(__gmon_start__|_ITM_\w+|_ZGTt\w+|__cxa_\w+(@.*)?|_Jv_RegisterClasses"
    r"|__(asan|lsan|ubsan|sanitizer|tsan|msan)_\w+|__libc_\w+|__pthread_\w+|pthread_\w+(@.*)?)$")


def unresolved_weak(path):
    """Names of the weak undefined symbols of path (static and dynamic
    tables), or None when nm can read neither."""
    names, read = set(), False
    for extra in ([], ["-D"]):
        out = subprocess.run(["nm", "--undefined-only", "--format=posix", *extra, path],
                             capture_output=True, text=True)
        if out.returncode != 0:
            continue
        read = True
        for line in out.stdout.splitlines():
            fields = line.split()
            if len(fields) >= 2 and fields[1] in ("w", "v"):
                names.add(fields[0])
    return names if read else None


def main(args):
    pending, paths = set(), []
    while args:
        arg = args.pop(0)
        if arg == "--pending" and args:
            pending.add(args.pop(0))
        else:
            paths.append(arg)
    if not paths:
        print("usage: weak_symbols.py [--pending SYMBOL]... FILE...", file=sys.stderr)
        return 2
    failed = False
    seen_pending = set()
    for path in paths:
        found = unresolved_weak(path)
        if found is None:
            print(f"{path}: cannot be read (not built?)")
            failed = True
            continue
        ours = sorted(n for n in found if not TOOLCHAIN.match(n))
        for name in ours:
            if name in pending:
                seen_pending.add(name)
                print(f"{path}: pending weak symbol {name}")
            else:
                print(f"{path}: unresolved weak symbol {name}")
                failed = True
    for name in sorted(pending - seen_pending):
        print(f"{name} is no longer pending: take it off the list")
        failed = True
    if not failed:
        print(f"no unresolved weak symbol of ours in {len(paths)} file(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
