#!/usr/bin/env python3
"""A private cupsd on a loopback port prints through the sample PPD to a
file: device; the file must hold what the printer would receive.

Run inside tests/netns/netns-run: cupsd listens on 127.0.0.1 of a private
network namespace only.
"""

import glob
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import hexed  # noqa: E402

PAGES = 6

# Values that lp would turn into numbers are avoided for the hexadecimal
# texts: "0042" would reach the filter as 42.
JOB_CASES = [
    ("switches come from CUPS as true and false", "V380", {
        "TSCollate": "True", "Offset": "False", "DivideOutput": "True",
        "OutputMethod": "Off", "PP-Enable_12": "True",
    }, [
        "@PJL SET TSCOLLATE = ON",
        "@PJL SET TSOFFSET = OFF",
        "@PJL SET TSOUTPUT = PRINT",
        "@PJL SET TSDIVIDEOUTPUT = ON",
        "@PJL SET TSPERPAGE12 = ON",
    ], False),
    ("secure print with encoded and enciphered texts", "V320s", {
        "OutputMethod": "Secure", "SecureHidePass": "True",
        "SecureName": hexed("Desk 7"), "SecureKey": "4B455931",
        "JobNameType": "Input", "JobName": hexed("Budget"),
        "com.apple.print.JobInfo.PMJobName": "budget report.ps",
    }, [
        '@PJL SET TSJOBNAME = "Budget"',
        '@PJL SET TSDOCNAME = "budget report.ps"',
        "@PJL SET TSOUTPUT = SECURE",
        '@PJL SET TSSECUREID = "Desk 7"',
        '@PJL SET TSSECUREPASS = "4B455931"',  # AES: upper-case hexadecimal
        "@PJL SET TSSECUREHIDE = ON",
    ], False),
    ("spooled booklet job", "V380", {
        "TSDuplex": "BookletL", "Binding": "Long", "TSCollate": "True",
        "com.apple.print.PrintSettings.PMTotalBeginPages..n.": str(PAGES),
    }, ["@PJL SET TSCOLLATE = ON"], True),
]


class CupsdJobTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = harness.PrivateRoot("tessaro-cupsd-")
        cls.cupsd = harness.PrivateCupsd(cls.root)
        try:
            cls.doc = os.path.join(cls.root.path, "sample.ps")
            harness.make_sample(cls.doc, PAGES, "Cupsd")
            os.chmod(cls.doc, 0o644)
            cls.cupsd.start()
            cls.queues = {}
            for model in harness.MODELS:
                key = model.split()[-1]
                cls.queues[key] = (key, cls.cupsd.add_queue(key, harness.ppd_path(model)))
        except BaseException:
            cls.cupsd.stop()
            cls.root.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.cupsd.stop()
        cls.root.cleanup()

    def print_job(self, queue_key, options, copies=1):
        queue, device_file = self.queues[queue_key]
        if os.path.exists(device_file):
            os.unlink(device_file)
        job = self.cupsd.submit(queue, self.doc, options, copies)
        state = self.cupsd.wait_job(job)
        self.assertEqual(state, "completed", "job %s did not complete\n%s"
                         % (job, self.cupsd.error_log()))
        self.assertTrue(os.path.exists(device_file), "the file device received nothing\n%s"
                        % self.cupsd.error_log())
        with open(device_file, "rb") as f:
            return harness.JobStream(f.read())

    def test_jobs_reach_the_printer_with_their_header(self):
        for name, queue, options, expected, spooled in JOB_CASES:
            with self.subTest(name):
                stream = self.print_job(queue, options)
                why = "\n".join(stream.problems_with_wrapper())
                self.assertFalse(why, why + "\n" + self.cupsd.error_log())
                lines = stream.header_lines()
                shown = "\n".join(lines)
                positions = []
                for want in expected:
                    self.assertIn(want, lines, "header line %r missing; header was:\n%s\n%s"
                                  % (want, shown, self.cupsd.error_log(30)))
                    positions.append(lines.index(want))
                self.assertEqual(positions, sorted(positions),
                                 "header lines out of serial order:\n" + shown)
                pages, rc, log = harness.rendered_pages(stream.postscript, self.root.path)
                self.assertEqual(rc, 0, "Ghostscript failed on the job's PostScript:\n" + log)
                if spooled:
                    # A booklet puts two pages on each sheet side.
                    self.assertGreaterEqual(pages, 1, "no page rendered:\n" + log)
                    self.assertLess(pages, PAGES, "booklet sheet sides:\n" + log)
                else:
                    self.assertEqual(stream.page_comments(), PAGES)
                    self.assertEqual(pages, PAGES, "pages rendered:\n" + log)

    def test_copies_with_and_without_collate(self):
        """lp -n 3: collated copies of a laid-out job are three complete
        booklets, each behind its own cover; uncollated copies, and the
        copies of a plain job, are the printer's (the job goes out once)."""
        booklet = {"TSDuplex": "BookletL", "Binding": "Long", "FrontCoverPage": "True",
                   "FrontCoverOption": "PrintedSingle", "FrontCoverTray": "Tray5"}

        def printed(options, copies):
            stream = self.print_job("V380", options, copies)
            why = "\n".join(stream.problems_with_wrapper())
            self.assertFalse(why, why + "\n" + self.cupsd.error_log())
            return harness.printed_sides(stream.postscript, self.root.path)

        one, one_log = printed(booklet, 1)
        self.assertEqual(sorted(p for side in one for p in side), list(range(1, PAGES + 1)))
        covers = sum(1 for e in one_log if e != "SIDE" and e.get("MediaPosition") == "38")
        self.assertEqual(covers, 1, one_log)

        sides, log = printed(dict(booklet, collate="true"), 3)
        self.assertEqual(sides, one * 3, "three complete booklets")
        self.assertEqual(
            sum(1 for e in log if e != "SIDE" and e.get("MediaPosition") == "38"), 3,
            "each booklet feeds its cover from the cover tray: %s" % log)
        self.assertEqual(harness.requested(log, "NumCopies"), "1")

        sides, log = printed(dict(booklet, collate="false"), 3)
        self.assertEqual(sides, one, "the booklet goes out once")
        self.assertEqual(harness.requested(log, "NumCopies"), "3")

        for collate in ("false", "true"):
            with self.subTest(plain_collate=collate):
                sides, log = printed({"collate": collate}, 3)
                self.assertEqual(sides, [[p] for p in range(1, PAGES + 1)])
                self.assertEqual(harness.requested(log, "NumCopies"), "3")
                self.assertEqual(harness.requested(log, "Collate"), collate)

    def test_spool_files_are_removed_after_the_job(self):
        self.print_job("V380", {"TSDuplex": "BookletR", "Binding": "Long"})
        left = []
        for folder in (self.root.tmp, os.path.join(self.cupsd.base, "spool", "tmp")):
            left += glob.glob(os.path.join(folder, "*Spool*"))
        self.assertEqual(left, [], "spool files left behind")


if __name__ == "__main__":
    harness.require_filter()
    harness.require_tools("cupsd", "lpadmin", "lp", "lpstat", "gs")
    unittest.main(verbosity=2)
