#!/usr/bin/env python3
"""fuzz/run on trees of stand-in fuzz programs: its exit status is what CI reads, so a target
that fails must fail the run, and a tree without fuzz programs must say so rather than pass."""
import os
import subprocess
import tempfile
import unittest

RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'run')


def write_program(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, 'w') as f:
        f.write('#!/bin/sh\n' + body + '\n')
    os.chmod(path, 0o755)


class FuzzRunTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.tree = self.scratch.name
        os.mkdir(os.path.join(self.tree, 'fuzz'))

    def tearDown(self):
        self.scratch.cleanup()

    def run_tree(self):
        return subprocess.run([RUN, self.tree, '1', '2'], capture_output=True, text=True, timeout=60)

    def add(self, name, body):
        write_program(os.path.join(self.tree, 'fuzz'), name, body)

    def test_each_target_runs_and_prints_its_last_line(self):
        self.add('alpha_fuzz', 'echo "#10 DONE cov: 5 ft: 7"')
        self.add('beta_fuzz', 'echo "#20 DONE cov: 9 ft: 11"')
        result = self.run_tree()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r'alpha_fuzz +#10 DONE cov: 5')
        self.assertRegex(result.stdout, r'beta_fuzz +#20 DONE cov: 9')

    def test_a_failing_target_fails_the_run_and_shows_its_log(self):
        self.add('alpha_fuzz', 'echo "#10 DONE cov: 5 ft: 7"')
        self.add('broken_fuzz', 'echo "==1==ERROR: AddressSanitizer: heap-use-after-free"; exit 1')
        result = self.run_tree()
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertIn('== broken_fuzz failed', result.stdout)
        self.assertIn('heap-use-after-free', result.stdout)
        self.assertRegex(result.stdout, r'alpha_fuzz +#10 DONE')

    def test_a_tree_without_fuzz_programs_fails_and_makes_no_folders(self):
        result = self.run_tree()
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertIn('no fuzz programs', result.stderr)
        self.assertEqual(os.listdir(self.tree), ['fuzz'])


if __name__ == '__main__':
    unittest.main()
