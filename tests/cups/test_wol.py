#!/usr/bin/env python3
"""A job that asks for Wake-on-LAN sends one magic packet before it prints.

Runs inside tests/netns/netns-run --broadcast-to-lo: the broadcast address is
routed to lo of a private network namespace, where a UDP socket on port 9
catches the packet.  Nothing can leave the namespace.
"""

import os
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

MAC = "00:1b:2C:3d:4E:5f"
MAC_BYTES = bytes.fromhex("001b2c3d4e5f")

# (name, options, packet expected, extra environment)
CASES = [
    ("switch on with an address", {"WoLEnable": "True", "DestMacAddr": MAC}, True, {}),
    ("switch as CUPS spells it", {"WoLEnable": "true", "DestMacAddr": MAC}, True, {}),
    ("target set for the queue", {"WoLEnable": "True", "DestMacAddr": MAC}, True,
     {"TESSARO_WOL_BROADCAST": "127.0.0.1"}),
    ("switch off", {"WoLEnable": "False", "DestMacAddr": MAC}, False, {}),
    ("no address", {"WoLEnable": "True"}, False, {}),
    ("no switch", {"DestMacAddr": MAC}, False, {}),
]


def cups_options(options):
    return " ".join("%s=%s" % kv for kv in options.items())


class WakeOnLanTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = harness.PrivateRoot("tessaro-wol-")
        cls.doc = os.path.join(cls.root.path, "sample.ps")
        harness.make_sample(cls.doc, 2, "Wake")

    @classmethod
    def tearDownClass(cls):
        cls.root.cleanup()

    def setUp(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(self.sock.close)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("0.0.0.0", 9))
        self.sock.settimeout(0.1)

    def packets(self, wait):
        got = []
        self.sock.settimeout(wait)
        while True:
            try:
                data, addr = self.sock.recvfrom(2048)
            except socket.timeout:
                return got
            got.append((data, addr))
            self.sock.settimeout(0.2)

    def run_filter(self, options, extra_env):
        env = self.root.env()
        env.pop("TESSARO_WOL_BROADCAST", None)
        env.update(extra_env)
        env["PPD"] = harness.ppd_path()
        p = subprocess.run([harness.filter_path(), "7", "tester", "wake", "1",
                            cups_options(options), self.doc],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=60)
        return p

    def assertMagicPacket(self, got):
        self.assertEqual(len(got), 1, "expected one magic packet, got %d" % len(got))
        data, addr = got[0]
        self.assertEqual(len(data), 108, "packet length")
        self.assertEqual(data[:6], b"\xff" * 6, "synchronisation bytes")
        self.assertEqual(data[6:102], MAC_BYTES * 16, "the MAC address 16 times")
        self.assertEqual(data[102:], b"\x00" * 6, "no SecureOn password")

    def test_magic_packet_before_the_job(self):
        for name, options, expected, extra_env in CASES:
            with self.subTest(name):
                p = self.run_filter(options, extra_env)
                err = p.stderr.decode("utf-8", "replace")
                self.assertEqual(p.returncode, 0, "filter status; stderr:\n" + err)
                got = self.packets(1.0 if expected else 0.3)
                if expected:
                    self.assertMagicPacket(got)
                else:
                    self.assertEqual(got, [], "no packet expected")
                stream = harness.JobStream(p.stdout)
                self.assertEqual(stream.problems_with_wrapper(), [],
                                 "the job must still print; stderr:\n" + err)

    def test_through_cupsfilter(self):
        data, err, rc = harness.run_cupsfilter(self.root, harness.ppd_path(), self.doc,
                                               {"WoLEnable": "True", "DestMacAddr": MAC})
        self.assertEqual(rc, 0, "cupsfilter failed:\n" + err[-3000:])
        self.assertMagicPacket(self.packets(1.0))
        self.assertEqual(harness.JobStream(data).problems_with_wrapper(), [])


if __name__ == "__main__":
    harness.require_filter()
    # Refuse to run outside a private namespace: the packet is a broadcast.
    links = subprocess.run(["ip", "-o", "link"], stdout=subprocess.PIPE).stdout.splitlines()
    if len(links) != 1:
        print("FAIL: must run inside tests/netns/netns-run --broadcast-to-lo")
        sys.exit(1)
    unittest.main(verbosity=2)
