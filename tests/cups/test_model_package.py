#!/usr/bin/env python3
"""The sample model package: the PPDs pass cupstestppd, name the supported
models, carry every option the filter reads; the table file has an item for
every option of the built-in panel rows; and the files are what the generator
writes."""

import filecmp
import os
import plistlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# Options the filter's own code reads, with the choices it tells apart.
FILTER_OPTIONS = {
    "Rotate180": ["True", "False"],
    "TSCollate": ["True", "False"],
    "TSBorderLine": ["True", "False"],
    "WoLEnable": ["True", "False"],
    "TSDocumentOrientation": ["1", "2", "4"],
    "TSDuplex": ["Single", "Double", "BookletL", "BookletR", "BookletU", "BookletD"],
    "Binding": ["Long", "Short"],
    "Combination": ["1x2", "2x2", "3x3", "4x4"],
    "FrontCoverPage": ["True", "False"],
    "FrontCoverOption": ["Off", "BlankPrinter", "PrintedSingle", "PrintedDouble"],
    "BackCoverPage": ["True", "False"],
    "BackCoverOption": ["Off", "BlankPrinter", "PrintedSingle", "PrintedDouble"],
    "OHPInterleave": ["True", "False"],
    "OHPInterOption": ["Off", "BlankPrinter", "PrintedSingle"],
    "FrontCoverTray": ["Tray1", "Tray2", "Tray3", "Tray4", "Tray5", "Manual"],
    "BackCoverTray": ["Tray1", "Tray2", "Tray3", "Tray4", "Tray5", "Manual"],
    "OHPOpTray": ["Tray1", "Tray2", "Tray3", "Tray4", "Tray5", "Manual"],
    "TSInputSlot": ["Tray1", "Tray2", "Tray3", "Tray4", "Tray5", "Manual"],
    "MediaType": [],
    "PageSize": [],
}

BUILT_IN_ROWS = {
    "GENERAL": ["jp.tessaro.printers.loginName", "JobNameType",
                "com.apple.print.JobInfo.PMJobName"],
    "Output": ["TSCollate", "Offset", "OutputMethod", "SendEMail", "TSAuthentication",
               "TSSection", "CertServerType", "CertServerNum"],
    "Finishing": ["ImageShift", "Chapter", "DivideOutput", "EdgeMatching"],
    "PerPage": ["PP-Enable_%02d" % i for i in range(1, 31)],
    "Stamp": ["CopyProtectSet", "DateTimeSet", "DtstpColorOption", "DtstpDateOption",
              "DtstpPageOption", "DtstpPositionOption", "DtstpTimeOption", "JimonCharacter",
              "JimonBackPatternOption", "JimonJobIDSet", "JimonDateTimeSet",
              "JimonModeHideOption", "JimonNumberingSet", "JimonPattern", "JimonTextSet",
              "PageColorOption", "PageNumberSet", "PagePositionOption", "HeaderFooterSet",
              "HFRecallOption", "HFPrintInHeaderSet", "HFPrintInFooterSet",
              "HFNumberingOption", "HFPageOption", "HFColorOption", "HeaderFooterStartNum",
              "HFNumberingOption_01"],
}


def ppd_options(path):
    """{option keyword: [choice keywords]} and the header keywords of a PPD."""
    options, header = {}, {}
    current = None
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("*OpenUI *"):
                current = line[len("*OpenUI *"):].split("/")[0].split(":")[0]
                options[current] = []
            elif line.startswith("*CloseUI:"):
                current = None
            elif current and line.startswith("*%s " % current):
                options[current].append(line[len(current) + 2:].split("/")[0].split(":")[0])
            elif not current and line.startswith("*") and ": " in line:
                k, v = line[1:].split(": ", 1)
                header.setdefault(k, v)
    return options, header


class ModelPackageTest(unittest.TestCase):
    def test_ppds_pass_cupstestppd(self):
        for model in harness.MODELS:
            with self.subTest(model):
                p = subprocess.run(["cupstestppd", "-I", "filters", harness.ppd_path(model)],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                self.assertEqual(p.returncode, 0, p.stdout.decode("latin-1"))

    def test_ppds_name_the_model_and_the_filter(self):
        for model in harness.MODELS:
            with self.subTest(model):
                options, header = ppd_options(harness.ppd_path(model))
                self.assertEqual(header.get("Manufacturer"), '"TESSARO"')
                self.assertEqual(header.get("ModelName"), '"%s"' % model)
                self.assertEqual(header.get("cupsFilter"),
                                 '"application/vnd.cups-postscript 0 psToTSZelPS"')
                for option, choices in FILTER_OPTIONS.items():
                    self.assertIn(option, options, "option %s missing" % option)
                    missing = [c for c in choices if c not in options[option]]
                    self.assertEqual(missing, [], "choices of %s missing" % option)
                text = open(harness.ppd_path(model), encoding="latin-1").read()
                self.assertIn("*OpenGroup: Tray/", text)
                # CUPS writes every option's code into the setup: only the
                # body tray may carry tray-selection code.
                for option in ("FrontCoverTray", "BackCoverTray", "OHPOpTray"):
                    for line in text.splitlines():
                        if line.startswith("*%s " % option):
                            self.assertTrue(line.endswith(': ""'), line)

    def test_table_file_has_an_item_for_every_built_in_option(self):
        path = os.path.join(harness.model_dir(), "Plist", "FilterCustomize.plist")
        with open(path, "rb") as f:
            tables = plistlib.load(f)
        components = tables["PDL_Compornents"]
        # The table's own rows: the built-in ones and the name-server switch.
        reserve = tables["Reserve"]
        for panel, names in BUILT_IN_ROWS.items():
            with self.subTest(reserve=panel):
                self.assertIn(panel, reserve["PDEName"])
                self.assertEqual(reserve["JobTicketName"][panel][:len(names)], names)
        self.assertIn("NameServerEnable", reserve["JobTicketName"]["Output"])
        for panel in reserve["PDEName"]:
            for name in reserve["JobTicketName"][panel]:
                self.assertIn(name, components.get(panel, {}), "row item without an entry")
        for panel, names in BUILT_IN_ROWS.items():
            for name in names:
                with self.subTest(panel=panel, option=name):
                    item = components.get(panel, {}).get(name)
                    self.assertIsNotNone(item, "no item")
                    self.assertIn(item.get("PDL_Type"), ("PJL", "PS"))
                    self.assertTrue(item.get("Syntax"), "no entries")
        for key in ("JobTicketEncodeType", "JobTicketAesType"):
            self.assertTrue(tables.get(key), key)
        # The models encipher every secret with AES.
        self.assertEqual(tables["JobTicketDesType"], [])
        for name in ("SecureKey", "UserKey", "SectionKey"):
            self.assertIn(name, tables["JobTicketAesType"])
        for key in ("JobTicketDesType", "JobTicketAesType"):
            self.assertTrue(set(tables[key]) <= set(tables["JobTicketEncodeType"]),
                            key + " names an option that is not encoded")

    def test_files_are_what_the_generator_writes(self):
        gen = os.path.join(harness.source_root(), "model", "tools", "gen_model.py")
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, gen, "--out", out], check=True)
            names = [m.replace(" ", "_") + ".ppd" for m in harness.MODELS]
            names.append(os.path.join("Plist", "FilterCustomize.plist"))
            for name in names:
                with self.subTest(name):
                    self.assertTrue(filecmp.cmp(os.path.join(out, name),
                                                os.path.join(harness.model_dir(), name),
                                                shallow=False),
                                    "%s differs from the generator's output: run "
                                    "model/tools/gen_model.py" % name)


if __name__ == "__main__":
    harness.require_tools("cupstestppd")
    unittest.main(verbosity=2)
