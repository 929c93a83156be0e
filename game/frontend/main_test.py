#!/usr/bin/env python3
"""The program as a newcomer meets it: a copy far from any data folder, a machine without a
display, and a second start while the game runs, from the same folder or from another copy.
Runs the built program itself."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
DATA = None  # the game's data folder, found beside the program as the program finds it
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

    def start_running(self, program=None, env=None, known_locks=()):
        """Starts the program and waits until it holds a lock of its own; answers both."""
        env = env or self.env
        process = subprocess.Popen([program or PROGRAM], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, cwd=self.home)
        runtime = env['XDG_RUNTIME_DIR']
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and process.poll() is None:
            for name in os.listdir(runtime):
                path = os.path.join(runtime, name)
                if name.endswith('.lock') and path not in known_locks and os.path.getsize(path) > 0:
                    return process, path
            time.sleep(0.05)
        self.stop(process)
        self.fail('the start never took its lock')

    def stop(self, process):
        # SDL turns the signal into a close request: the game ends in order.
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        self.assertEqual(process.returncode, 0)

    def assert_hands_over(self, first, lock, program=None):
        second = self.run_program(program)
        self.assertEqual(second.returncode, 0)
        self.assertEqual(second.stdout, '')
        self.assertEqual(second.stderr.splitlines(),
                         ['Cuvola is running as process %d (lock %s); this start handed it '
                          'its command line and ends' % (first.pid, lock)])

    def test_a_second_start_says_so_in_one_line_and_ends(self):
        first, lock = self.start_running()
        try:
            self.assert_hands_over(first, lock)
        finally:
            self.stop(first)

    def copy_of_the_game(self, name):
        """The program and its data in a folder of their own, as another checkout has them."""
        folder = os.path.join(self.home, name)
        os.mkdir(folder)
        shutil.copytree(DATA, os.path.join(folder, 'data'), symlinks=True)
        return shutil.copy(PROGRAM, folder)

    def test_a_copy_in_another_folder_with_the_same_saves_hands_over(self):
        # Both copies would save their own players over the other's progress.
        first, lock = self.start_running()
        try:
            self.assert_hands_over(first, lock, self.copy_of_the_game('other-checkout'))
        finally:
            self.stop(first)

    def test_a_copy_with_saves_of_its_own_runs_beside_the_first(self):
        first, lock = self.start_running()
        try:
            env = dict(self.env)
            env['XDG_DATA_HOME'] = os.path.join(self.home, 'other-data-home')
            os.mkdir(env['XDG_DATA_HOME'], 0o700)
            second, second_lock = self.start_running(self.copy_of_the_game('other-checkout'), env,
                                                     known_locks=(lock,))
            self.assertNotEqual(second_lock, lock)
            self.stop(second)
        finally:
            self.stop(first)


if __name__ == '__main__':
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    DATA = os.path.abspath(sys.argv.pop(1))
    unittest.main()
