#!/usr/bin/env python3
"""From the Output pane to the printer's PJL header: a scripted person works
the pane and the dialogs it opens in pdehost, the print dialog's CUPS options
go through cupsfilter and the PPD's own filter chain to our filter, and the
job stream's header is checked: store in box, e-mail notice, job name, and a
secure-print password that survives a new administrator passphrase.
"""

import os
import plistlib
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("TESSARO_SOURCE_ROOT", ""), "tests", "cups"))
import harness  # noqa: E402

PDEHOST = os.environ.get("TESSARO_PDEHOST", "")
BUNDLE = os.environ.get("TESSARO_OUTPUT_BUNDLE", "")
MODEL = "TESSARO veltra V380"
PAGES = 2
# Rows of the detail-settings outline for the V380 (one per dialog, collapsed).
JOB_NAME_ROW, ADMIN_ROW = 3, 8


class OutputRoad(unittest.TestCase):
    def setUp(self):
        self.root = harness.PrivateRoot("tessaro-output-road-")
        self.root.mkdir("sysroot/Library/Preferences")
        self.root.mkdir("home/Library/Preferences", 0o700)
        self.doc = os.path.join(self.root.path, "doc.ps")
        harness.make_sample(self.doc, PAGES, "Road")

    def tearDown(self):
        self.root.cleanup()

    def customize(self, kind, dialog_type):
        """Output/<kind>/DialogType of the private package's customization list."""
        path = os.path.join(self.root.sysroot, "Library", "Printers", "TESSARO", "V380", "Plist",
                            "PDECustomize.plist")
        with open(path, "rb") as f:
            d = plistlib.load(f)
        d["Output"].setdefault(kind, {})["DialogType"] = dialog_type
        with open(path, "wb") as f:
            plistlib.dump(d, f)

    def pdehost(self, *args):
        """The print dialog for the queue; returns (sections, output)."""
        env = dict(self.root.env(), TESSARO_STRICT="1")
        cmd = [PDEHOST, "--bundle", BUNDLE, "--ppd", harness.ppd_path(MODEL), "--queue", "Office",
               "--device-uri", "lpd://127.0.0.1/office"] + list(args)
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=60)
        text = p.stdout.decode("utf-8", "replace")
        self.assertEqual(p.returncode, 0, text)
        sections, name = {}, None
        for line in text.splitlines():
            if line.startswith("# "):
                name = line[2:]
                sections[name] = []
            elif name:
                sections[name].append(line)
        return sections, text

    def header(self, sections):
        """The PJL header lines our filter writes for the job's CUPS options."""
        options = dict(line.split("=", 1) for line in sections["cups options"] if "=" in line)
        options = {k: v for k, v in options.items() if not k.startswith("com.apple.")}
        stream, err, rc = harness.run_cupsfilter(self.root, harness.ppd_path(MODEL), self.doc, options)
        self.assertEqual(rc, 0, err)
        job = harness.JobStream(stream)
        self.assertFalse(job.problems_with_wrapper(), err)
        return job.header_lines()

    def assertInHeader(self, line, header):
        self.assertIn(line, header, "\n".join(header))

    def test_store_in_box_typed_in_its_dialog(self):
        sections, text = self.pdehost("--choose", "TSOp:1002=3", "--in", "Box1M", "--type", "TSOp:7002=Report",
                                      "--type", "TSOp:7004=12", "--answer", "Box1M=OK", "--print")
        self.assertEqual(sections["dialogs"], ["dialog Box1M"], text)
        self.assertEqual(sections["print"], ["printed"], text)
        header = self.header(sections)
        for line in ['@PJL SET TSOUTPUT = STORE', '@PJL SET TSBOXNAME = "Report"', '@PJL SET TSBOXNUMBER = "12"']:
            self.assertInHeader(line, header)

    def test_email_notice_when_the_box_is_ticked(self):
        sections, text = self.pdehost("--check", "TSOp:1003=1", "--in", "Email1MP", "--type",
                                      "TSOp:6002=ops@example.jp", "--answer", "Email1MP=OK", "--print")
        self.assertIn("SendEMail=True", sections["ticket"], text)
        self.assertInHeader('@PJL SET TSMAILADDRESS = "ops@example.jp"', self.header(sections))
        # Cancelled, the box stays clear and no address is written.
        sections, text = self.pdehost("--check", "TSOp:1003=1", "--in", "Email1MP", "--type",
                                      "TSOp:6002=ops@example.jp", "--answer", "Email1MP=Cancel", "--print")
        self.assertIn("SendEMail=False", sections["ticket"], text)
        self.assertFalse([l for l in self.header(sections) if "TSMAILADDRESS" in l])

    def test_job_name_typed_in_the_detail_settings(self):
        sections, text = self.pdehost(
            "--choose", "TSOp:1201=1",
            "--in", "DetailSet", "--choose", "TSOp:3002=%d" % JOB_NAME_ROW, "--choose", "TSOp:3003=1",
            "--answer", "DetailSet=OK",
            "--in", "JobName1P", "--choose", "TSOp:8002=2", "--type", "TSOp:8003=Quarterly Report",
            "--answer", "JobName1P=OK", "--print")
        self.assertEqual(sections["dialogs"], ["dialog DetailSet", "dialog JobName1P"], text)
        self.assertIn("JobNameType=Input", sections["ticket"], text)
        self.assertInHeader('@PJL SET TSJOBNAME = "Quarterly Report"', self.header(sections))

    def test_a_saved_password_survives_a_new_passphrase(self):
        self.customize("Admin", "3M")
        secure = ["--choose", "TSOp:1002=2", "--in", "SecurePrint2M"]

        def password_line(header):
            found = [l for l in header if l.startswith("@PJL SET TSSECUREPASS")]
            self.assertEqual(len(found), 1, "\n".join(header))
            return found[0]

        # The password kept in the user list, enciphered with the model's key.
        sections, text = self.pdehost(*secure, "--type", "TSOp:16002=1234", "--type", "TSOp:16004=4321",
                                      "--check", "TSOp:16005=1", "--answer", "SecurePrint2M=OK", "--print")
        before = password_line(self.header(sections))
        # The administrator sets a custom passphrase in the detail settings.
        sections, text = self.pdehost(
            "--choose", "TSOp:1201=1",
            "--in", "DetailSet", "--choose", "TSOp:3002=%d" % ADMIN_ROW, "--choose", "TSOp:3003=1",
            "--answer", "DetailSet=OK",
            "--in", "Admin3M", "--check", "TSOp:12012=1", "--type", "TSOp:12013=NewWord456",
            "--answer", "Admin3M=OK")
        self.assertEqual(sections["dialogs"], ["dialog DetailSet", "dialog Admin3M"], text)
        self.assertNotIn("NewWord456", text, "the passphrase is never shown")
        # The next job reads the kept password with the new key and sends it,
        # enciphered with that key, with the enciphered passphrase.
        sections, text = self.pdehost(*secure, "--answer", "SecurePrint2M=OK", "--print")
        self.assertIn("  Secure Print Password: \u2022\u2022\u2022\u2022", sections["summary"], text)
        self.assertIn("CustomAESEnable=True", sections["ticket"], text)
        after = password_line(self.header(sections))
        self.assertRegex(after, r'^@PJL SET TSSECUREPASS = "[0-9A-F]{32,}"$')
        self.assertNotEqual(before, after, "enciphered with the new passphrase")
        self.assertNotIn("4321", after)


if __name__ == "__main__":
    harness.require_filter()
    harness.require_tools("cupsfilter", "gs")
    if not (os.access(PDEHOST, os.X_OK) and os.path.isdir(BUNDLE)):
        print("SKIP: pdehost or the Output bundle is not built")
        sys.exit(harness.SKIP)
    unittest.main(verbosity=2)
