"""The road from a panel to the printed sheets, shared by the panels' road
tests: a scripted person works a pane in pdehost, and Ghostscript prints what
the printer receives behind the render harness's printer prelude, which logs
every page-device request (tray, media, duplex) before the side it feeds.
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cups"))
import harness  # noqa: E402

PRELUDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "render",
                       "printer-prelude.ps")


def pane_options(root, pdehost, bundle, model, actions):
    """Runs the print dialog with one panel for the model's queue; actions
    are pdehost arguments such as ("--choose", "TSCv:1003=3"). Returns the
    CUPS options of the job the dialog made and the whole output for
    messages."""
    sysroot = os.path.join(root.path, "sysroot")
    package = os.path.join(sysroot, "Library", "Printers", "TESSARO", "V380")
    if not os.path.isdir(package):
        shutil.copytree(harness.model_dir(), package)
    env = dict(root.env())
    env["TESSARO_SYSROOT"] = sysroot
    env["TESSARO_STRICT"] = "1"
    args = [pdehost, "--bundle", bundle, "--ppd", harness.ppd_path(model), "--queue", "Office"]
    for flag, value in actions:
        args += [flag, value]
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=60)
    text = p.stdout.decode("utf-8", "replace")
    if p.returncode != 0:
        raise AssertionError("pdehost failed (%d):\n%s" % (p.returncode, text))
    return cups_options(text), text


def cups_options(text):
    """The "# cups options" section of pdehost's output as a dictionary."""
    options = {}
    section = None
    for line in text.splitlines():
        if line.startswith("# "):
            section = line[2:]
        elif section == "cups options" and "=" in line:
            k, v = line.split("=", 1)
            options[k] = v
    return options


class Side:
    """One ejected sheet side: the text Ghostscript finds on it, and the
    page-device values in force when it was printed (the last request of
    each key before it, e.g. {"MediaPosition": "3", "MediaType": "plain"})."""

    def __init__(self, text, device):
        self.text = text
        self.device = dict(device)

    def pages(self, total):
        return sorted(int(n) for n in re.findall(r"page (\d+) of %d" % total, self.text))


def printed_sides(postscript, workdir):
    """Prints the PostScript part of a job stream; returns (sides, status,
    end of Ghostscript's output)."""
    path = os.path.join(workdir, "sides.ps")
    with open(path, "wb") as f:
        f.write(postscript)
    out = os.path.join(workdir, "side-%d.txt")
    p = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                        "-sOutputFile=" + out, PRELUDE, path],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    log = p.stdout.decode("latin-1")
    device, states = {}, []
    for line in log.splitlines():
        if line.startswith("PD"):
            for pair in line.split()[1:]:
                key, _, value = pair.partition("=")
                device[key] = value
        elif line == "SIDE":
            states.append(dict(device))
    sides = []
    n = 1
    while os.path.exists(out % n):
        with open(out % n, errors="replace") as f:
            text = f.read()
        os.unlink(out % n)
        sides.append(Side(text, states[n - 1] if n <= len(states) else {}))
        n += 1
    return sides, p.returncode, log[-2000:]


class CupsdRoad(unittest.TestCase):
    """A private cupsd with one V380-family queue and sample documents, for
    the road tests; subclasses set MODEL and DOCUMENTS (page counts)."""

    MODEL = "TESSARO veltra V380"
    DOCUMENTS = (8,)

    @classmethod
    def setUpClass(cls):
        cls.root = harness.PrivateRoot("tessaro-road-")
        cls.cupsd = harness.PrivateCupsd(cls.root)
        try:
            cls.docs = {}
            for pages in cls.DOCUMENTS:
                path = os.path.join(cls.root.path, "doc-%d.ps" % pages)
                harness.make_sample(path, pages, "Road")
                os.chmod(path, 0o644)
                cls.docs[pages] = path
            cls.cupsd.start()
            cls.device = cls.cupsd.add_queue("Road", harness.ppd_path(cls.MODEL))
        except BaseException:
            cls.cupsd.stop()
            cls.root.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.cupsd.stop()
        cls.root.cleanup()

    def print_with(self, options, pages):
        """Prints the document of that many pages with lp; the job stream the
        printer received, its wrapper checked."""
        if os.path.exists(self.device):
            os.unlink(self.device)
        job = self.cupsd.submit("Road", self.docs[pages], options)
        state = self.cupsd.wait_job(job)
        self.assertEqual(state, "completed", "job %s did not complete\n%s" % (job, self.cupsd.error_log()))
        with open(self.device, "rb") as f:
            stream = harness.JobStream(f.read())
        why = "\n".join(stream.problems_with_wrapper())
        self.assertFalse(why, why + "\n" + self.cupsd.error_log())
        return stream


def job_options(options):
    """What of the print dialog's CUPS options travels with lp: the panels'
    own PPD options; the rest of the ticket is the print system's."""
    return {k: v for k, v in options.items() if not k.startswith("com.apple.")}


def main(pdehost, bundle, panel):
    """Runs the road tests of a module, or skips them (status 77) when the
    tools, the filter, pdehost or the panel's bundle are missing."""
    harness.require_filter()
    harness.require_tools("cupsd", "lpadmin", "lp", "lpstat", "gs")
    if not (os.access(pdehost, os.X_OK) and os.path.isdir(bundle)):
        print("SKIP: pdehost or the %s bundle is not built" % panel)
        sys.exit(harness.SKIP)
    unittest.main(module="__main__", verbosity=2)
