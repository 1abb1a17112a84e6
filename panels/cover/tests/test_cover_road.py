#!/usr/bin/env python3
"""From the Cover pane to the printed sheets: a scripted person chooses a
printed front cover from tray 1 and a blank back cover from tray 3 in
pdehost; the CUPS options the print dialog made go through a private cupsd
with lp to the filter, and Ghostscript prints what the printer receives,
logging the tray each sheet side is fed from.

Run inside tests/netns/netns-run: cupsd listens on 127.0.0.1 of a private
network namespace only.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("TESSARO_SOURCE_ROOT", ""), "tests", "support"))
import print_road  # noqa: E402
from print_road import harness  # noqa: E402

PDEHOST = os.environ.get("TESSARO_PDEHOST", "")
BUNDLE = os.environ.get("TESSARO_COVER_BUNDLE", "")
MODEL = "TESSARO veltra V380"
PAGES = 6

# MediaPosition of the trays as the filter requests them.
TRAY1, TRAY3 = "3", "1"
# Pane 1MP: front cover on, "Printed, 1-Sided", Tray 1; back cover on,
# "Blank" or "Printed, 1-Sided", Tray 3.
PRINTED_FRONT = [("--check", "TSCv:1002=1"), ("--choose", "TSCv:1003=3"), ("--choose", "TSCv:1004=1")]
BLANK_BACK = [("--check", "TSCv:1005=1"), ("--choose", "TSCv:1006=2"), ("--choose", "TSCv:1007=3")]
PRINTED_BACK = [("--check", "TSCv:1005=1"), ("--choose", "TSCv:1006=3"), ("--choose", "TSCv:1007=3")]
# N-up is the print dialog's own layout choice, which the filter reads from
# the print settings; pdehost hosts only the panel.
FOUR_UP = {"com.apple.print.PrintSettings.PMLayoutRows..n.": "2",
           "com.apple.print.PrintSettings.PMLayoutColumns..n.": "2"}


class CoverRoad(print_road.CupsdRoad):
    MODEL = MODEL
    DOCUMENTS = (PAGES, 1)

    def sides_for(self, actions, pages, layout=None):
        options, text = print_road.pane_options(self.root, PDEHOST, BUNDLE, MODEL, actions)
        self.assertEqual(options.get("FrontCoverTray"), "Tray1", text)
        job = print_road.job_options(options)
        job.update(layout or {})
        stream = self.print_with(job, pages)
        sides, rc, log = print_road.printed_sides(stream.postscript, self.root.path)
        self.assertEqual(rc, 0, log)
        return sides, log

    def assert_sides(self, sides, expected, total, log):
        """expected: (pages on the side, tray or None for the job's own) per side."""
        got = [(s.pages(total), s.device.get("MediaPosition")) for s in sides]
        want = [(pages, tray if tray else "null") for pages, tray in expected]
        self.assertEqual(got, want, "printer log:\n" + log)

    def test_covers_come_from_their_trays(self):
        sides, log = self.sides_for(PRINTED_FRONT + BLANK_BACK, PAGES)
        self.assert_sides(sides, [([1], TRAY1)] + [([p], None) for p in range(2, PAGES + 1)] + [([], TRAY3)],
                          PAGES, log)
        self.assertEqual(sides[0].device.get("MediaType"), "plain", log)
        self.assertEqual(sides[-1].device.get("MediaType"), "plain", log)

    def test_covers_stay_single_pages_with_four_up(self):
        sides, log = self.sides_for(PRINTED_FRONT + BLANK_BACK, PAGES, FOUR_UP)
        self.assert_sides(sides, [([1], TRAY1), ([2, 3, 4, 5], None), ([6], None), ([], TRAY3)], PAGES, log)

    def test_one_page_is_not_printed_on_both_covers(self):
        # The front cover takes the only page; the printed back cover has
        # none left and leaves its sheet blank.
        sides, log = self.sides_for(PRINTED_FRONT + PRINTED_BACK, 1)
        self.assert_sides(sides, [([1], TRAY1), ([], TRAY3)], 1, log)


if __name__ == "__main__":
    print_road.main(PDEHOST, BUNDLE, "Cover")
