#!/usr/bin/env python3
"""Tests of weeks.py against a stand-in for the playtest program: every week gets the heap checks
and folders of its own, and a week that aborts, or ends by itself with a heap message or crash
report in its log or a status above 1, fails the run, naming its seed and replay line.
Usage: weeks_test.py (run by CTest)"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WEEKS = os.path.join(HERE, 'weeks.py')
sys.path.insert(0, HERE)
import weeks  # noqa: E402

# Each message the C library's heap checks write (glibc 2.36, its own and the debug library's),
# with the mark that takes it.
HEAP_MESSAGES = [
    ('malloc(): corrupted top size', 'malloc(): '),
    ('malloc(): unaligned tcache chunk detected', 'malloc(): '),
    ('malloc(): largebin double linked list corrupted (bk)', 'malloc(): '),
    ('free(): double free detected in tcache 2', 'free(): '),
    ('free(): invalid next size (fast)', 'free(): '),
    ('realloc(): invalid old size', 'realloc(): '),
    ('double free or corruption (!prev)', 'double free or corruption'),
    ('double free or corruption (fasttop)', 'double free or corruption'),
    ('double free or corruption (out)', 'double free or corruption'),
    ('double free or corruption (top)', 'double free or corruption'),
    ('corrupted double-linked list', 'corrupted double-linked list'),
    ('corrupted double-linked list (not small)', 'corrupted double-linked list'),
    ('corrupted size vs. prev_size', 'corrupted size vs. prev_size'),
    ('corrupted size vs. prev_size in fastbins', 'corrupted size vs. prev_size'),
    ('corrupted size vs. prev_size while consolidating', 'corrupted size vs. prev_size'),
    ('malloc_consolidate(): invalid chunk size', 'malloc_consolidate(): '),
    ('munmap_chunk(): invalid pointer', 'munmap_chunk(): '),
    ('mremap_chunk(): invalid pointer', 'mremap_chunk(): '),
    ('tcache_thread_shutdown(): unaligned tcache chunk detected', 'tcache_thread_shutdown(): '),
    ('__malloc_info(): unaligned fastbin chunk detected', '__malloc_info(): '),
    ('int_mallinfo(): unaligned fastbin chunk detected', 'int_mallinfo(): '),
    ('malloc: top chunk is corrupt', 'malloc: top chunk is corrupt'),
    ('malloc_check_get_size: memory corruption', 'malloc_check_get_size: memory corruption'),
]
# What the dynamic loader writes when the library cannot be preloaded.
PRELOAD_FAILED = ("ERROR: ld.so: object '/usr/lib/x86_64-linux-gnu/libc_malloc_debug.so.0' from LD_PRELOAD "
                  'cannot be preloaded (cannot open shared object file): ignored.')

# Records what it was given, prints a table row, then ends as its seed says: 13 aborts as glibc's
# heap checks do, 14 loses a day (status 1), 15 dies with SIGSEGV; 16 and 17 end by themselves
# (0 and 1) after a heap message and a crash report, 18 with status 2; others win.
STAND_IN = textwrap.dedent('''\
    #!/usr/bin/env python3
    import json, os, signal, sys
    seed = int(sys.argv[sys.argv.index('--seed') + 1])
    names = ('HOME', 'XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR', 'LD_PRELOAD',
             'MALLOC_CHECK_', 'MALLOC_PERTURB_', 'SDL_VIDEODRIVER', 'ALSOFT_DRIVERS')
    seen = {name: os.environ.get(name) for name in names}
    seen['argv'] = sys.argv[1:]
    seen['home_writable'] = os.access(os.environ['HOME'], os.W_OK)
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'seen-%d.json' % seed), 'w') as f:
        json.dump(seen, f)
    print('playtest: seed %d, speed 4' % seed)
    print('  1  normal        1    200     110     200  expert   won         10              0')
    sys.stdout.flush()
    if seed == 13:
        sys.stderr.write('corrupted double-linked list\\n')
        sys.stderr.flush()
        os.kill(os.getpid(), signal.SIGABRT)
    if seed == 15:
        os.kill(os.getpid(), signal.SIGSEGV)
    said = {16: 'free(): invalid pointer\\n', 17: 'crash: SIGSEGV (11) at 0x0\\n'}
    if seed in said:
        sys.stderr.write(said[seed])
        sys.stderr.flush()
    sys.exit({14: 1, 17: 1, 18: 2}.get(seed, 0))
''')


class WeeksTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='ovra-weeks-test-')
        self.program = os.path.join(self.root, 'playtest')
        with open(self.program, 'w') as f:
            f.write(STAND_IN)
        os.chmod(self.program, 0o755)
    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def run_weeks(self, first, count, jobs=2):
        command = [sys.executable, WEEKS, '--program', self.program, '--first-seed', str(first),
                   '--count', str(count), '--jobs', str(jobs), '--speed', '4']
        return subprocess.run(command, capture_output=True, text=True, cwd=self.root)

    def seen(self, seed):
        with open(os.path.join(self.root, f'seen-{seed}.json')) as f:
            return json.load(f)

    def test_every_week_runs_with_heap_checks_in_folders_of_its_own(self):
        result = self.run_weeks(20, 3)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        homes = set()
        for seed in (20, 21, 22):
            seen = self.seen(seed)
            self.assertEqual(seen['argv'], ['--difficulty', 'normal', '--seed', str(seed), '--speed', '4'])
            self.assertEqual((seen['MALLOC_CHECK_'], seen['MALLOC_PERTURB_']), ('3', '165'))
            # The library the system has, found without being named.
            self.assertEqual(os.path.basename(seen['LD_PRELOAD']), 'libc_malloc_debug.so.0')
            self.assertTrue(os.path.isfile(seen['LD_PRELOAD']))
            self.assertEqual((seen['SDL_VIDEODRIVER'], seen['ALSOFT_DRIVERS']), ('offscreen', 'null'))
            self.assertTrue(seen['home_writable'])
            for name in ('XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR'):
                self.assertTrue(seen[name].startswith(seen['HOME'] + os.sep), (name, seen))
            homes.add(seen['HOME'])
            self.assertIn(f'weeks: seed {seed}: ok (1 days', result.stdout)
            # Removed once the week has ended.
            self.assertFalse(os.path.exists(seen['HOME']))
        self.assertEqual(len(homes), 3)

    def test_a_week_that_ends_by_a_signal_fails_the_run_and_names_its_replay(self):
        cases = [(13, 'killed by signal SIGABRT', 'corrupted double-linked list'),
                 (15, 'killed by signal SIGSEGV', None)]
        result = self.run_weeks(12, 4, jobs=4)  # seeds 12 to 15
        self.assertEqual(result.returncode, 1, result.stdout)
        for seed, what, logged in cases:
            self.assertIn(f'weeks: FAILED: seed {seed} {what}; replay with', result.stdout)
            self.assertIn(f'make weeks WEEKS_FIRST_SEED={seed} WEEKS_COUNT=1', result.stdout)
            self.assertIn(f'--difficulty normal --seed {seed} --speed 4', result.stdout)
            if logged:
                self.assertIn(logged, result.stdout)
        # A lost day is the playtest's verdict on the play, not a crash.
        self.assertIn('weeks: seed 14: a day lost', result.stdout)
        self.assertNotIn('seed 14 ', result.stdout.split('failed', 1)[1])
        self.assertIn('weeks: 4 played', result.stdout)
        self.assertIn('2 failed', result.stdout)

    def test_a_heap_message_crash_report_or_status_above_1_fails_a_week_that_ends_without_a_signal(self):
        cases = [(16, "its log holds 'free(): '", 'free(): invalid pointer'),
                 (17, "its log holds 'crash: SIG'", 'crash: SIGSEGV (11) at 0x0'),
                 (18, 'ended with status 2', None)]
        result = self.run_weeks(16, 3, jobs=3)
        self.assertEqual(result.returncode, 1, result.stdout)
        for seed, what, logged in cases:
            self.assertIn(f'weeks: seed {seed}: FAILED: {what}', result.stdout)
            self.assertIn(f'weeks: FAILED: seed {seed} {what}; replay with', result.stdout)
            self.assertIn(f'make weeks WEEKS_FIRST_SEED={seed} WEEKS_COUNT=1', result.stdout)
            if logged:
                self.assertIn(logged, result.stdout.split('failed', 1)[1])
        self.assertIn('weeks: 3 played', result.stdout)
        self.assertIn('3 failed', result.stdout)

    def test_each_heap_message_and_a_failed_preload_fail_a_week(self):
        log = 'playtest: seed 4001, speed 4\nplayers.dat refused: damaged or not a saved table\n'
        for message, mark in HEAP_MESSAGES:
            for status in (0, 1):
                with self.subTest(message=message, status=status):
                    self.assertEqual(weeks.judge(status, log + message + '\n'), f'its log holds {mark!r}')
        cases = [(0, PRELOAD_FAILED + '\n' + log, 'the malloc debug library was not loaded'),
                 (-6, PRELOAD_FAILED + '\ndouble free or corruption (out)\n', 'the malloc debug library was not loaded'),
                 (0, log, None),
                 (1, log + 'the file is corrupted; kept aside\n', None)]
        for status, errors, fault in cases:
            with self.subTest(errors=errors, status=status):
                self.assertEqual(weeks.judge(status, errors), fault)

    def test_a_library_the_loader_cannot_preload_fails_every_week(self):
        # A file that is no library: the loader says so and the program runs without the checks.
        library = os.path.join(self.root, 'libc_malloc_debug.so.0')
        with open(library, 'w') as f:
            f.write('not a library\n')
        command = [sys.executable, WEEKS, '--program', self.program, '--first-seed', '40', '--count', '2',
                   '--jobs', '2', '--malloc-debug', library]
        result = subprocess.run(command, capture_output=True, text=True, cwd=self.root)
        self.assertEqual(result.returncode, 1, result.stdout)
        for seed in (40, 41):
            self.assertEqual(self.seen(seed)['LD_PRELOAD'], library)
            self.assertIn(f'weeks: seed {seed}: FAILED: the malloc debug library was not loaded', result.stdout)
        self.assertIn('2 failed', result.stdout)

    def test_without_the_malloc_debug_library_nothing_runs(self):
        command = [sys.executable, WEEKS, '--program', self.program, '--first-seed', '30', '--count', '1',
                   '--malloc-debug', os.path.join(self.root, 'missing.so')]
        result = subprocess.run(command, capture_output=True, text=True, cwd=self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn('libc_malloc_debug.so.0 not found', result.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.root, 'seen-30.json')))


if __name__ == '__main__':
    unittest.main()
