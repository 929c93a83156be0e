#!/usr/bin/env python3
"""Runs the soak program as a player's machine would hold it: private XDG folders, SDL's
offscreen driver and OpenAL's null driver. Prints the program's summary; a crash or a sanitizer
report fails the run too, with the end of the program's error output and the line that replays it.
Usage: soak.py --program PATH --minutes M --seed N [--speed K] [--shifts-ended N] [--slow-frame-ms MS]
       [--stall-frame-ms MS] [--data FOLDER] [--log FILE] [--trace]
(--speed K moves game time K times as far each frame; --shifts-ended N plays running shifts on,
without pausing or leaving them, until N have ended, and fails a run that ends fewer (by
default one for each ten minutes, spread over the run);
--slow-frame-ms limits a frame's CPU time on the game thread, --stall-frame-ms its wall time.)
(--log keeps the program's whole output, standard output then standard error.)"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile

SANITIZER_MARKS = ('ERROR: AddressSanitizer', 'ERROR: LeakSanitizer', 'runtime error:',
                   'ERROR: UndefinedBehaviorSanitizer')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--program', required=True)
    parser.add_argument('--minutes', type=int, default=30)
    parser.add_argument('--seed', type=int, required=True)
    parser.add_argument('--speed', type=int, default=1)
    parser.add_argument('--shifts-ended', type=int)
    parser.add_argument('--data')
    parser.add_argument('--slow-frame-ms', type=int)
    parser.add_argument('--stall-frame-ms', type=int)
    parser.add_argument('--log')
    parser.add_argument('--trace', action='store_true', help='write every gesture to the log')
    args = parser.parse_args()

    home = tempfile.mkdtemp(prefix='cuvola-soak-')
    try:
        env = dict(os.environ)
        for name in ('XDG_RUNTIME_DIR', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME'):
            folder = os.path.join(home, name.lower())
            os.mkdir(folder, 0o700)
            env[name] = folder
        env['HOME'] = home
        env['SDL_VIDEODRIVER'] = 'offscreen'
        env.setdefault('ALSOFT_DRIVERS', 'null')
        env['LC_ALL'] = 'C'
        # Software GL would take every core of a shared machine.
        env.setdefault('LP_NUM_THREADS', '2')
        # Mesa's software rasteriser without a shader compiler, whatever the caller exported: the
        # memory rules count each picture's pixels twice (the renderer's copy and softpipe's
        # texture, both on the heap) and take the heap between two readings at the same place
        # as flat. llvmpipe keeps each shader variant it compiles, steps of megabytes at moments
        # no run repeats (a healthy run exported to it failed the heap rule), and a GPU driver
        # keeps its textures off the heap. The program fails a run drawn with anything else.
        env['GALLIUM_DRIVER'] = 'softpipe'
        env['LIBGL_ALWAYS_SOFTWARE'] = '1'
        env.pop('MESA_LOADER_DRIVER_OVERRIDE', None)
        command = [os.path.abspath(args.program), '--seed', str(args.seed), '--minutes', str(args.minutes),
                   '--speed', str(args.speed)]
        if args.shifts_ended is not None:
            command += ['--shifts-ended', str(args.shifts_ended)]
        if args.slow_frame_ms:
            command += ['--slow-frame-ms', str(args.slow_frame_ms)]
        if args.stall_frame_ms:
            command += ['--stall-frame-ms', str(args.stall_frame_ms)]
        if args.trace:
            command += ['--trace', '1']
        if args.data:
            command += ['--data', os.path.abspath(args.data)]
        out_path, err_path = os.path.join(home, 'out.log'), os.path.join(home, 'err.log')
        with open(out_path, 'wb') as out, open(err_path, 'wb') as err:
            status = subprocess.run(command, env=env, stdout=out, stderr=err, cwd=home).returncode
        with open(out_path, encoding='utf-8', errors='replace') as f:
            lines = f.read().splitlines()
        with open(err_path, encoding='utf-8', errors='replace') as f:
            errors = f.read()
        if args.log:
            with open(args.log, 'w', encoding='utf-8') as f:
                f.write('\n'.join(lines) + '\n' + errors)
    finally:
        shutil.rmtree(home, ignore_errors=True)

    summary = [i for i, line in enumerate(lines) if line.startswith('soak: seed') and 'played' in line]
    if summary:
        print('\n'.join(lines[summary[-1]:]))
    sanitized = [mark for mark in SANITIZER_MARKS if mark in errors]
    # The program says first how to replay it, with every option that shapes the run.
    told = [line[len('soak: replay with '):] for line in lines if line.startswith('soak: replay with ')]
    replay = told[0] if told else f'make soak SOAK_SEED={args.seed} SOAK_MINUTES={args.minutes} SOAK_SPEED={args.speed}'
    if status < 0 or not summary or sanitized:
        what = (f'killed by signal {signal.Signals(-status).name}' if status < 0
                else 'a sanitizer report' if sanitized else f'ended with status {status} before its summary')
        # Status 3: the program's watchdog stopped a frame that never returned.
        if status == 3 and not sanitized:
            print(f'soak: FAILED: a frame never returned (see below); replay with {replay}')
        else:
            print(f'soak: FAILED: the program crashed ({what}); replay with {replay}')
        print('soak: the end of its error output:')
        print('\n'.join(errors.splitlines()[-60:]))
        return 1
    return 0 if status == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
