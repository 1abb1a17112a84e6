#!/usr/bin/env python3
"""From the Output pane's job-option dialogs to the printer's PJL header: a
scripted person opens secure print, user authentication or account track
in pdehost (or meets the print-time pop-up when printing), types the values,
and the CUPS options of the job go through a private cupsd with lp to the
filter. Passwords travel enciphered in the ticket and the options, appear in
no summary, and reach the PJL as the table file says: the ones it lists for
AES stay enciphered there, the IDs and names are written plain.

Run inside tests/netns/netns-run: cupsd listens on 127.0.0.1 of a private
network namespace only.
"""

import os
import plistlib
import shutil
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.environ.get("TESSARO_SOURCE_ROOT", ""), "tests", "support"))
import print_road  # noqa: E402
from print_road import harness  # noqa: E402

PDEHOST = os.environ.get("TESSARO_PDEHOST", "")
BUNDLE = os.environ.get("TESSARO_OUTPUT_BUNDLE", "")
MODEL = "TESSARO veltra V380"
QUEUE = "Office"
SIG = "TSOp"


def sections(text):
    """pdehost's output by section ("calls", "summary", "ticket", ...)."""
    out, name = {}, None
    for line in text.splitlines():
        if line.startswith("# "):
            name = line[2:]
            out[name] = []
        elif name:
            out[name].append(line)
    return out


def drawn_share(path):
    """The share of pixels of an 8-bit RGB or RGBA PNG that differ from its
    first pixel: near 0 for a picture that went blank."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, bpp = 8, b"", 0, 0, 4
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise AssertionError("%s: not 8-bit RGB or RGBA" % path)
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    first = rows[0][:bpp]
    differ = sum(1 for row in rows for x in range(0, stride, bpp) if row[x:x + bpp] != first)
    return differ / float(width * height)


class JobDialogRoads(print_road.CupsdRoad):
    MODEL = MODEL
    DOCUMENTS = (2,)

    def setUp(self):
        self.sysroot = os.path.join(self.root.path, "sysroot")
        package = os.path.join(self.sysroot, "Library", "Printers", "TESSARO", "V380")
        if not os.path.isdir(package):
            shutil.copytree(harness.model_dir(), package)
        self.admin = os.path.join(self.sysroot, "Library", "Preferences",
                                  "jp.tessaro.printers.V380.%s.plist" % QUEUE)
        os.makedirs(os.path.dirname(self.admin), exist_ok=True)
        self.set_policies({})

    def set_policies(self, policies):
        with open(self.admin, "wb") as f:
            plistlib.dump(policies, f)

    def set_variant(self, kind, variant):
        """The private package's customization list names the kind's variant
        (None: the sample's own list back)."""
        path = os.path.join(self.sysroot, "Library", "Printers", "TESSARO", "V380", "Plist", "PDECustomize.plist")
        shutil.copy(os.path.join(harness.model_dir(), "Plist", "PDECustomize.plist"), path)
        if variant:
            with open(path, "rb") as f:
                root = plistlib.load(f)
            root["Output"][kind]["DialogType"] = variant
            with open(path, "wb") as f:
                plistlib.dump(root, f)

    def dialog(self, *args, model=MODEL):
        """Runs the print dialog with the Output panel; returns its output by
        section and the whole text for messages."""
        env = dict(self.root.env())
        env["TESSARO_SYSROOT"] = self.sysroot
        env["TESSARO_STRICT"] = "1"
        cmd = [PDEHOST, "--bundle", BUNDLE, "--ppd", harness.ppd_path(model), "--queue", QUEUE,
               "--device-uri", "usb://TESSARO/V380"] + list(args)
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=60)
        text = p.stdout.decode("utf-8", "replace")
        self.assertEqual(p.returncode, 0, "pdehost failed (%d):\n%s" % (p.returncode, text))
        return sections(text), text

    def options_of(self, out):
        return dict(line.split("=", 1) for line in out.get("cups options", []) if "=" in line)

    def header(self, out):
        stream = self.print_with(print_road.job_options(self.options_of(out)), 2)
        return stream.header_lines()

    def assert_password_line(self, lines, out, key, line, secret):
        """The table file has the printer take this password AES-enciphered:
        the header carries the ticket's enciphered value, never the clear text."""
        enciphered = self.options_of(out).get(key, "")
        self.assertRegex(enciphered, "^[0-9A-F]{32,}$")
        self.assertIn('@PJL SET %s = "%s"' % (line, enciphered), lines)
        self.assertFalse([l for l in lines if secret in l], "\n".join(lines))

    def assert_secret_hidden(self, out, text, secret):
        """The secret is in no summary line, no ticket entry, no CUPS option."""
        for name in ("summary", "ticket", "cups options"):
            hits = [line for line in out.get(name, []) if secret in line]
            self.assertFalse(hits, "%r shows in the %s:\n%s" % (secret, name, text))

    def test_secure_print_id_and_password_reach_the_pjl(self):
        out, text = self.dialog(
            "--choose", SIG + ":1002=2",
            "--in", "SecurePrint2M", "--type", SIG + ":16002=4321", "--type", SIG + ":16004=86420",
            "--snapshot", os.path.join(self.root.path, "secure.png"), "--answer", "SecurePrint2M=OK")
        options = self.options_of(out)
        self.assertEqual(options.get("OutputMethod"), "Secure", text)
        self.assert_secret_hidden(out, text, "86420")
        self.assertTrue(os.path.getsize(os.path.join(self.root.path, "secure.png")) > 1000)
        lines = self.header(out)
        self.assertIn("@PJL SET TSOUTPUT = SECURE", lines)
        self.assertIn('@PJL SET TSSECUREID = "4321"', lines)
        self.assert_password_line(lines, out, "SecureKey", "TSSECUREPASS", "86420")

    def test_the_password_only_variant_with_its_hide_switch(self):
        """V320s: the password pair of 1P, typed into the masked field with
        the hide switch on, reaches the job's options enciphered."""
        out, text = self.dialog(
            "--choose", SIG + ":1002=2",
            "--in", "SecurePrint1P", "--check", SIG + ":5003=1", "--type", SIG + ":5006=97531",
            "--answer", "SecurePrint1P=OK", model="TESSARO veltra V320s")
        options = self.options_of(out)
        self.assertEqual(options.get("OutputMethod"), "Secure", text)
        self.assertEqual(options.get("SecureHidePass"), "True", text)
        self.assertRegex(options.get("SecureKey", ""), "^[0-9A-F]{32,}$")
        self.assert_secret_hidden(out, text, "97531")

    def test_user_authentication_reaches_the_pjl(self):
        out, text = self.dialog(
            "--check", SIG + ":1004=1",
            "--in", "Authentication1M", "--choose", SIG + ":9001=2", "--type", SIG + ":9003=suzuki",
            "--type", SIG + ":9005=Pa55word", "--answer", "Authentication1M=OK")
        self.assertEqual(self.options_of(out).get("TSAuthentication"), "True", text)
        self.assert_secret_hidden(out, text, "Pa55word")
        lines = self.header(out)
        self.assertIn("@PJL SET TSAUTHUSER = USER", lines)
        self.assertIn('@PJL SET TSAUTHNAME = "suzuki"', lines)
        self.assert_password_line(lines, out, "UserKey", "TSAUTHPASS", "Pa55word")

    def test_account_track_reaches_the_pjl(self):
        out, text = self.dialog(
            "--check", SIG + ":1005=1",
            "--in", "AccountTrack1M", "--type", SIG + ":10002=sales", "--type", SIG + ":10004=7531",
            "--answer", "AccountTrack1M=OK")
        self.assertEqual(self.options_of(out).get("TSSection"), "True", text)
        self.assert_secret_hidden(out, text, "7531")
        lines = self.header(out)
        self.assertIn('@PJL SET TSACCOUNTNAME = "sales"', lines)
        self.assert_password_line(lines, out, "SectionKey", "TSACCOUNTPASS", "7531")

    def test_the_print_time_popup_asks_and_its_cancel_stops_the_job(self):
        self.set_policies({"PopupAuthentication": "True"})
        out, text = self.dialog(
            "--print", "--in", "Popup1M", "--type", SIG + ":13005=tanaka", "--type", SIG + ":13007=Kagi9",
            "--snapshot", os.path.join(self.root.path, "popup.png"), "--answer", "Popup1M=OK")
        self.assertEqual(out.get("dialogs"), ["dialog Popup1M"], text)
        self.assertEqual(out.get("print"), ["printed"], text)
        self.assert_secret_hidden(out, text, "Kagi9")
        lines = self.header(out)
        self.assertIn('@PJL SET TSAUTHNAME = "tanaka"', lines)
        self.assert_password_line(lines, out, "UserKey", "TSAUTHPASS", "Kagi9")

        out, text = self.dialog("--print", "--in", "Popup1M", "--type", SIG + ":13007=Kagi9",
                                "--answer", "Popup1M=Cancel")
        self.assertEqual(out.get("dialogs"), ["dialog Popup1M"], text)
        self.assertEqual(out.get("print"), ["refused"], text)
        self.assert_secret_hidden(out, text, "Kagi9")

    def test_secure_print_asked_at_print_time_under_the_policy(self):
        self.set_policies({"PopupSecurePrint": "True"})
        out, text = self.dialog(
            "--choose", SIG + ":1002=2", "--in", "SecurePrint2M", "--type", SIG + ":16002=1111",
            "--answer", "SecurePrint2M=OK",
            "--print", "--in", "SecurePrint2M", "--type", SIG + ":16004=2468", "--answer", "SecurePrint2M=OK")
        self.assertEqual(out.get("dialogs"), ["dialog SecurePrint2M"] * 2, text)
        self.assertEqual(out.get("print"), ["printed"], text)
        self.assert_secret_hidden(out, text, "2468")
        lines = self.header(out)
        self.assertIn('@PJL SET TSSECUREID = "1111"', lines)
        self.assert_password_line(lines, out, "SecureKey", "TSSECUREPASS", "2468")

    def test_every_dialog_variant_draws(self):
        """--snapshot of each variant as the pane or the print opens it."""
        pictures = os.path.join(self.root.path, "pictures")
        os.makedirs(pictures, exist_ok=True)
        shot = lambda name: os.path.join(pictures, name + ".png")
        opened = [
            ("TESSARO veltra V380", None, ["--choose", SIG + ":1002=2", "--in", "SecurePrint2M"], "SecurePrint2M"),
            ("TESSARO veltra V320", None, ["--choose", SIG + ":1002=2", "--in", "SecurePrint1M"], "SecurePrint1M"),
            ("TESSARO veltra V320s", None, ["--choose", SIG + ":1002=2", "--in", "SecurePrint1P"], "SecurePrint1P"),
            (MODEL, None, ["--check", SIG + ":1004=1", "--in", "Authentication1M"], "Authentication1M"),
            (MODEL, None, ["--check", SIG + ":1005=1", "--in", "AccountTrack1M"], "AccountTrack1M"),
            (MODEL, ("AccountTrack", "1P"), ["--check", SIG + ":1005=1", "--in", "AccountTrack1P"], "AccountTrack1P"),
            (MODEL, {"PopupAuthentication": "True", "PopupAccountTrack": "True"}, ["--print", "--in", "Popup1M"],
             "Popup1M"),
        ]
        try:
            for model, setting, args, window in opened:
                with self.subTest(window=window):
                    self.set_variant(*(setting if isinstance(setting, tuple) else (None, None)))
                    self.set_policies(setting if isinstance(setting, dict) else {})
                    out, text = self.dialog(*(args + ["--snapshot", shot(window), "--answer", window + "=Cancel"]),
                                            model=model)
                    self.assertIn("dialog " + window, out.get("dialogs", []), text)
                    self.assertGreater(drawn_share(shot(window)), 0.02, window + " drew nearly nothing")
            # The server dialog opens from the authentication dialog's button.
            self.set_variant(None, None)
            self.set_policies({})
            out, text = self.dialog("--check", SIG + ":1004=1", "--in", "Authentication1M", "--check", SIG + ":9100=1",
                                    "--answer", "Authentication1M=Cancel",
                                    "--in", "ServerSet1M", "--snapshot", shot("ServerSet1M"), "--answer", "ServerSet1M=OK")
            self.assertEqual(out.get("dialogs"), ["dialog Authentication1M", "dialog ServerSet1M"], text)
            self.assertGreater(drawn_share(shot("ServerSet1M")), 0.02)
        finally:
            self.set_variant(None, None)


if __name__ == "__main__":
    print_road.main(PDEHOST, BUNDLE, "Output")
