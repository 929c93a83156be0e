#!/usr/bin/env python3
"""Plays whole weeks of the playtest at normal with glibc's heap checks on, several side by side,
each as a player's machine would hold it: private HOME and XDG folders, SDL's offscreen driver,
OpenAL's null driver. The heap checks need the malloc debug library preloaded: on this glibc
MALLOC_CHECK_ alone checks nothing. A week that ends by a signal (an abort of the heap checks, a
crash) fails the run, naming its seed and the line that replays it, with the end of its log.
Usage: weeks.py --program PATH [--first-seed N] [--count K] [--jobs J] [--speed S] [--malloc-debug LIB]"""
import argparse
import concurrent.futures
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Where Debian's libc6 package puts it; the library's soname is the same on every glibc from 2.34.
MALLOC_DEBUG_PLACES = ('/usr/lib/x86_64-linux-gnu/libc_malloc_debug.so.0',
                       '/usr/lib/aarch64-linux-gnu/libc_malloc_debug.so.0',
                       '/lib64/libc_malloc_debug.so.0', '/usr/lib64/libc_malloc_debug.so.0')
# 3: report on standard error and abort. 165 (0xA5): freed and fresh blocks are filled with a
# pattern, so a read of freed memory sees garbage rather than the old values.
HEAP_CHECKS = {'MALLOC_CHECK_': '3', 'MALLOC_PERTURB_': '165'}
# What the C library and the crash report write when the heap or the program is found broken:
# the starts of the C library's heap messages (its own checks and the debug library's) and of
# the crash report's line.
CRASH_MARKS = ('crash: SIG', 'malloc(): ', 'free(): ', 'realloc(): ', 'double free or corruption',
               'corrupted double-linked list', 'corrupted size vs. prev_size', 'malloc_consolidate(): ',
               'munmap_chunk(): ', 'mremap_chunk(): ', 'tcache_thread_shutdown(): ', '__malloc_info(): ',
               'int_mallinfo(): ', 'malloc: top chunk is corrupt', 'malloc_check_get_size: memory corruption')
# What the dynamic loader says, going on without it, when the library cannot be preloaded.
PRELOAD_FAILED = 'cannot be preloaded'


def find_malloc_debug():
    for place in MALLOC_DEBUG_PLACES:
        if os.path.exists(place):
            return place
    return None


def week_environment(home, library):
    env = dict(os.environ)
    for name in ('XDG_RUNTIME_DIR', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME'):
        folder = os.path.join(home, name.lower())
        os.mkdir(folder, 0o700)
        env[name] = folder
    env['HOME'] = home
    env['SDL_VIDEODRIVER'] = 'offscreen'
    env['ALSOFT_DRIVERS'] = 'null'
    env['LC_ALL'] = 'C'
    # Software GL would take every core of a shared machine.
    env.setdefault('LP_NUM_THREADS', '2')
    env['LD_PRELOAD'] = library
    env.update(HEAP_CHECKS)
    return env


def replay_line(program, seed, speed, library):
    settings = ' '.join(f'{name}={value}' for name, value in
                        [('LD_PRELOAD', library)] + sorted(HEAP_CHECKS.items()))
    return (f'make weeks WEEKS_FIRST_SEED={seed} WEEKS_COUNT=1 WEEKS_SPEED={speed}  (or: {settings} '
            f'SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null {shlex.quote(program)} --difficulty normal '
            f'--seed {seed} --speed {speed})')


def play_week(program, seed, speed, library):
    """Returns (seed, status, seconds, standard output, standard error)."""
    home = tempfile.mkdtemp(prefix=f'cuvola-week-{seed}-')
    try:
        env = week_environment(home, library)
        command = [program, '--difficulty', 'normal', '--seed', str(seed), '--speed', str(speed)]
        out_path, err_path = os.path.join(home, 'out.log'), os.path.join(home, 'err.log')
        started = time.monotonic()
        with open(out_path, 'wb') as out, open(err_path, 'wb') as err:
            status = subprocess.run(command, env=env, stdout=out, stderr=err, cwd=home).returncode
        seconds = time.monotonic() - started
        with open(out_path, encoding='utf-8', errors='replace') as f:
            output = f.read()
        with open(err_path, encoding='utf-8', errors='replace') as f:
            errors = f.read()
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return seed, status, seconds, output, errors


def crash_mark(errors):
    """The first mark of a broken heap or program in a week's error output, or None."""
    return next((mark for mark in CRASH_MARKS if mark in errors), None)


def judge(status, errors):
    """What went wrong with a week, or None. A lost day (status 1) is the playtest's own verdict
    on the play, not a fault of the heap: `make playtest` is where it fails."""
    if PRELOAD_FAILED in errors:
        return 'the malloc debug library was not loaded'
    if status < 0:
        return f'killed by signal {signal.Signals(-status).name}'
    if status > 1:
        return f'ended with status {status}'
    mark = crash_mark(errors)
    if mark:
        return f'its log holds {mark!r}'
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--program', required=True)
    parser.add_argument('--first-seed', type=int, default=4001)
    parser.add_argument('--count', type=int, default=6)
    parser.add_argument('--jobs', type=int, default=3)
    parser.add_argument('--speed', type=int, default=4)
    parser.add_argument('--malloc-debug', help='the path of libc_malloc_debug.so.0 (found when not given)')
    args = parser.parse_args()

    library = args.malloc_debug or find_malloc_debug()
    if not library or not os.path.exists(library):
        print('weeks: FAILED: libc_malloc_debug.so.0 not found; without it the heap is not checked '
              '(give its path with --malloc-debug)')
        return 1
    program = os.path.abspath(args.program)
    seeds = list(range(args.first_seed, args.first_seed + args.count))
    print(f'weeks: {len(seeds)} weeks at normal, speed {args.speed}, {args.jobs} side by side, '
          f'heap checks from {library}', flush=True)
    failures = []
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        weeks = [pool.submit(play_week, program, seed, args.speed, library) for seed in seeds]
        for week in concurrent.futures.as_completed(weeks):
            seed, status, seconds, output, errors = week.result()
            fault = judge(status, errors)
            days = sum(1 for line in output.splitlines() if line.split()[1:2] == ['normal'])
            verdict = f'FAILED: {fault}' if fault else ('a day lost' if status == 1 else 'ok')
            print(f'weeks: seed {seed}: {verdict} ({days} days, {seconds:.0f} s)', flush=True)
            if fault:
                failures.append((seed, fault, errors))
    print(f'weeks: {len(seeds)} played in {time.monotonic() - started:.0f} s, {len(failures)} failed')
    for seed, fault, errors in sorted(failures):
        print(f'weeks: FAILED: seed {seed} {fault}; replay with')
        print(f'    {replay_line(program, seed, args.speed, library)}')
        print(f'weeks: the end of seed {seed}\'s error output:')
        print('\n'.join(errors.splitlines()[-60:]))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
