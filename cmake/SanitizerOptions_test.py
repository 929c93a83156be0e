#!/usr/bin/env python3
"""cmake/SanitizerOptions.cmake configured on its own in scratch trees, once and again, as a
developer reconfigures a tree: an option whose default is another's follows that one at every
configure, and one set by hand stays.
Usage: SanitizerOptions_test.py [--cmake PATH]"""
import os
import subprocess
import sys
import tempfile
import unittest

OPTIONS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'SanitizerOptions.cmake')
CMAKE = 'cmake'
NAMES = ('OVRA_FUZZ', 'OVRA_SANITIZE', 'OVRA_LINE_TABLES_ONLY')


class SanitizerOptionsTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.source = os.path.join(self.scratch.name, 'source')
        self.tree = os.path.join(self.scratch.name, 'tree')
        os.mkdir(self.source)
        with open(os.path.join(self.source, 'CMakeLists.txt'), 'w') as f:
            f.write('cmake_minimum_required(VERSION 3.25)\nproject(options LANGUAGES NONE)\n'
                    f'include("{OPTIONS_FILE}")\n')

    def tearDown(self):
        self.scratch.cleanup()

    def configure(self, *flags):
        """Configures the tree with the given -D flags; the three options as the cache has them."""
        done = subprocess.run([CMAKE, '-S', self.source, '-B', self.tree, *flags],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        values = {}
        with open(os.path.join(self.tree, 'CMakeCache.txt')) as f:
            for line in f:
                name, _, rest = line.partition(':')
                if name in NAMES:
                    values[name] = rest.split('=', 1)[1].strip()
        return tuple(values.get(name) for name in NAMES)

    def test_options_follow_their_parent_at_every_configure(self):
        # Each row: the flags of one configure of the same tree, and the three options after it.
        steps = [
            ((), ('OFF', 'OFF', 'OFF')),
            (('-DOVRA_FUZZ=ON',), ('ON', 'ON', 'ON')),
            ((), ('ON', 'ON', 'ON')),
            (('-DOVRA_FUZZ=OFF',), ('OFF', 'OFF', 'OFF')),
            (('-DOVRA_SANITIZE=ON',), ('OFF', 'ON', 'ON')),
            (('-DOVRA_SANITIZE=OFF',), ('OFF', 'OFF', 'OFF')),
        ]
        for flags, expected in steps:
            self.assertEqual(self.configure(*flags), expected, flags)

    def test_a_value_set_by_hand_stays_across_configures(self):
        # Each case: the configures of one fresh tree in order, and the options after the last.
        cases = [
            ([('-DOVRA_SANITIZE=ON', '-DOVRA_LINE_TABLES_ONLY=OFF'), (), ('-DOVRA_FUZZ=ON',), ()],
             ('ON', 'ON', 'OFF')),
            # Set by hand on a tree that had followed its parent so far.
            ([(), ('-DOVRA_LINE_TABLES_ONLY=ON',), ('-DOVRA_SANITIZE=ON',), ('-DOVRA_SANITIZE=OFF',)],
             ('OFF', 'OFF', 'ON')),
            ([('-DOVRA_SANITIZE=ON',), ('-DOVRA_FUZZ=ON',), ('-DOVRA_FUZZ=OFF',), ()],
             ('OFF', 'ON', 'ON')),
            # The fuzz programs take the sanitizers whatever was set by hand.
            ([('-DOVRA_SANITIZE=OFF', '-DOVRA_FUZZ=ON'), ()], ('ON', 'ON', 'ON')),
        ]
        for configures, expected in cases:
            with self.subTest(configures=configures):
                self.tearDown()
                self.setUp()
                for flags in configures:
                    values = self.configure(*flags)
                self.assertEqual(values, expected)


if __name__ == '__main__':
    if len(sys.argv) > 2 and sys.argv[1] == '--cmake':
        CMAKE = sys.argv[2]
        del sys.argv[1:3]
    unittest.main()
