"""What the filter's benchmarks share: running the filter and its peers
under one environment, checking every run, and the medians.

A figure is printed only for runs that were checked: each run must exit 0
(the filter must also write no "ERROR:" line), and its output must be the
reference output byte for byte (by checksum). The reference is each side's
warm-up run, whose sheets Ghostscript counts against what the layout must
give. Any failed check stops the benchmark with status 1.
"""
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PPD = os.path.join(ROOT, "model", "V380", "TESSARO_veltra_V380.ppd")
PRELUDE = os.path.join(ROOT, "tests", "render", "printer-prelude.ps")
PSTOPS = "/usr/lib/cups/filter/pstops"
TIME = "/usr/bin/time"
GRID4 = ("com.apple.print.PrintSettings.PMLayoutRows..n.=2 "
         "com.apple.print.PrintSettings.PMLayoutColumns..n.=2")
BLANK_COVER = "FrontCoverPage=True FrontCoverOption=BlankPrinter"


class BenchFailure(Exception):
    pass


def need_tools(*tools):
    for tool in tools:
        if shutil.which(tool) is None and not os.access(tool, os.X_OK):
            raise BenchFailure(tool + " is missing")


def ceil_div(a, b):
    return -(-a // b)


class Side:
    """One program of a comparison: its command line, and the sheet sides
    its output must have."""

    def __init__(self, name, argv, sides, pjl=False):
        self.name, self.argv, self.sides, self.pjl = name, argv, sides, pjl
        self.reference = None
        self.walls, self.peaks = [], []


class Bench:
    def __init__(self, filter_path, runs, work=None):
        if not os.access(filter_path, os.X_OK) or os.path.isdir(filter_path):
            raise BenchFailure(filter_path + " is not a program")
        self.filter = os.path.abspath(filter_path)
        self.runs = runs
        self.work = work or tempfile.mkdtemp(prefix="tessaro-bench.",
                                             dir=os.environ.get("TMPDIR", "/tmp"))
        self.owns_work = work is None
        sysroot = os.path.join(self.work, "sysroot")
        printers = os.path.join(sysroot, "Library", "Printers", "TESSARO")
        os.makedirs(printers, exist_ok=True)
        link = os.path.join(printers, "V380")
        if not os.path.lexists(link):
            os.symlink(os.path.join(ROOT, "model", "V380"), link)
        for d in ("home", "tmp"):
            os.makedirs(os.path.join(self.work, d), exist_ok=True)
        # Both sides of every comparison run under this environment: the
        # filter's as CUPS gives it, the queue's PPD included (pstops reads
        # it too).
        self.env = {
            "PATH": "/usr/bin:/bin",
            "LC_ALL": "C",
            "PPD": PPD,
            "TESSARO_SYSROOT": sysroot,
            "TMPDIR": os.path.join(self.work, "tmp"),
            "HOME": os.path.join(self.work, "home"),
            "CONTENT_TYPE": "application/postscript",
        }
        self.out = os.path.join(self.work, "out")
        self.err = os.path.join(self.work, "err")
        self.peak = os.path.join(self.work, "peak")

    def close(self):
        if self.owns_work:
            shutil.rmtree(self.work, ignore_errors=True)

    def ours(self, options, doc, sides):
        return Side("ours", [self.filter, "1", "bench", "bench", "1", options, doc], sides,
                    pjl=True)

    # ---- one run ------------------------------------------------------------
    def run(self, side):
        """Runs side once; returns (wall seconds, peak KiB) after checking
        its status and, but for the reference run, its output."""
        with open(self.out, "wb") as out, open(self.err, "wb") as err:
            start = time.perf_counter_ns()
            # time(1) gives the peak of the program itself (and of the
            # programs it starts); a child of this process would count the
            # interpreter's pages until its exec.
            status = subprocess.call([TIME, "-f", "%M", "-o", self.peak] + side.argv,
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                     env=self.env)
            wall = (time.perf_counter_ns() - start) / 1e9
        if status != 0:
            raise BenchFailure("%s exited with status %d: %s\n%s" % (
                side.name, status, " ".join(side.argv), self.errors()))
        if side.pjl and b"ERROR:" in open(self.err, "rb").read():
            raise BenchFailure("%s reported an error: %s\n%s" % (
                side.name, " ".join(side.argv), self.errors()))
        digest = checksum(self.out)
        if side.reference is None:
            found = count_sides(self.out, side.pjl, self.work)
            if found != side.sides:
                raise BenchFailure("%s printed %d sheet sides, not %d: %s" % (
                    side.name, found, side.sides, " ".join(side.argv)))
            side.reference = digest
        elif digest != side.reference:
            raise BenchFailure("%s wrote other output than its first run: %s" % (
                side.name, " ".join(side.argv)))
        return wall, int(open(self.peak).read().split()[-1])

    def errors(self):
        lines = open(self.err, "rb").read().decode("latin-1").splitlines()
        return "\n".join(l for l in lines if not l.startswith("DEBUG"))[-2000:]

    # ---- a comparison -----------------------------------------------------------
    def compare(self, a, b, runs=None):
        """Warms both up (the reference runs), then runs them in turn, the
        order swapped every pair so that a drift of the machine's speed
        falls on both. Returns the row's figures."""
        runs = runs or self.runs
        self.run(a)
        self.run(b)
        ratios = []
        for i in range(runs):
            pair = {}
            for side in ((a, b) if i % 2 == 0 else (b, a)):
                wall, peak = self.run(side)
                side.walls.append(wall)
                side.peaks.append(peak)
                pair[side.name] = wall
            ratios.append(pair[a.name] / pair[b.name] if pair[b.name] > 0 else float("inf"))
        return {
            "a": statistics.median(a.walls), "b": statistics.median(b.walls),
            "ratio": statistics.median(ratios), "low": min(ratios), "high": max(ratios),
            "a_peak": statistics.median(a.peaks), "b_peak": statistics.median(b.peaks),
        }


def checksum(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                return h.hexdigest()
            h.update(block)


def count_sides(path, pjl, work):
    """The sheet sides Ghostscript prints from the output, behind the
    printer's stand-in; an error in the PostScript fails the run."""
    ps = path
    if pjl:
        # The printer's PostScript lies between the PJL header and the
        # first PJL job end.
        data = open(path, "rb").read()
        start, end = data.find(b"%!"), data.find(b"\x1b%-12345X@PJL EOJ")
        if start < 0 or end < start:
            raise BenchFailure("no PostScript between the PJL header and its job end")
        ps = os.path.join(work, "printer.ps")
        with open(ps, "wb") as f:
            f.write(data[start:end])
        del data
    result = subprocess.run(["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=nullpage",
                             PRELUDE, ps], stdin=subprocess.DEVNULL, capture_output=True)
    log = result.stdout.decode("latin-1") + result.stderr.decode("latin-1")
    if result.returncode != 0 or "Error" in log:
        raise BenchFailure("Ghostscript could not print the output:\n" + log[-2000:])
    return sum(1 for line in log.splitlines() if line == "SIDE")


HEADER = "%-46s %6s %9s %9s %6s %13s %10s %10s" % (
    "layout vs peer", "pages", "ours s", "peer s", "ratio", "(min-max)", "ours KiB", "peer KiB")


def row(label, pages, r):
    return "%-46s %6d %9.4f %9.4f %6.2f %13s %10d %10d" % (
        label, pages, r["a"], r["b"], r["ratio"], "(%.2f-%.2f)" % (r["low"], r["high"]),
        r["a_peak"], r["b_peak"])


def main_guard(program, body):
    try:
        body()
    except BenchFailure as failure:
        print("%s: FAILED: %s" % (program, failure), file=sys.stderr)
        sys.exit(1)
    except KeyboardInterrupt:
        sys.exit(130)
