#!/usr/bin/env python3
"""The program as a newcomer meets it: a copy far from any data folder, a machine without a
display, and a second start while the game runs, from the same folder, from another copy or
from another session.
Runs the built program itself."""
import ctypes
import ctypes.util
import os
import re
import resource
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
DATA = None  # the game's data folder, found beside the program as the program finds it
TIMEOUT = 60  # seconds; the sanitizer build starts slowly


class XClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('l', ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [('xclient', XClientMessage), ('pad', ctypes.c_long * 24)]


X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class XClient:
    """Another client of an X server, as a file manager or any program is: it sends the game's
    window drag messages and reads its properties (through libX11)."""
    CLIENT_MESSAGE = 33
    XA_ATOM = 4

    def __init__(self, display):
        x = ctypes.CDLL(ctypes.util.find_library('X11') or 'libX11.so.6')
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                      ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(XEvent)]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XCheckTypedWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.POINTER(XEvent)]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # Xlib's own answer to an error (a window gone) would end this test with exit().
        self.on_error = X_ERROR_HANDLER(lambda display, error: 0)
        x.XSetErrorHandler(self.on_error)
        self.x = x
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            raise OSError('no connection to ' + display)

    def close(self):
        self.x.XCloseDisplay(self.display)

    def atom(self, name):
        return self.x.XInternAtom(self.display, name.encode(), 0)

    def send(self, to, kind, *values):
        event = XEvent()
        event.xclient.type = self.CLIENT_MESSAGE
        event.xclient.window = to
        event.xclient.message_type = self.atom(kind)
        event.xclient.format = 32
        for i, value in enumerate(values):
            event.xclient.l[i] = value
        self.x.XSendEvent(self.display, to, 0, 0, ctypes.byref(event))

    def window(self, types=None):
        """A window of this client; with types, a drag source listing them."""
        window = self.x.XCreateSimpleWindow(self.display, self.x.XDefaultRootWindow(self.display),
                                            0, 0, 10, 10, 0, 0, 0)
        if types:
            array = (ctypes.c_ulong * len(types))(*types)
            self.x.XChangeProperty(self.display, window, self.atom('XdndTypeList'), self.XA_ATOM, 32, 0,
                                   array, len(types))
        return window

    def drag(self, to, source, type_list, *types):
        """Enter offering the types (or the source's list), a move over the window and the leave."""
        self.send(to, 'XdndEnter', source, (5 << 24) | (1 if type_list else 0), *types)
        self.send(to, 'XdndPosition', source, 0, (200 << 16) | 200, 0, self.atom('XdndActionCopy'))
        self.send(to, 'XdndLeave', source, 0, 0, 0, 0)
        self.x.XSync(self.display, 0)

    def ping(self, window, deadline, gone):
        """Whether the window's owner answered a _NET_WM_PING by the deadline: it has then
        handled every message sent to the window before. False as soon as gone() says it went."""
        root = self.x.XDefaultRootWindow(self.display)
        # The answer goes to the root, for those that watch its children.
        self.x.XSelectInput(self.display, root, 1 << 19)
        protocols = self.atom('WM_PROTOCOLS')
        stamp = 0x5eed
        self.send(window, 'WM_PROTOCOLS', self.atom('_NET_WM_PING'), stamp, window)
        self.x.XSync(self.display, 0)
        event = XEvent()
        while time.monotonic() < deadline and not gone():
            while self.x.XCheckTypedWindowEvent(self.display, root, self.CLIENT_MESSAGE, ctypes.byref(event)):
                if event.xclient.message_type == protocols and event.xclient.l[1] == stamp:
                    return True
            time.sleep(0.02)
        return False

    def property_atoms(self, window, name):
        """The atoms of the window's property, None without one."""
        kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.display, window, self.atom(name), 0, 16, 0, self.XA_ATOM,
                                     ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                                     ctypes.byref(after), ctypes.byref(data)) != 0:
            return None
        try:
            if kind.value != self.XA_ATOM:
                return None
            return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value])
        finally:
            if data.value:
                self.x.XFree(data)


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

    def start_running(self, program=None, env=None, stderr=subprocess.DEVNULL, preexec_fn=None):
        """Starts the program and waits until it holds the lock on its saves; answers both."""
        env = env or self.env
        process = subprocess.Popen([program or PROGRAM], env=env, stdout=subprocess.DEVNULL,
                                   stderr=stderr, cwd=self.home, preexec_fn=preexec_fn)
        # The lock lives with the saves; its holder writes its process id into it.
        lock = os.path.join(env['XDG_DATA_HOME'], 'Quorvane', 'Games', 'Cuvola', 'Cuvola.lock')
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and process.poll() is None:
            try:
                with open(lock) as file:
                    if file.read().strip() == str(process.pid):
                        return process, lock
            except FileNotFoundError:
                pass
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

    def assert_ends_at_once(self, first, lock, program=None, env=None, handed_over=True,
                            process_known=True):
        second = self.run_program(program, env)
        # A start that could not hand over is no success: it says what the player can do.
        self.assertEqual(second.returncode, 0 if handed_over else 1)
        self.assertEqual(second.stdout, '')
        holder = 'process %d' % first.pid if process_known else 'the process that holds the lock'
        ending = ('this start handed it its command line and ends' if handed_over else
                  'this start could not hand it its command line and ends. Switch to the running game, '
                  'or end %s and start again' % holder)
        process = 'as process %d' % first.pid if process_known else 'already'
        self.assertEqual(second.stderr.splitlines(),
                         ['Cuvola is running %s (lock %s); %s' % (process, lock, ending)])

    def folder(self, name):
        path = os.path.join(self.home, name)
        os.mkdir(path, 0o700)
        return path

    def copy_of_the_game(self, name):
        """The program and its data in a folder of their own, as another checkout has them."""
        folder = self.folder(name)
        shutil.copytree(DATA, os.path.join(folder, 'data'), symlinks=True)
        return shutil.copy(PROGRAM, folder)

    def test_a_second_start_over_the_same_saves_says_so_in_one_line_and_ends(self):
        # Each would save its own players over the other's progress, so every start that can
        # write the running game's saves meets its lock, whatever else differs. Only one with the
        # same runtime folder reaches the running game to hand over its command line: another
        # login session, a sandbox or a launcher that sets its own cannot, and ends all the same.
        # The lock is held on the saves folder: whatever becomes of the lock file, the second
        # start ends; it only no longer learns the running game's process id.
        elsewhere = os.path.join(self.home, 'elsewhere')
        with open(elsewhere, 'w') as file:
            file.write('1\n')
        def delete(lock):
            if os.path.isdir(lock) and not os.path.islink(lock):
                os.rmdir(lock)
            elif os.path.lexists(lock):
                os.remove(lock)
        def make_directory(lock):
            delete(lock)
            os.mkdir(lock)
        def make_link(lock):
            delete(lock)
            os.symlink(elsewhere, lock)
        cases = (
            ('the same program', None, {}, True, None),
            ('a copy in another folder', self.copy_of_the_game('other-checkout'), {}, True, None),
            ('same saves, other config folder', None,
             {'XDG_CONFIG_HOME': self.folder('other-config')}, True, None),
            ('same saves, other runtime folder', None,
             {'XDG_RUNTIME_DIR': self.folder('other-runtime')}, False, None),
            ('lock file deleted while the first runs', None, {}, True, delete),
            ('lock path is a directory', None, {}, True, make_directory),
            ('lock path is a link', None, {}, True, make_link),
        )
        first, lock = self.start_running()
        try:
            for what, program, changes, handed_over, change_lock in cases:
                with self.subTest(what):
                    if change_lock:
                        change_lock(lock)
                    self.assert_ends_at_once(first, lock, program, dict(self.env, **changes),
                                             handed_over, process_known=change_lock is None)
        finally:
            self.stop(first)

    def held_display(self):
        """An X display of this test's own that takes connections and answers nothing: a start
        that reaches it waits there. Answers its listening socket and the display's name."""
        # An abstract socket, as Xlib looks for one first: no file is made, and an X server that
        # starts meanwhile takes another number.
        gate = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(gate.close)
        for number in range(4000, 5000):
            try:
                gate.bind('\0/tmp/.X11-unix/X%d' % number)
                break
            except OSError:
                pass
        else:
            self.fail('no display number from 4000 to 4999 was free')
        gate.listen(8)
        gate.settimeout(TIMEOUT)
        return gate, ':%d' % number

    def test_a_second_start_while_the_first_still_loads_hands_over(self):
        # A player starts the game twice in quick succession on a slow machine: the second start
        # comes while the first still loads. Here the first is held in its loading at its
        # display, which takes the connection and answers nothing until the second start has
        # ended: the game holds its lock long before it reaches the display, and the second start
        # ends before it would reach one. It hands its command line over all the same. Then the
        # display goes away, and the first ends as a start without a display does.
        gate, display = self.held_display()
        env = dict(self.env, SDL_VIDEODRIVER='x11', DISPLAY=display)
        log_path = os.path.join(self.home, 'first-stderr.txt')
        with open(log_path, 'w') as log:
            first, lock = self.start_running(env=env, stderr=log)
        try:
            try:
                held, _ = gate.accept()
            except socket.timeout:
                self.fail('the first start never reached its display')
            try:
                self.assert_ends_at_once(first, lock, env=env)
            finally:
                held.close()
                gate.close()
            first.wait(timeout=TIMEOUT)
        finally:
            if first.poll() is None:
                first.kill()
                first.wait()
        with open(log_path) as log:
            text = log.read()
        self.assertNotEqual(first.returncode, 0, text)
        self.assertIn('No display or display driver was found', text)

    def test_a_file_size_limit_fails_the_saves_and_leaves_no_temporary(self):
        # Under `ulimit -f 1` the saves cannot be written whole: each write fails, says why, and
        # the game ends in order, leaving nothing half written behind.
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))
        log_path = os.path.join(self.home, 'stderr.txt')
        with open(log_path, 'w') as log:
            first, _ = self.start_running(stderr=log, preexec_fn=limit_file_size)
            self.stop(first)
        with open(log_path) as log:
            text = log.read()
        self.assertIn('File too large', text)
        left = [os.path.join(top, name) for top, _, names in os.walk(self.home) for name in names
                if re.search(r'\.tmp-[0-9a-f]{12}$', name)]
        self.assertEqual(left, [])

    def test_a_copy_with_saves_of_its_own_runs_beside_the_first(self):
        first, lock = self.start_running()
        try:
            env = dict(self.env)
            env['XDG_DATA_HOME'] = self.folder('other-data-home')
            second, second_lock = self.start_running(self.copy_of_the_game('other-checkout'), env)
            self.assertNotEqual(second_lock, lock)
            self.stop(second)
        finally:
            self.stop(first)

    def holds_open(self, process, folder):
        """Whether the process has the folder open (a running game holds each folder it guards)."""
        fds = '/proc/%d/fd' % process.pid
        for fd in os.listdir(fds):
            try:
                if os.readlink(os.path.join(fds, fd)) == os.path.realpath(folder):
                    return True
            except OSError:
                pass
        return False

    def test_a_copy_with_saves_of_its_own_leaves_the_shared_settings_alone(self):
        # Copies with saves of their own may share the settings. A start removes what writes cut
        # short left in a folder only while it holds that folder, so the temporary file of the
        # running game's settings write in progress stays.
        settings = os.path.join(self.env['XDG_CONFIG_HOME'], 'Software', 'Quorvane', 'Games',
                                'Cuvola')
        os.makedirs(settings, 0o700)
        first, _ = self.start_running()
        try:
            deadline = time.monotonic() + TIMEOUT
            while not self.holds_open(first, settings):
                self.assertLess(time.monotonic(), deadline, 'the game never guarded its settings')
                time.sleep(0.05)
            temporary = os.path.join(settings, '.values.tmp-0123456789ab')
            with open(temporary, 'w') as file:
                file.write('being written')
            # The second start reaches the settings, says it leaves them alone, and ends.
            env = dict(self.env, XDG_DATA_HOME=self.folder('other-data-home'))
            log_path = os.path.join(self.home, 'second-stderr.txt')
            said = settings + ' is not swept of leftovers: another copy of the game writes there'
            with open(log_path, 'w') as log:
                second, _ = self.start_running(self.copy_of_the_game('other-checkout'), env,
                                               stderr=log)
            try:
                deadline = time.monotonic() + TIMEOUT
                while True:
                    with open(log_path) as log:
                        if said in log.read():
                            break
                    self.assertIsNone(second.poll(), 'the second start ended before it said so')
                    self.assertLess(time.monotonic(), deadline, 'the second start never said so')
                    time.sleep(0.05)
            finally:
                self.stop(second)
            self.assertTrue(os.path.exists(temporary))
        finally:
            self.stop(first)

    def hold_display_number(self):
        """A display number no other server can take while the case runs; answers it.

        Every server listens first on the number's abstract socket, and one that cannot gives
        the number up: held here, bound and never listening, it is this case's alone. A server
        of the case's own then listens on the socket file only, which outlives it refusing
        connections. A game still on its way to a server the case has ended is refused there;
        had the number gone to the next server, another test's, the game would live on that
        one, and on one held grabbed wait for its first answer for ever."""
        for number in range(600, 1000):
            holder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                holder.bind('\0/tmp/.X11-unix/X%d' % number)
            except OSError:
                holder.close()
                continue
            # A server that listens on the socket file alone may hold the number all the same
            # (its queue full, it answers EAGAIN: taken too). A killed server's file stays
            # behind, which a server of another user cannot remove: removed here, or the number
            # passed over.
            path = '/tmp/.X11-unix/X%d' % number
            probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            probe.setblocking(False)
            try:
                probe.connect(path)
                free = False
            except (ConnectionRefusedError, FileNotFoundError):
                free = True
            except OSError:
                free = False
            finally:
                probe.close()
            if free:
                try:
                    os.unlink(path)
                except FileNotFoundError:
                    pass
                except OSError:
                    free = False
            if not free:
                holder.close()
                continue
            self.addCleanup(holder.close)
            return str(number)
        self.fail('no display number between :600 and :999 was free')

    def start_xvfb(self):
        """An X server of this test's own, on a display number kept for the case; answers it and
        its number."""
        if shutil.which('Xvfb') is None:
            if os.environ.get('CI'):
                self.fail('Xvfb is missing; scripts/setup-deps installs it (package xvfb)')
            self.skipTest('*** Xvfb is missing (apt-get install xvfb): the lost display test did NOT run ***')
        server, number = self.start_server_on(self.hold_display_number(), '1024x768x24')
        self.assertTrue(number, 'Xvfb gave no display number')
        return server, number

    def start_server_on(self, number, screen, listen=('-nolisten', 'local')):
        """Xvfb on the display number given, by default on its socket file alone; answers it and
        the number it wrote once it listens, empty when it ended first."""
        read, write = os.pipe()
        server = subprocess.Popen(['Xvfb', ':' + number, '-displayfd', str(write), '-screen', '0',
                                   screen, '-nolisten', 'tcp', *listen],
                                  pass_fds=(write,), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        os.close(write)
        self.addCleanup(server.wait)
        self.addCleanup(server.kill)
        with os.fdopen(read) as numbers:
            # The number comes once the server listens; a server that cannot closes the pipe.
            ready, _, _ = select.select([numbers], [], [], 60)
            self.assertTrue(ready, 'Xvfb neither listened nor ended within 60 s')
            written = numbers.readline().strip()
        return server, written

    def test_an_ended_servers_number_stays_the_cases_own(self):
        # The game of a lost display case may reach for the display after the case ended the
        # server: a server asking for the very number then, as any other test starts one, must
        # be refused.
        server, number = self.start_xvfb()
        server.kill()
        server.wait()
        _, taken = self.start_server_on(number, '320x200x24', listen=())
        self.assertEqual(taken, '', 'a second server took display :%s' % number)

    def test_a_lost_display_saves_and_ends_with_one_line(self):
        # Xlib's own handling of a server gone away is exit(1) in the middle of a frame: nothing
        # saved, the settings left saying the last session did not end in order, and at times an
        # abort in the audio library's exit handlers. The game saves, says why once and ends
        # with status 1. A few runs, as the abort came in about a quarter of them.
        settings = os.path.join(self.env['XDG_CONFIG_HOME'], 'Software', 'Quorvane', 'Games',
                                'Cuvola', '.values')
        players = os.path.join(self.env['XDG_DATA_HOME'], 'Quorvane', 'Games', 'Cuvola',
                               'players.dat')
        for run in range(3):
            with self.subTest(run=run):
                server, number = self.start_xvfb()
                env = dict(self.env, SDL_VIDEODRIVER='x11', DISPLAY=':' + number)
                log_path = os.path.join(self.home, 'stderr-%d.txt' % run)
                # Each run a first start: its first profile is saved as the game starts, when it
                # is ready to save on a lost display.
                for path in (settings, players):
                    if os.path.exists(path):
                        os.remove(path)
                with open(log_path, 'w') as log:
                    game = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL,
                                            stderr=log, cwd=self.home)
                deadline = time.monotonic() + TIMEOUT
                while not os.path.exists(players):
                    if game.poll() is not None or time.monotonic() > deadline:
                        game.kill()
                        game.wait()
                        self.fail('the game never started on the server')
                    time.sleep(0.05)
                server.kill()
                server.wait()
                try:
                    game.wait(timeout=TIMEOUT)
                except subprocess.TimeoutExpired:
                    game.kill()
                    game.wait()
                with open(log_path) as log:
                    text = log.read()
                self.assertEqual(game.returncode, 1, text)
                about = [line for line in text.splitlines()
                         if 'isplay' in line or 'XIO' in line or 'X connection' in line]
                self.assertEqual(about, ['The display was lost (X server connection closed): '
                                         'progress saved, the game ends'])
                with open(settings) as file:
                    self.assertIn('shutdowncorrect=boolean:true', file.read())


    LOST_SAVED = 'The display was lost (%s): progress saved, the game ends'
    LOST_UNSAVED = 'The display was lost (%s): the game ends'

    def settings_path(self):
        return os.path.join(self.env['XDG_CONFIG_HOME'], 'Software', 'Quorvane', 'Games', 'Cuvola',
                            '.values')

    def end_on_own_server(self, run, end):
        """A first start on an X server of its own; end(server, env, game) takes the display
        away from it or quits the game. Answers the game's status and its standard error."""
        for path in (self.settings_path(), os.path.join(self.saves(), 'players.dat')):
            if os.path.exists(path):
                os.remove(path)
        server, number = self.start_xvfb()
        env = dict(self.env, SDL_VIDEODRIVER='x11', DISPLAY=':' + number)
        log_path = os.path.join(self.home, 'stderr-%s.txt' % run)
        with open(log_path, 'w') as log:
            game = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=log,
                                    cwd=self.home)
        try:
            end(server, env, game)
            game.wait(timeout=TIMEOUT)
        except (subprocess.TimeoutExpired, AssertionError):
            game.kill()
            game.wait()
            raise
        finally:
            server.kill()
            server.wait()
        with open(log_path) as log:
            return game.returncode, log.read()

    def assert_one_line_and_saved(self, status, text, lines):
        """Status 1, one of the lines and nothing else about the display (none of Xlib's own,
        no crash report); the settings say the session ended in order once the line says saved."""
        self.assertEqual(status, 1, text)
        self.assertNotIn('crash:', text)
        about = [line for line in text.splitlines()
                 if 'isplay' in line or 'XIO' in line or 'X connection' in line]
        self.assertEqual(len(about), 1, text)
        self.assertIn(about[0], lines, text)
        settings = ''
        if os.path.exists(self.settings_path()):
            with open(self.settings_path()) as file:
                settings = file.read()
        if 'progress saved' in about[0]:
            self.assertIn('shutdowncorrect=boolean:true', settings)
        else:
            # Nothing was read yet: no settings left saying the session broke off.
            self.assertEqual(settings, '')

    def test_a_display_lost_at_any_point_of_the_start_ends_in_order(self):
        # The hardware check reaches the display first, long before the game window; a server
        # gone there (a graphics library may then crash on the reply it never got) or anywhere
        # later in the start ends the game as a lost display does. What was read by then is
        # saved. A server gone before the game reached it was never a display for it.
        cause = 'X server connection closed'
        lines = (self.LOST_SAVED % cause, self.LOST_UNSAVED % cause,
                 '\t[Cuvola cannot start] No display or display driver was found. Please start '
                 'the game on a desktop, or install the driver for your graphics card.')

        def kill_after(delay):
            def end(server, env, game):
                time.sleep(delay)
                server.kill()
            return end

        for delay in (0.1, 0.2, 0.35, 0.5, 1.0, 1.75, 2.5):
            with self.subTest(delay=delay):
                status, text = self.end_on_own_server('start-%s' % delay, kill_after(delay))
                self.assert_one_line_and_saved(status, text, lines)

    def test_the_game_window_destroyed_by_another_program_saves_and_ends_with_one_line(self):
        # Another client destroying the window makes the next request on it fail; Xlib's own
        # answer to that error is exit(1) in the middle of a frame, with nothing saved.
        xdotool = self.find_xdotool()

        def close_window(server, env, game):
            window = self.game_window(xdotool, env, game)
            subprocess.run([xdotool, 'windowclose', window], env=env, check=True)

        for run in range(3):
            with self.subTest(run=run):
                status, text = self.end_on_own_server('window-%d' % run, close_window)
                self.assert_one_line_and_saved(
                    status, text, (self.LOST_SAVED % 'the game window was destroyed',))

    def find_xdotool(self):
        xdotool = shutil.which('xdotool')
        if xdotool is None:
            if os.environ.get('CI'):
                self.fail('xdotool is missing; scripts/setup-deps installs it (package xdotool)')
            self.skipTest('*** xdotool is missing (apt-get install xdotool): the window test did NOT run ***')
        return xdotool

    def game_window(self, xdotool, env, game):
        """The game's window once the game has started; its first profile is saved as the game
        starts, with its window shown."""
        players = os.path.join(self.saves(), 'players.dat')
        deadline = time.monotonic() + TIMEOUT
        windows = []
        while not windows:
            self.assertIsNone(game.poll(), 'the game ended before its window was there')
            self.assertLess(time.monotonic(), deadline, 'the game window never came')
            time.sleep(0.05)
            if os.path.exists(players):
                windows = subprocess.run([xdotool, 'search', '--name', '^Cuvola$'], env=env,
                                         capture_output=True, text=True).stdout.split()
        self.assertEqual(len(windows), 1, windows)
        return windows[0]

    def test_drag_messages_of_any_client_leave_the_game_running(self):
        # The window takes no drops and says so: it does not advertise them (XdndAware), so no
        # drag source that keeps to the protocol talks to it. A client that does not may still
        # send the messages, and one offering a type the server never made crashed the game in
        # SDL's event pump, the day's progress lost. Three kinds: from a source already gone,
        # offering three unmade types, and a live source whose type list holds one.
        xdotool = self.find_xdotool()
        unmade = 0x7ffffff0

        def drag_and_quit(server, env, game):
            window = int(self.game_window(xdotool, env, game))
            client = XClient(env['DISPLAY'])
            try:
                self.assertIsNone(client.property_atoms(window, 'XdndAware'))
                gone = client.window()
                client.x.XDestroyWindow(client.display, gone)
                for _ in range(3):
                    client.drag(window, gone, True, 0, 0, 0)
                    client.drag(window, gone, False, unmade, unmade + 1, unmade + 2)
                    live = client.window([unmade, client.atom('text/plain')])
                    client.drag(window, live, True, 0, 0, 0)
                    client.x.XDestroyWindow(client.display, live)
                # The game answers a ping once its frames have handled every message before it.
                answered = client.ping(window, time.monotonic() + TIMEOUT, lambda: game.poll() is not None)
                self.assertIsNone(game.poll(), 'the drag messages ended the game')
                self.assertTrue(answered, 'the game answered no ping in %d s' % TIMEOUT)
            finally:
                client.close()
            game.send_signal(signal.SIGTERM)

        status, text = self.end_on_own_server('drag', drag_and_quit)
        self.assertEqual(status, 0, text)
        self.assertNotIn('crash:', text)
        # Saved as a quit saves: the next start finds the session ended in order.
        with open(self.settings_path()) as file:
            self.assertIn('shutdowncorrect=boolean:true', file.read())
        self.assertGreater(os.path.getsize(os.path.join(self.saves(), 'players.dat')), 0)

    def saves(self):
        return os.path.join(self.env['XDG_DATA_HOME'], 'Quorvane', 'Games', 'Cuvola')

    def wait_for_log(self, process, log_path, text):
        deadline = time.monotonic() + TIMEOUT
        while True:
            with open(log_path) as log:
                if text in log.read():
                    return
            self.assertIsNone(process.poll(), 'the game ended before it said: ' + text)
            self.assertLess(time.monotonic(), deadline, 'the game never said: ' + text)
            time.sleep(0.05)

    @staticmethod
    def literal_scores(names, entries):
        """A scores file of as many tables, each of as many entries, written out as data."""
        table = ('{entries = {' + ', '.join(["{class = 'HighScoreEntry', name = 'Ann', score = 10}"] * entries)
                 + '}}')
        return ("highscoreTables = {version = '1', uid = 1, tables = {" +
                ', '.join('n%d = %s' % (i, table) for i in range(names)) + '}}\n')

    def test_files_that_would_cost_much_to_take_in_are_read_in_part_and_kept_aside(self):
        # Each is read only as far as the game's bounds, said in the log, and kept aside at the
        # first save, which writes what was taken; a quit signal then ends the game in order. A
        # file that is code is refused whole, as not data, and kept aside all the same.
        cases = (
            ('1,000 score tables of 250 entries each (11 MB)', 'players/scores.lua',
             self.literal_scores(1000, 250), 'scores.lua not taken whole: '),
            ('one player 20,000 times', 'players.dat',
             "playerManager = {version = '1', players = {" +
             ','.join(["{class = 'CuvPlayer', _name = 'Ann'}"] * 20000) + '}}\n',
             'players.dat not taken whole: more than 100 players, of which only the first 100 '
             'are read'),
            ('a new 2 MiB string at each of 2 million steps', 'players.dat',
             'local a = "xxxxxxxx"; for i = 1, 18 do a = a .. a end; local b; '
             'for i = 1, 2000000 do b = a .. i end\nplayerManager = {version = "1"}\n',
             'players.dat refused: not data: `local` at line 1'),
        )
        for what, name, text, said in cases:
            with self.subTest(what):
                env = dict(self.env, XDG_DATA_HOME=tempfile.mkdtemp(dir=self.home))
                path = os.path.join(env['XDG_DATA_HOME'], 'Quorvane', 'Games', 'Cuvola', name)
                os.makedirs(os.path.dirname(path))
                with open(path, 'w') as file:
                    file.write(text)
                log_path = os.path.join(self.home, 'stderr.txt')
                with open(log_path, 'w') as log:
                    process, _ = self.start_running(env=env, stderr=log)
                try:
                    self.wait_for_log(process, log_path, said)
                finally:
                    self.stop(process)
                with open(log_path) as log:
                    logged = log.read()
                self.assertNotIn('not saved', logged)
                folder = os.path.dirname(path)
                copies = [os.path.join(folder, entry) for entry in os.listdir(folder)
                          if entry.startswith(os.path.basename(path) + '.bad-')]
                self.assertEqual(len(copies), 1, logged)
                with open(copies[0]) as file:
                    self.assertEqual(file.read(), text)
                self.assertTrue(os.path.exists(path))

    def test_a_quit_signal_while_a_saved_file_is_read_ends_the_game_in_order(self):
        # The players file is data that takes the longest to read a file under the bound can:
        # a return of 8 million numbers, as many tokens as bytes and nothing to hold (what a
        # chunk returns is dropped), half a second of reading on an idle machine. The quit
        # signal, sent as soon as the game holds its lock, stops the reading, and the file, of
        # which nothing can be said, stays as it is, neither moved aside nor written over.
        text = 'playerManager = {version = "1"}\nreturn ' + '1,' * 8000000 + '1\n'
        folder = self.saves()
        os.makedirs(folder)
        path = os.path.join(folder, 'players.dat')
        with open(path, 'w') as file:
            file.write(text)
        log_path = os.path.join(self.home, 'stderr.txt')
        with open(log_path, 'w') as log:
            process, _ = self.start_running(stderr=log)
        self.stop(process)
        with open(log_path) as log:
            logged = log.read()
        self.assertIn(path + ' not read to its end: the game is quitting', logged)
        self.assertEqual(sorted(entry for entry in os.listdir(folder) if entry.startswith('players')),
                         ['players', 'players.dat'])
        with open(path) as file:
            self.assertEqual(file.read(), text)

if __name__ == '__main__':
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    DATA = os.path.abspath(sys.argv.pop(1))
    unittest.main()
