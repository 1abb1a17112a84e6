#!/usr/bin/env python3
"""cupsfilter with the sample PPDs: CUPS's own filters feed psToTSZelPS, which
must write the PJL wrapper, the header lines the table file gives for the
job's options (in serial order), and every page of the document."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import hexed  # noqa: E402

PAGES = 5

# (name, options, header lines expected in this order, lines that must not appear)
HEADER_CASES = [
    ("plain values, by value and single entries", {
        "TSCollate": "True", "Offset": "False", "OutputMethod": "Wait",
        "CertServerType": "LDAP", "CertServerNum": "3", "JobNameType": "Auto",
        "com.apple.print.JobInfo.PMJobName": "Quarterly Report",
    }, [
        '@PJL SET TSJOBNAME = "Quarterly Report"',
        '@PJL SET TSDOCNAME = "Quarterly Report"',
        "@PJL SET TSCOLLATE = ON",
        "@PJL SET TSOFFSET = OFF",
        "@PJL SET TSOUTPUT = HOLD",
        "@PJL SET TSAUTHSERVERTYPE = LDAP",
        "@PJL SET TSAUTHSERVERNUM = 3",
    ], []),
    ("hexadecimal texts", {
        "JobNameType": "Input", "JobName": hexed("Entered Name"),
        "OutputMethod": "Store", "BoxName": hexed("Box A"), "BoxNumber": hexed("0042"),
    }, [
        '@PJL SET TSJOBNAME = "Entered Name"',
        "@PJL SET TSOUTPUT = STORE",
        '@PJL SET TSBOXNAME = "Box A"',
        '@PJL SET TSBOXNUMBER = "0042"',
    ], []),
    ("pieces fill arguments but do not make an item present", {
        "jp.tessaro.printers.loginName": "alice", "JobNameType": "Auto",
        "com.apple.print.JobInfo.PMJobName#01": "Annual ",
        "com.apple.print.JobInfo.PMJobName#02": "Summary",
    }, [
        '@PJL SET TSUSERLOGIN = "alice"',
        '@PJL SET TSJOBNAME = "Annual Summary"',
    ], ["TSDOCNAME"]),
    ("enciphered values are passed on, not deciphered", {
        "OutputMethod": "Secure", "SecureHidePass": "True",
        "SecureName": hexed("Sec1"), "SecureKey": "41424344",
        "TSAuthentication": "True", "UserType": "User",
        "UserName": hexed("bob"), "UserKey": "0a1b2c3d4e5f",
        "TSSection": "True", "SectionName": hexed("Sales"), "SectionKey": "C0FFEE00",
    }, [
        "@PJL SET TSOUTPUT = SECURE",
        '@PJL SET TSSECUREID = "Sec1"',
        '@PJL SET TSSECUREPASS = "41424344"',  # AES: upper-case hexadecimal
        "@PJL SET TSSECUREHIDE = ON",
        "@PJL SET TSAUTHUSER = USER",
        '@PJL SET TSAUTHNAME = "bob"',
        '@PJL SET TSAUTHPASS = "0A1B2C3D4E5F"',  # AES: upper-case hexadecimal
        '@PJL SET TSACCOUNTNAME = "Sales"',
        '@PJL SET TSACCOUNTPASS = "C0FFEE00"',
    ], []),
    ("a secure job with a password and no ID is still held", {
        "OutputMethod": "Secure", "SecureHidePass": "True", "SecureKey": "41424344",
    }, [
        "@PJL SET TSOUTPUT = SECURE",
        '@PJL SET TSSECUREPASS = "41424344"',
        "@PJL SET TSSECUREHIDE = ON",
    ], ["TSSECUREID", "TSOUTPUT = PRINT"]),
    ("complex fallbacks, empty entries, page lists and stamps", {
        "OutputMethod": "Secure", "SecureName": hexed("Sec2"), "SecureKey": "5A5A",
        "TSAuthentication": "True", "UserType": "Public",
        "SendEMail": "False", "EmailAddress": hexed("a@example.invalid"),
        "Chapter": "True", "PageNumberCount": "3",
        "PageNumber_1": "1", "PageNumber_2": "5-7", "PageNumber_3": "12",
        "PP-Enable_05": "True", "PP-Enable_06": "False",
        "CopyProtectSet": "True", "CopyProtectOption": "StampRepeat",
        "DtstpColorOption": "Red", "HeaderFooterStartNum": "100",
    }, [
        "@PJL SET TSOUTPUT = SECURE",
        '@PJL SET TSSECUREID = "Sec2"',
        '@PJL SET TSSECUREPASS = "5A5A"',
        "@PJL SET TSAUTHUSER = PUBLIC",
        "@PJL SET TSCHAPTER = ON",
        '@PJL SET TSCHAPTERPAGES = "1,5-7,12"',
        "@PJL SET TSPERPAGE05 = ON",
        "@PJL SET TSCOPYPROTECT = STAMPREPEAT",
        "@PJL SET TSDATETIMECOLOR = Red",
        "@PJL SET TSHFSTARTNUMBER = 100",
    ], ["@PJL SET TSSECUREHIDE = ON", "TSMAILADDRESS", "TSPERPAGE06"]),
    ("the name-server block", {
        "NameServerEnable": "True", "NameServerType": "Dynamic", "NameServerPublic": "false",
        "NameServerScreenID": "S1", "NameServerItemCount": "1",
        "NameServerItemID_1": "ID1", "NameServerItemNumber_1": "1=616263",
    }, [
        "@PJL SET TSQUORSET = ON",
        '@PJL SET TSQUORSETSCREENID = "S1"',
        "@PJL SET TSQUORSETCONTNUM = 1",
        '@PJL SET TSQUORSETCONTID1 = "ID1"',
        '@PJL SET TSQUORSETSTING1 = "616263"',
    ], []),
    ("a missing argument writes nothing for its entry", {
        "SendEMail": "True", "TSCollate": "False",
    }, ["@PJL SET TSCOLLATE = OFF"], ["TSMAILADDRESS"]),
]


class CupsfilterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = harness.PrivateRoot("tessaro-cupsfilter-")
        cls.doc = os.path.join(cls.root.path, "sample.ps")
        harness.make_sample(cls.doc, PAGES, "Cupsfilter")

    @classmethod
    def tearDownClass(cls):
        cls.root.cleanup()

    def run_job(self, options, model="TESSARO veltra V380"):
        data, err, rc = harness.run_cupsfilter(self.root, harness.ppd_path(model), self.doc,
                                               options)
        self.assertEqual(rc, 0, "cupsfilter failed with status %d:\n%s" % (rc, err[-3000:]))
        self.assertTrue(data, "cupsfilter wrote nothing:\n%s" % err[-3000:])
        return harness.JobStream(data), err

    def assertHeader(self, stream, expected, absent, err):
        lines = stream.header_lines()
        shown = "\n".join(lines)
        positions = []
        for want in expected:
            self.assertIn(want, lines, "header line %r missing; header was:\n%s\n--- stderr tail\n%s"
                          % (want, shown, err[-1500:]))
            positions.append(lines.index(want))
        self.assertEqual(positions, sorted(positions),
                         "header lines out of serial order; header was:\n%s" % shown)
        for bad in absent:
            hits = [l for l in lines if bad in l]
            self.assertFalse(hits, "unexpected header line(s) %r; header was:\n%s" % (hits, shown))

    def test_header_lines_from_table_file(self):
        for name, options, expected, absent in HEADER_CASES:
            with self.subTest(name):
                stream, err = self.run_job(options)
                self.assertEqual(stream.problems_with_wrapper(), [])
                self.assertHeader(stream, expected, absent, err)

    def test_pages_pass_through_whole(self):
        stream, err = self.run_job({"TSCollate": "True"})
        self.assertEqual(stream.problems_with_wrapper(), [])
        self.assertEqual(stream.page_comments(), PAGES,
                         "page comments in the PostScript part")
        pages, rc, log = harness.rendered_pages(stream.postscript, self.root.path)
        self.assertEqual(rc, 0, "Ghostscript failed on the PostScript part:\n" + log)
        self.assertEqual(pages, PAGES, "pages rendered by Ghostscript:\n" + log)

    def test_every_model_uses_the_same_table_file(self):
        options = {"TSCollate": "True", "OutputMethod": "ProofMode"}
        for model in harness.MODELS:
            with self.subTest(model):
                stream, err = self.run_job(options, model)
                self.assertEqual(stream.problems_with_wrapper(), [])
                self.assertHeader(stream, ["@PJL SET TSCOLLATE = ON",
                                           "@PJL SET TSOUTPUT = PROOF"], [], err)

    def test_feature_code_replaced_from_table_file(self):
        stream, err = self.run_job({"EdgeMatching": "True"})
        ps = stream.postscript.decode("latin-1")
        start = ps.find("%%BeginFeature: *EdgeMatching True")
        self.assertGreaterEqual(start, 0, "no EdgeMatching feature in the stream")
        end = ps.find("%%EndFeature", start)
        feature = ps[start:end]
        self.assertIn("userdict /TSEdgeMatching (on) put", feature,
                      "the table file's code is missing:\n" + feature)
        self.assertNotIn("userdict /TSEdgeMatching true put", feature,
                         "the PPD's own code is still there:\n" + feature)


if __name__ == "__main__":
    harness.require_filter()
    harness.require_tools("cupsfilter", "gs")
    unittest.main(verbosity=2)
