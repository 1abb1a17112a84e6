#!/usr/bin/env python3
"""From the Finishing pane to the printed sheets: a scripted person picks a
print type in pdehost, and the CUPS options the print dialog produced go
through a private cupsd with lp to the filter; Ghostscript renders what the
printer would receive.

Run inside tests/netns/netns-run: cupsd listens on 127.0.0.1 of a private
network namespace only.
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("TESSARO_SOURCE_ROOT", ""), "tests", "cups"))
import harness  # noqa: E402

PAGES = 8
PDEHOST = os.environ.get("TESSARO_PDEHOST", "")
BUNDLE = os.environ.get("TESSARO_FINISHING_BUNDLE", "")
# Item 3 of the print-type pop-up is "Booklet (Left Binding)".
BOOKLET_LEFT = "TSFn:1006=3"


def pane_options(root, model, actions):
    """Runs the print dialog with the Finishing pane; returns the CUPS options
    of the job it made, and the whole output for messages."""
    sysroot = os.path.join(root.path, "sysroot")
    package = os.path.join(sysroot, "Library", "Printers", "TESSARO", "V380")
    if not os.path.isdir(package):
        shutil.copytree(harness.model_dir(), package)
    env = dict(root.env())
    env["TESSARO_SYSROOT"] = sysroot
    env["TESSARO_STRICT"] = "1"
    args = [PDEHOST, "--bundle", BUNDLE, "--ppd", harness.ppd_path(model), "--queue", "Office"]
    for a in actions:
        args += ["--choose", a]
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=60)
    text = p.stdout.decode("utf-8", "replace")
    if p.returncode != 0:
        raise AssertionError("pdehost failed (%d):\n%s" % (p.returncode, text))
    options = {}
    section = None
    for line in text.splitlines():
        if line.startswith("# "):
            section = line[2:]
        elif section == "cups options" and "=" in line:
            k, v = line.split("=", 1)
            options[k] = v
    return options, text


def sides_text(postscript, workdir):
    """The text Ghostscript finds on each rendered sheet side."""
    path = os.path.join(workdir, "sides.ps")
    with open(path, "wb") as f:
        f.write(harness.PRINTER_PROLOG)
        f.write(postscript)
    out = os.path.join(workdir, "side-%d.txt")
    p = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                        "-sOutputFile=" + out, path],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    sides = []
    n = 1
    while os.path.exists(out % n):
        with open(out % n, errors="replace") as f:
            sides.append(f.read())
        os.unlink(out % n)
        n += 1
    return sides, p.returncode, p.stdout.decode("latin-1")[-2000:]


class BookletRoad(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = harness.PrivateRoot("tessaro-finishing-road-")
        cls.cupsd = harness.PrivateCupsd(cls.root)
        try:
            cls.doc = os.path.join(cls.root.path, "eight.ps")
            harness.make_sample(cls.doc, PAGES, "Road")
            os.chmod(cls.doc, 0o644)
            cls.cupsd.start()
            cls.device = cls.cupsd.add_queue("V380", harness.ppd_path("TESSARO veltra V380"))
        except BaseException:
            cls.cupsd.stop()
            cls.root.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.cupsd.stop()
        cls.root.cleanup()

    def print_with(self, options):
        if os.path.exists(self.device):
            os.unlink(self.device)
        job = self.cupsd.submit("V380", self.doc, options)
        state = self.cupsd.wait_job(job)
        self.assertEqual(state, "completed", "job %s did not complete\n%s" % (job, self.cupsd.error_log()))
        with open(self.device, "rb") as f:
            return harness.JobStream(f.read())

    def test_booklet_chosen_in_the_pane_prints_a_booklet(self):
        options, text = pane_options(self.root, "TESSARO veltra V380", [BOOKLET_LEFT])
        self.assertEqual(options.get("TSDuplex"), "BookletL", text)
        # Only the pane's own PPD options travel with lp; the rest of the
        # ticket is the print system's.
        job = {k: v for k, v in options.items() if not k.startswith("com.apple.")}
        stream = self.print_with(job)
        why = "\n".join(stream.problems_with_wrapper())
        self.assertFalse(why, why + "\n" + self.cupsd.error_log())
        sides, rc, log = sides_text(stream.postscript, self.root.path)
        self.assertEqual(rc, 0, log)
        self.assertEqual(len(sides), 4, "sheet sides of an 8-page booklet:\n" + log)
        # Each side holds two pages: 8 and 1, 2 and 7, 6 and 3, 4 and 5.
        pairs = [(8, 1), (2, 7), (6, 3), (4, 5)]
        for side, (a, b) in zip(sides, pairs):
            found = sorted(int(n) for n in re.findall(r"page (\d+) of %d" % PAGES, side))
            self.assertEqual(found, sorted((a, b)), "side text:\n" + side)

    def test_one_sided_choice_prints_every_page_on_its_own_side(self):
        options, text = pane_options(self.root, "TESSARO veltra V380", ["TSFn:1006=1"])
        self.assertEqual(options.get("TSDuplex"), "Single", text)
        job = {k: v for k, v in options.items() if not k.startswith("com.apple.")}
        sides, rc, log = sides_text(self.print_with(job).postscript, self.root.path)
        self.assertEqual(rc, 0, log)
        self.assertEqual(len(sides), PAGES, log)


if __name__ == "__main__":
    harness.require_filter()
    harness.require_tools("cupsd", "lpadmin", "lp", "lpstat", "gs")
    if not (os.access(PDEHOST, os.X_OK) and os.path.isdir(BUNDLE)):
        print("SKIP: pdehost or the Finishing bundle is not built")
        sys.exit(harness.SKIP)
    unittest.main(verbosity=2)
