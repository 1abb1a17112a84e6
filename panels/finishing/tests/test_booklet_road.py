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
import sys

sys.path.insert(0, os.path.join(os.environ.get("TESSARO_SOURCE_ROOT", ""), "tests", "support"))
import print_road  # noqa: E402
from print_road import harness  # noqa: E402

PAGES = 8
PDEHOST = os.environ.get("TESSARO_PDEHOST", "")
BUNDLE = os.environ.get("TESSARO_FINISHING_BUNDLE", "")
# Item 3 of the print-type pop-up is "Booklet (Left Binding)".
BOOKLET_LEFT = "TSFn:1006=3"


def pane_options(root, model, actions):
    return print_road.pane_options(root, PDEHOST, BUNDLE, model, [("--choose", a) for a in actions])


def sides_text(postscript, workdir):
    """The text Ghostscript finds on each rendered sheet side."""
    sides, rc, log = print_road.printed_sides(postscript, workdir)
    return [s.text for s in sides], rc, log


class BookletRoad(print_road.CupsdRoad):
    DOCUMENTS = (PAGES,)

    def test_booklet_chosen_in_the_pane_prints_a_booklet(self):
        options, text = pane_options(self.root, "TESSARO veltra V380", [BOOKLET_LEFT])
        self.assertEqual(options.get("TSDuplex"), "BookletL", text)
        stream = self.print_with(print_road.job_options(options), PAGES)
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
        stream = self.print_with(print_road.job_options(options), PAGES)
        sides, rc, log = sides_text(stream.postscript, self.root.path)
        self.assertEqual(rc, 0, log)
        self.assertEqual(len(sides), PAGES, log)


if __name__ == "__main__":
    print_road.main(PDEHOST, BUNDLE, "Finishing")
