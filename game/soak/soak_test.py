#!/usr/bin/env python3
"""Tests of soak.py's choice of GL driver: the memory rules hold for Mesa's softpipe, so a run is
drawn with it whatever driver the caller exported, first as a stand-in for the program sees its
environment, then as the soak program itself reports what it drew with. And of what a short run
of the program reads where a shift ends, which the memory rules pair with the next shift's end.
Usage: soak_test.py --program PATH (the soak program; run by CTest)"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOAK = os.path.join(HERE, 'soak.py')
PROGRAM = None
# A short run of the real program takes seconds; past this it has hung.
TIMEOUT = 300

# Writes down the GL driver's environment as it found it, then prints a passing summary.
STAND_IN = textwrap.dedent('''\
    #!/usr/bin/env python3
    import json, os
    names = ('GALLIUM_DRIVER', 'LIBGL_ALWAYS_SOFTWARE', 'MESA_LOADER_DRIVER_OVERRIDE')
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'seen.json'), 'w') as f:
        json.dump({name: os.environ.get(name) for name in names}, f)
    print('soak: seed 1, 1 minutes played (10 frames)')
    print('soak: PASSED')
''')


def run_soak(program, caller, cwd, *args):
    """soak.py run on program with the caller's environment changed by caller (None removes)."""
    env = dict(os.environ)
    for name, value in caller.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    command = [sys.executable, SOAK, '--program', program, '--seed', '1', *args]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                               cwd=cwd, start_new_session=True)
    try:
        out, _ = process.communicate(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        raise AssertionError(f'soak.py did not end within {TIMEOUT} s: {command}')
    return process.returncode, out


class SoakDriverTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='cuvola-soak-test-')

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def test_the_program_is_given_softpipe_whatever_the_caller_exported(self):
        program = os.path.join(self.root, 'soak')
        with open(program, 'w') as f:
            f.write(STAND_IN)
        os.chmod(program, 0o755)
        callers = [
            {'GALLIUM_DRIVER': None, 'LIBGL_ALWAYS_SOFTWARE': None, 'MESA_LOADER_DRIVER_OVERRIDE': None},
            {'GALLIUM_DRIVER': 'llvmpipe', 'LIBGL_ALWAYS_SOFTWARE': None, 'MESA_LOADER_DRIVER_OVERRIDE': None},
            {'GALLIUM_DRIVER': 'zink', 'LIBGL_ALWAYS_SOFTWARE': '0', 'MESA_LOADER_DRIVER_OVERRIDE': 'iris'},
        ]
        for caller in callers:
            status, out = run_soak(program, caller, self.root, '--minutes', '1')
            self.assertEqual(status, 0, out)
            with open(os.path.join(self.root, 'seen.json')) as f:
                seen = json.load(f)
            self.assertEqual(seen, {'GALLIUM_DRIVER': 'softpipe', 'LIBGL_ALWAYS_SOFTWARE': '1',
                                    'MESA_LOADER_DRIVER_OVERRIDE': None}, caller)

    def test_a_run_whose_caller_exported_llvmpipe_is_drawn_with_softpipe(self):
        status, out = run_soak(PROGRAM, {'GALLIUM_DRIVER': 'llvmpipe'}, self.root, '--minutes', '1', '--speed',
                               '6', '--shifts-ended', '0')
        self.assertIn('\n  drawn with: softpipe\n', out)
        self.assertIn('\nsoak: PASSED\n', out)
        self.assertEqual(status, 0, out)

    def test_a_run_reads_what_the_start_holds_at_each_shift_s_end(self):
        # Seed 1 plays its first shift to the day-end screen by minute 4.0 of 6.
        status, out = run_soak(PROGRAM, {}, self.root, '--minutes', '6', '--speed', '6', '--shifts-ended', '1')
        self.assertEqual(status, 0, out)
        shifts = re.search(r'\n  shifts started: (\d+), ended: (\d+),', out)
        readings = re.search(r"\n  memory at each shift's start and end \([^\n]*?\)\):(.*)\n", out)
        self.assertTrue(shifts and readings, 'no shifts or readings in the summary:\n' + out)
        ended = int(shifts.group(2))
        self.assertGreaterEqual(ended, 1, 'the run ended no shift, so nothing was read at an end:\n' + out)
        places = re.findall(r' \d+ [\d.]+ (start|end): ', readings.group(1))
        # Each day-end screen is read in the frame after it shows, before the monkey can leave it.
        self.assertEqual(places.count('end'), ended, out)


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--program', required=True)
    args, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(args.program)
    unittest.main(argv=[sys.argv[0]] + rest)
