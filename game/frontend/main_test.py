#!/usr/bin/env python3
"""The program as a newcomer meets it: a copy far from any data folder, a machine without a
display, and a second start while the game runs. Runs the built program itself."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
TIMEOUT = 60  # seconds; the sanitizer build starts slowly


class FirstRunTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix='ovra-first-run-')
        self.env = dict(os.environ)
        for name in ('XDG_RUNTIME_DIR', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME'):
            folder = os.path.join(self.home, name.lower())
            os.mkdir(folder, 0o700)
            self.env[name] = folder
        self.env['SDL_VIDEODRIVER'] = 'offscreen'
        self.env['ALSOFT_DRIVERS'] = 'null'
        # In the sanitizer build the graphics driver's leaks are reported from modules already
        # unloaded, which no suppression can name; the engine's own tests check leaks with the
        # drivers kept loaded.
        options = self.env.get('ASAN_OPTIONS', '')
        self.env['ASAN_OPTIONS'] = (options + ':' if options else '') + 'detect_leaks=0'

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def run_program(self, program=None, env=None):
        return subprocess.run([program or PROGRAM], env=env or self.env, capture_output=True,
                              text=True, timeout=TIMEOUT, cwd=self.home)

    def test_a_copy_without_data_prints_one_error_line_and_fails(self):
        folder = os.path.join(self.home, 'alone')
        os.mkdir(folder)
        copy = shutil.copy(PROGRAM, folder)
        result = self.run_program(copy)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, '')
        self.assertEqual(result.stderr.splitlines(),
                         ["Error: Couldn't find or failed to parse application manifest file "
                          "script/Application.lua"])

    def test_without_a_display_the_hardware_check_ends_the_program(self):
        env = dict(self.env)
        for name in ('SDL_VIDEODRIVER', 'DISPLAY', 'WAYLAND_DISPLAY'):
            env.pop(name, None)
        result = self.run_program(env=env)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('No display or display driver was found', result.stderr)
        self.assertIn('quote this code: ND', result.stderr)

    def test_a_second_start_says_so_in_one_line_and_ends(self):
        first = subprocess.Popen([PROGRAM], env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, cwd=self.home)
        try:
            runtime = self.env['XDG_RUNTIME_DIR']
            deadline = time.monotonic() + TIMEOUT
            lock = None
            while time.monotonic() < deadline and first.poll() is None:
                locks = [name for name in os.listdir(runtime) if name.endswith('.lock')]
                if locks and os.path.getsize(os.path.join(runtime, locks[0])) > 0:
                    lock = os.path.join(runtime, locks[0])
                    break
                time.sleep(0.05)
            self.assertIsNotNone(lock, 'the first start never took its lock')
            second = self.run_program()
            self.assertEqual(second.returncode, 0)
            self.assertEqual(second.stdout, '')
            self.assertEqual(second.stderr.splitlines(),
                             ['Cuvola is running as process %d (lock %s); this start handed it '
                              'its command line and ends' % (first.pid, lock)])
        finally:
            # SDL turns the signal into a close request: the first start ends in order.
            first.send_signal(signal.SIGTERM)
            try:
                first.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                first.kill()
                first.wait()
        self.assertEqual(first.returncode, 0)


if __name__ == '__main__':
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
