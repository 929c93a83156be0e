#!/usr/bin/env python3
"""How the hostile-start test judges a program that takes long to start or to quit: by its CPU
time, with a wall-time ceiling for a program that waits on something, so that a busy machine
passes and an endless loop or a blocked read still fails."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_start_test as hostile  # noqa: E402


class Overdue(unittest.TestCase):
    def test_cpu_time_limits_work_and_wall_time_only_waiting(self):
        quit_limits = (10.0, 60.0)
        cases = [
            # (CPU seconds, wall seconds, late?, what)
            (0.5, 1.0, False, "a quit on a quiet machine"),
            (2.0, 25.0, False, "the same quit while eight builds run beside it"),
            (9.0, 59.0, False, "a slow quit on a loaded machine"),
            (10.0, 10.0, False, "exactly the CPU limit"),
            (10.5, 11.0, True, "an endless loop on a quiet machine"),
            (10.5, 59.0, True, "an endless loop given a share of a busy machine"),
            (0.1, 60.0, False, "exactly the wall-time ceiling"),
            (0.1, 61.0, True, "blocked on a read"),
            (0.0, 300.0, True, "asleep"),
        ]
        for cpu, wall, late, what in cases:
            with self.subTest(what):
                self.assertEqual(hostile.overdue(cpu, wall, quit_limits) is not None, late)

    def test_the_reason_tells_a_loop_from_a_block(self):
        self.assertIn("CPU time (limit 10 s)", hostile.overdue(12.0, 20.0, (10.0, 60.0)))
        self.assertIn("waited for 70 s", hostile.overdue(0.3, 70.0, (10.0, 60.0)))

    def test_the_limits_leave_a_loaded_machine_its_margin(self):
        # A busy machine gives the program an eighth of a core or less: the wall-time ceiling
        # is well over what a second of work takes then.
        for cpu_limit, wall_limit in (hostile.QUIT_LIMITS, hostile.READY_LIMITS):
            self.assertGreaterEqual(wall_limit, 4 * cpu_limit)
            self.assertGreaterEqual(cpu_limit, 10.0)


class CpuSeconds(unittest.TestCase):
    def test_counts_the_work_of_a_running_process(self):
        before = hostile.cpu_seconds(os.getpid())
        start = os.times()
        total = 0
        while os.times().user - start.user < 0.1:
            total += sum(range(1000))
        self.assertGreaterEqual(hostile.cpu_seconds(os.getpid()) - before, 0.05)

    def test_a_process_that_is_gone_has_none(self):
        child = subprocess.Popen([sys.executable, "-c", "pass"])
        child.wait()
        self.assertIsNone(hostile.cpu_seconds(child.pid))


class WaitFor(unittest.TestCase):
    def test_a_condition_that_holds_ends_the_wait_at_once(self):
        self.assertIsNone(hostile.wait_for(os.getpid(), lambda: True, (0.0, 0.0)))

    def test_a_condition_that_never_holds_is_reported_late(self):
        # No CPU and no wall time allowed: the first look past the condition is late.
        late = hostile.wait_for(os.getpid(), lambda: False, (1000.0, -1.0))
        self.assertIn("waited for", late)


if __name__ == "__main__":
    unittest.main()
