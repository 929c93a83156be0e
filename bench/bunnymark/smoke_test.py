#!/usr/bin/python3
"""The bunnymark still runs: the driver, quick and headless, prints the GL strings and one
well-formed line per count (and, with --cpu, the CPU split); the 60 fps summary reads such
lines. No timing is checked.

    smoke_test.py <bunnymark driver>
"""

import math
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import summary  # noqa: E402

DRIVER = None
GL_LINE = re.compile(r"^GL (vendor|renderer|version): +\S.*$")
NUMBER = r"\d+\.\d"
CPU_LINE = re.compile(r"^cpu    N=( *\d+) +\d+\.\d\d (ms|Mcycles)/frame +%(n)s (ns|cycles)/sprite: "
                      r"script %(n)s \(lua %(n)s, writes %(n)s\)  engine %(n)s \(input %(n)s, update %(n)s, "
                      r"render %(n)s, gl %(n)s, purge %(n)s, loop %(n)s\)  quads/frame=(\d+)$" % {"n": NUMBER})


def run_driver(*args):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null", LC_ALL="C")
    return subprocess.run([DRIVER, *args], env=env, capture_output=True, text=True, timeout=120)


class DriverRuns(unittest.TestCase):
    def check_common(self, result, count):
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertGreaterEqual(len(lines), 4, result.stdout)
        for line in lines[:3]:
            self.assertRegex(line, GL_LINE)
        points = summary.parse(lines)
        self.assertEqual(len(points), 1, result.stdout)
        n, fps, drawcalls = points[0]
        self.assertEqual(n, count)
        self.assertGreater(fps, 0.0)
        # One picture, one blend mode: a few hundred sprites fit one batch.
        self.assertIn(drawcalls, (1, 2))
        return lines

    def test_quick_run_prints_the_gl_strings_and_one_draw_line(self):
        lines = self.check_common(run_driver("--quick"), 200)
        self.assertEqual(len(lines), 4, "\n".join(lines))

    def test_cpu_mode_adds_the_split_after_each_draw_line(self):
        lines = self.check_common(run_driver("--quick", "--cpu", "--counts", "150"), 150)
        self.assertEqual(len(lines), 5, "\n".join(lines))
        match = CPU_LINE.match(lines[4])
        self.assertIsNotNone(match, lines[4])
        self.assertEqual(int(match.group(1)), 150)
        # The sprites reach the GL draw; a slow frame may carry a few wholly off the window,
        # where the graphics context skips them.
        self.assertGreater(int(match.group(4)), 100)
        self.assertLessEqual(int(match.group(4)), 150)

    def test_one_loop_times_the_move_and_its_writes_as_one(self):
        lines = self.check_common(run_driver("--quick", "--cpu", "--one-loop", "--counts", "150"), 150)
        self.assertEqual(len(lines), 5, "\n".join(lines))
        match = CPU_LINE.match(lines[4])
        self.assertIsNotNone(match, lines[4])
        self.assertRegex(lines[4], r"\(lua [1-9]\d*\.\d, writes 0\.0\)")

    def test_bad_option_is_refused(self):
        result = run_driver("--counts", "0")
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage", result.stderr)


class CountAtSixtyFps(unittest.TestCase):
    def test_interpolation_and_the_unbracketed_cases(self):
        cases = [
            # Halfway on log scales: fps 120 -> 30 crosses 60 at the geometric mean of the counts.
            ([(1000, 120.0, 1), (2000, 30.0, 1)], 1414),
            # A point exactly at 60 fps is that count.
            ([(1000, 90.0, 1), (5000, 60.0, 1), (10000, 20.0, 1)], 5000),
            # The first crossing counts; later points do not matter.
            ([(1000, 61.0, 1), (2000, 59.0, 1), (5000, 70.0, 1)],
             1000 * 2 ** ((math.log(60) - math.log(61)) / (math.log(59) - math.log(61)))),
            ([(1000, 100.0, 1), (5000, 70.0, 1)], None),
            ([(1000, 50.0, 1), (5000, 20.0, 1)], None),
            ([], None),
        ]
        for points, expected in cases:
            n, text = summary.count_at(points)
            if expected is None:
                self.assertIsNone(n, text)
            else:
                self.assertAlmostEqual(n, expected, delta=1, msg=text)

    def test_draw_lines_are_read_in_their_exact_form(self):
        lines = ["draw   N=  1000     80.9 fps  drawcalls/frame=1\n",
                 "draw   N=50000      3.2 fps  drawcalls/frame=5",
                 "draw N=1000 80.9 fps drawcalls/frame=1",
                 "GL vendor:   Mesa"]
        self.assertEqual(summary.parse(lines), [(1000, 80.9, 1), (50000, 3.2, 5)])


if __name__ == "__main__":
    DRIVER = sys.argv.pop(1)
    unittest.main()
