#!/usr/bin/env python3
"""From the printer's login screen to the printer's job header: the device
peer describes its middle server's login screen; at print time pdehost's
scripted person meets the dynamic name-server dialog of the Output bundle
laid out from that description, types into its entries and presses OK; the
job's options go through a private cupsd to the filter, whose PJL header
carries the name-server lines. Also: an unchanged description is not fetched
again, and a device that does not answer leaves the stored screen in use.

Run inside tests/netns/netns-run: the peer and cupsd listen on 127.0.0.1 of a
private network namespace only.
"""

import os
import plistlib
import re
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ.get("TESSARO_SOURCE_ROOT", ""), "tests", "support"))
import print_road  # noqa: E402
from print_road import harness  # noqa: E402

PDEHOST = os.environ.get("TESSARO_PDEHOST", "")
BUNDLE = os.environ.get("TESSARO_OUTPUT_BUNDLE", "")
PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "device-peer")
MODEL = "TESSARO veltra V380"
QUEUE = "Office"
ENTRY = 98000  # the tag of entry i's first value control is ENTRY + 100 * i

NS = "http://www.tessaro.example/service/LinkAPI-3-1"


def reply(root, inner):
    return ('<?xml version="1.0" encoding="utf-8"?><SOAP-ENV:Envelope '
            'xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>'
            '<m:%s xmlns:m="%s">%s</m:%s></SOAP-ENV:Body></SOAP-ENV:Envelope>' % (root, NS, inner, root))


DESCRIPTION = ('<?xml version="1.0"?>\n<DeviceDescription><SupportVersionList><ArraySize>1</ArraySize>'
               '<SupportVersion><LinkApiVersion><Major>3</Major><Minor>1</Minor></LinkApiVersion>'
               '</SupportVersion></SupportVersionList><LinkApiConfiguration><Ssl>false</Ssl>'
               '<PortNo>80</PortNo></LinkApiConfiguration></DeviceDescription>\n')
CAPABILITY = reply("AppResGetAuthCapability",
                   "<EntryEnable>true</EntryEnable><AuthType>MiddleServer</AuthType><Public>true</Public>"
                   "<MiddleServerRenewalFlag>4294967303</MiddleServerRenewalFlag>")
DEVICE_FLAG = 7  # the low 32 bits of the renewal flag above
LOGIN_SCREEN = reply(
    "AppResGetMiddleServerSetting",
    "<Language>en</Language><ControlList><ArraySize>4</ArraySize>"
    "<Control><Type>1</Type><Id>user</Id><CustomName>User</CustomName>"
    "<StringControl><Value>guest</Value><Max>32</Max></StringControl></Control>"
    "<Control><Type>1</Type><Id>pin</Id><CustomName>PIN</CustomName>"
    "<StringControl><DisplayType>2</DisplayType><Max>8</Max></StringControl></Control>"
    "<Control><Type>3</Type><Id>mono</Id><CustomName>Colour</CustomName>"
    "<ToggleControl><Value>1</Value><TrueButtonName>Mono</TrueButtonName>"
    "<FalseButtonName>Colour</FalseButtonName></ToggleControl></Control>"
    "<Control><Type>4</Type><Id>when</Id><CustomName>Deliver on</CustomName>"
    "<DateAndTimeControl><Value><Year>2026</Year><Month>12</Month><Day>24</Day></Value>"
    "<DisplayType>2</DisplayType><DefaultType>2</DefaultType></DateAndTimeControl></Control>"
    "</ControlList><Screen><Id>login</Id><Message>Sign in</Message><Type>1</Type></Screen>")


def hexed(text):
    return text.encode("utf-8").hex().upper()


class NameServerRoad(print_road.CupsdRoad):
    MODEL = MODEL
    DOCUMENTS = (2,)

    def setUp(self):
        self.fixtures = self.root.mkdir("fixtures-%s" % self._testMethodName)
        self.log = self.root.mkdir("log-%s" % self._testMethodName)
        for name, text in (("DeviceDescription", DESCRIPTION), ("AppReqGetAuthCapability", CAPABILITY),
                           ("AppReqGetMiddleServerSetting", LOGIN_SCREEN)):
            with open(os.path.join(self.fixtures, name + ".xml"), "w") as f:
                f.write(text)
        self.peer = None
        self.admin_path = os.path.join(self.root.mkdir("sysroot/Library/Preferences"),
                                       "jp.tessaro.printers.V380.%s.plist" % QUEUE)

    def tearDown(self):
        self.stop_peer()

    def start_peer(self):
        ready = os.path.join(self.root.path, "ready")
        if os.path.exists(ready):
            os.unlink(ready)
        self.peer = subprocess.Popen([sys.executable, PEER, "--fixtures", self.fixtures, "--log", self.log,
                                      "--ready", ready, "--http-port", "80"])
        for _ in range(200):
            if os.path.exists(ready):
                return
            time.sleep(0.025)
        self.fail("the device peer did not start")

    def stop_peer(self):
        if self.peer:
            self.peer.send_signal(signal.SIGKILL)
            self.peer.wait(timeout=10)
            self.peer = None

    def admin_list(self, **entries):
        with open(self.admin_path, "wb") as f:
            plistlib.dump(entries, f)

    def read_admin_list(self):
        with open(self.admin_path, "rb") as f:
            return plistlib.load(f)

    def requests(self):
        return [re.sub(r"^\d+-|\.req$", "", n) for n in sorted(os.listdir(self.log))]

    def print_time(self, actions, answer="OK", window="NameServer2M", model=MODEL):
        """pdehost prints with the Output bundle; the print-time name-server
        dialog takes the actions and the answer. Returns (CUPS options, output)."""
        args = [PDEHOST, "--bundle", BUNDLE, "--ppd", harness.ppd_path(model), "--queue", QUEUE,
                "--device-uri", "lpd://127.0.0.1/queue", "--print", "--in", window]
        for flag, value in actions:
            args += [flag, value]
        args += ["--answer", window + "=" + answer]
        env = self.root.env()
        env["TESSARO_STRICT"] = "1"
        started = time.monotonic()
        p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=120)
        self.elapsed = time.monotonic() - started
        text = p.stdout.decode("utf-8", "replace")
        self.assertEqual(p.returncode, 0, text)
        return print_road.cups_options(text), text

    def test_typed_entries_reach_the_printers_name_server_lines(self):
        self.admin_list(NameServerEnable="True", IntermediateFlag=1)
        self.start_peer()
        picture = os.path.join(self.root.path, "NameServer2M.png")
        options, text = self.print_time([
            ("--check", "TSOp:9802=0"),                 # not the public user
            ("--type", "TSOp:%d=4711" % (ENTRY + 100)),  # the PIN
            ("--choose", "TSOp:%d=2" % (ENTRY + 200)),   # "Colour"
            ("--snapshot", picture)])
        self.assertIn("dialog NameServer2M", text)
        self.assertIn("\nprinted\n", text)
        self.assertEqual(self.requests(), ["DeviceDescription", "AppReqGetAuthCapability", "DeviceDescription",
                                           "AppReqGetAuthCapability", "AppReqGetMiddleServerSetting"])
        stored = self.read_admin_list()
        self.assertIn("IntermediateData", stored, "the fetched screen is kept for the next time")
        self.assertEqual(stored["IntermediateFlag"], 1, "only the administrator dialog stores the flag")
        self.assertGreater(os.path.getsize(picture), 1000)

        expected = {"NameServerType": "Dynamic", "NameServerScreenID": "login", "NameServerItemCount": "4",
                    "NameServerItemID_1": "user", "NameServerItemNumber_1": "1=" + hexed("guest"),
                    "NameServerItemID_2": "pin", "NameServerItemNumber_2": "1=" + hexed("4711"),
                    "NameServerItemID_3": "mono", "NameServerItemNumber_3": "3=" + hexed("0"),
                    "NameServerItemID_4": "when", "NameServerItemNumber_4_1": "4_2=" + hexed("2026"),
                    "NameServerItemNumber_4_2": "4_2=" + hexed("12"),
                    "NameServerItemNumber_4_3": "4_2=" + hexed("24"),
                    "NameServerEnable": "True", "NameServerPublic": "False"}
        for key, value in expected.items():
            self.assertEqual(options.get(key), value, key + "\n" + text)
        summary = text.split("# summary")[1].split("# ")[0]
        self.assertNotIn("4711", summary)

        stream = self.print_with(print_road.job_options(options), 2)
        header = "\n".join(stream.header_lines())
        for line in ['@PJL SET TSQUORSET = ON', '@PJL SET TSQUORSETSCREENID = "login"',
                     '@PJL SET TSQUORSETCONTNUM = 4', '@PJL SET TSQUORSETCONTID1 = "user"',
                     '@PJL SET TSQUORSETCONTID2 = "pin"', '@PJL SET TSQUORSETCONTTYPE2 = STRING',
                     '@PJL SET TSQUORSETSTING2 = "%s"' % hexed("4711"),
                     '@PJL SET TSQUORSETCONTTYPE3 = TOGGLE', '@PJL SET TSQUORSETTOGGLE3 = "%s"' % hexed("0"),
                     '@PJL SET TSQUORSETCONTTYPE4 = DATEANDTIME2', '@PJL SET TSQUORSETYEAR4 = "%s"' % hexed("2026"),
                     '@PJL SET TSQUORSETDAY4 = "%s"' % hexed("24")]:
            self.assertIn(line, header)

    def test_an_unchanged_screen_is_not_fetched_again(self):
        self.admin_list(NameServerEnable="True", IntermediateFlag=1)
        self.start_peer()
        self.print_time([("--check", "TSOp:9802=0")])
        stored = self.read_admin_list()
        stored["IntermediateFlag"] = DEVICE_FLAG  # as the administrator dialog stores it
        self.admin_list(**stored)
        for run in (1, 2):
            for n in os.listdir(self.log):
                os.unlink(os.path.join(self.log, n))
            options, text = self.print_time([("--check", "TSOp:9802=0")])
            self.assertEqual(self.requests(), ["DeviceDescription", "AppReqGetAuthCapability"], "run %d" % run)
            self.assertEqual(options.get("NameServerItemID_1"), "user", text)

    def test_a_device_that_does_not_answer_leaves_the_stored_screen(self):
        self.admin_list(NameServerEnable="True", IntermediateFlag=1)
        self.start_peer()
        self.print_time([("--check", "TSOp:9802=0")])
        with open(os.path.join(self.fixtures, "DeviceDescription.fault"), "w") as f:
            f.write("silent")
        options, text = self.print_time([("--check", "TSOp:9802=0"), ("--type", "TSOp:%d=1234" % (ENTRY + 100))])
        self.assertIn("\nprinted\n", text)
        self.assertEqual(options.get("NameServerItemNumber_2"), "1=" + hexed("1234"), text)
        self.assertLess(self.elapsed, 60, "the request gives up within its limits")

    def test_cancel_refuses_the_job_and_leaves_no_name_server_lines(self):
        self.admin_list(NameServerEnable="True", IntermediateFlag=1)
        self.start_peer()
        options, text = self.print_time([("--check", "TSOp:9802=0")], answer="Cancel")
        self.assertIn("\nrefused\n", text)
        self.assertNotIn("NameServerType", options)

    def test_a_fixed_login_travels_enciphered_and_never_in_clear(self):
        # The V320s queue uses the fixed login dialog 1M.
        path = os.path.join(self.root.sysroot, "Library", "Preferences", "jp.tessaro.printers.V320s.%s.plist" % QUEUE)
        with open(path, "wb") as f:
            plistlib.dump({"NameServerEnable": "True"}, f)
        secret = "S3cret-pw"
        options, text = self.print_time([("--check", "TSOp:9702=0"), ("--type", "TSOp:9704=alice"),
                                         ("--type", "TSOp:9706=" + secret)],
                                        window="NameServer1M", model="TESSARO veltra V320s")
        self.assertIn("\nprinted\n", text)
        self.assertEqual(options.get("NameServerPublic"), "False", text)
        for key in ("NameServerUserName", "NameServerPassword"):
            self.assertTrue(options.get(key), key + "\n" + text)
        self.assertNotIn(secret, text, "the password is in no summary, ticket line or option in clear")
        self.assertNotIn("alice", options.get("NameServerUserName", ""))
        stream = self.print_with(print_road.job_options(options), 2)
        self.assertNotIn(secret.encode(), stream.data)


def png_size(path):
    """Width and height of a PNG file."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is no PNG" % path)
    return struct.unpack(">II", head[16:24])


class Pictures(NameServerRoad):
    """Each name-server and administrator variant as pdehost draws it."""

    def use_variant(self, kind, variant):
        path = os.path.join(self.root.sysroot, "Library", "Printers", "TESSARO", "V380", "Plist", "PDECustomize.plist")
        with open(path, "rb") as f:
            self.saved = f.read()
        self.addCleanup(self.restore, path)
        custom = plistlib.loads(self.saved)
        custom["Output"][kind]["DialogType"] = variant
        with open(path, "wb") as f:
            plistlib.dump(custom, f)

    def restore(self, path):
        with open(path, "wb") as f:
            f.write(self.saved)

    def draw(self, model, args, window, size):
        picture = os.path.join(self.root.path, window + ".png")
        p = subprocess.run([PDEHOST, "--bundle", BUNDLE, "--ppd", harness.ppd_path(model), "--queue", QUEUE,
                            "--device-uri", "lpd://127.0.0.1/queue"] + args +
                           ["--in", window, "--snapshot", picture, "--answer", window + "=Cancel"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=self.root.env(), timeout=120)
        text = p.stdout.decode("utf-8", "replace")
        self.assertIn("dialog " + window, text)
        self.assertEqual(png_size(picture), size, text)
        self.assertGreater(os.path.getsize(picture), 4000, "a picture with something drawn")

    def test_each_variant_is_drawn(self):
        self.start_peer()
        for model, tag in (("TESSARO veltra V380", "V380"), ("TESSARO veltra V320", "V320"),
                           ("TESSARO veltra V320s", "V320s")):
            path = os.path.join(self.root.sysroot, "Library", "Preferences", "jp.tessaro.printers.%s.%s.plist"
                                % (tag, QUEUE))
            with open(path, "wb") as f:
                plistlib.dump({"NameServerEnable": "True"}, f)
        self.draw("TESSARO veltra V380", ["--print"], "NameServer2M", (450, 400))
        self.draw("TESSARO veltra V320", ["--print"], "NameServer3M", (440, 380))
        self.draw("TESSARO veltra V320s", ["--print"], "NameServer1M", (440, 344))
        # The administrator dialogs open from the detail settings (their row is the eighth).
        detail = ["--check", "TSOp:1201=1", "--in", "DetailSet", "--choose", "TSOp:3002=8",
                  "--check", "TSOp:3003=1", "--answer", "DetailSet=OK"]
        for variant, size in (("2M", (440, 416)), ("4M", (440, 394))):
            self.use_variant("Admin", variant)
            self.draw(MODEL, detail, "Admin" + variant, size)
            self.doCleanups()

    test_typed_entries_reach_the_printers_name_server_lines = None
    test_an_unchanged_screen_is_not_fetched_again = None
    test_a_device_that_does_not_answer_leaves_the_stored_screen = None
    test_cancel_refuses_the_job_and_leaves_no_name_server_lines = None
    test_a_fixed_login_travels_enciphered_and_never_in_clear = None


if __name__ == "__main__":
    print_road.main(PDEHOST, BUNDLE, "Output")
