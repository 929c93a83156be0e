#!/usr/bin/env python3
"""Starts the real program against hostile saved files, settings, peers and servers.

Each case runs the program with private XDG folders and the offscreen driver, asks it to quit
with a signal, and checks that it ends on its own without spending long at it (see overdue),
with the expected exit status, that the bytes the player had are still on disk (moved aside
where the game refused them) and that the log names the file. Run by `make test`:

    hostile_start.py --program build/cuvola --data data

Run as the superuser, the program runs as "nobody", so that file permissions bind it and the
test's own sockets belong to another user; it then runs from copies of the program and its data
in the test's own folder, which nobody can reach wherever the checkout lies.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

# How long the program may take, as (seconds of its CPU time, seconds of wall time): from the quit
# signal (or the start, for failures) to its end, and from its start to its quit handlers (or
# its first request). See overdue for why there are two.
QUIT_LIMITS = (10.0, 60.0)
READY_LIMITS = (30.0, 120.0)
# Sanitized code runs several times slower (--sanitized): its CPU limits are this many times as
# long, its wall-time ceilings the same, since they catch a program that waits, not one that works.
SANITIZED_CPU_FACTOR = 3
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
NOBODY = 65534

GAME = "Quorvane/Games/Cuvola"
SETTINGS = "Software/Quorvane/Games/Cuvola/.values"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Case:
    """One start of the program in a folder of its own."""

    def __init__(self, root, name, dropped):
        self.name = name
        self.folder = os.path.join(root, name)
        self.dropped = dropped
        for sub in ("home", "data/" + GAME + "/players", "config/" + os.path.dirname(SETTINGS), "run"):
            os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
        os.chmod(os.path.join(self.folder, "run"), 0o700)
        self.players = os.path.join(self.folder, "data", GAME, "players.dat")
        self.scores = os.path.join(self.folder, "data", GAME, "players", "scores.lua")
        self.settings = os.path.join(self.folder, "config", SETTINGS)
        self.env = dict(os.environ)
        self.env.update({
            "HOME": os.path.join(self.folder, "home"),
            "XDG_DATA_HOME": os.path.join(self.folder, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.folder, "run"),
            "SDL_VIDEODRIVER": "offscreen",
            "ALSOFT_DRIVERS": "null",
            "LC_ALL": "C",
        })
        self.log = ""
        self.status = None
        self.pid = None
        # Runs after the hand-over, for what must stay another user's.
        self.after_hand_over = None

    def hand_over(self):
        """Everything below the case folder belongs to the user the program runs as."""
        if self.dropped:
            for top, dirs, files in os.walk(self.folder):
                for name in [top] + [os.path.join(top, n) for n in dirs + files]:
                    os.lchown(name, NOBODY, NOBODY)
        if self.after_hand_over:
            self.after_hand_over()

    def run(self, program, quit_signal=signal.SIGTERM, before_quit=None):
        self.hand_over()
        log_path = os.path.join(self.folder, "stderr.txt")
        log = open(log_path, "wb")
        pid = os.fork()
        if pid == 0:
            try:
                os.dup2(log.fileno(), 1)
                os.dup2(log.fileno(), 2)
                os.chdir(self.folder)
                if self.dropped:
                    os.setgroups([])
                    os.setgid(NOBODY)
                    os.setuid(NOBODY)
                os.execve(program, [program], self.env)
            finally:
                os._exit(127)
        log.close()
        self.pid = pid
        try:
            if quit_signal is None:
                late = wait_for(pid, lambda: exited(pid), QUIT_LIMITS)
                check(late is None, "did not end on its own after a failed start: %s" % late)
            else:
                late = wait_for(pid, lambda: catches(pid, quit_signal) or exited(pid), READY_LIMITS)
                check(late is None, "never became ready to be asked to quit: %s" % late)
                if before_quit:
                    before_quit()
                try:
                    os.kill(pid, quit_signal)
                except ProcessLookupError:
                    pass
                late = wait_for(pid, lambda: exited(pid), QUIT_LIMITS)
                check(late is None, "did not end after being asked to quit: %s" % late)
            status = _exits[pid]
            self.status = os.WEXITSTATUS(status) if os.WIFEXITED(status) else -os.WTERMSIG(status)
        finally:
            if self.status is None:
                try:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                except (ProcessLookupError, ChildProcessError):
                    pass
            with open(log_path, "rb") as f:
                self.log = f.read().decode("utf-8", "replace")

    def expect_status(self, expected):
        check(self.status == expected, "exit status %r, expected %r" % (self.status, expected))

    def expect_logged(self, text):
        check(any(text in line for line in self.log.splitlines()), "no log line names %s" % text)


_exits = {}


def exited(pid):
    if pid in _exits:
        return True
    done, status = os.waitpid(pid, os.WNOHANG)
    if done == 0:
        return False
    _exits[pid] = status
    return True


def overdue(cpu_seconds, wall_seconds, limits):
    """Why a wait for the program has gone on too long, or None while it may go on.

    A busy machine (CI runs beside the developer's builds) stretches the wall time of what the
    program does, but hardly its CPU time: the limit is on CPU time, which an endless loop
    reaches. A program blocked on a read, a lock or a sleep uses no CPU, so a wall-time ceiling
    far beyond what a loaded machine needs catches it."""
    cpu_limit, wall_limit = limits
    if cpu_seconds > cpu_limit:
        return "it spent %.1f s of CPU time (limit %g s)" % (cpu_seconds, cpu_limit)
    if wall_seconds > wall_limit:
        return "it was waited for %.0f s (limit %g s) and spent only %.1f s of CPU time" % (
            wall_seconds, wall_limit, cpu_seconds)
    return None


def cpu_seconds(pid):
    """The CPU time the process has used so far, all its threads; None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    except (OSError, IndexError, ValueError):
        return None


def wait_for(pid, condition, limits):
    """Waits until the condition holds, then returns None; or returns why the program, judged
    by overdue from now on, took too long."""
    start_cpu = cpu_seconds(pid) or 0.0
    used = start_cpu
    start = time.monotonic()
    while not condition():
        used = cpu_seconds(pid) or used
        late = overdue(used - start_cpu, time.monotonic() - start, limits)
        if late is not None:
            return None if condition() else late
        time.sleep(0.02)
    return None


def catches(pid, sig):
    """Whether the process has a handler for the signal (its quit handlers are in place)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (sig - 1)))
    except OSError:
        pass
    return False


def read(path):
    with open(path, "rb") as f:
        return f.read()


def moved_aside(path):
    folder, name = os.path.split(path)
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.startswith(name + ".bad-"))


def expect_kept_aside(case, path, same_as):
    """The refused file was moved aside once, the original there, and a new file written."""
    copies = moved_aside(path)
    check(len(copies) == 1, "%s: %d moved-aside copies, expected 1" % (os.path.basename(path), len(copies)))
    check(same_as(copies[0]), "%s: the moved-aside copy is not the original" % copies[0])
    check(os.path.isfile(path) and not os.path.islink(path), "no new %s was written" % path)
    case.expect_logged(os.path.basename(path))


def same_bytes(data):
    return lambda copy: not os.path.islink(copy) and os.path.isfile(copy) and read(copy) == data


def is_fifo(copy):
    return stat.S_ISFIFO(os.lstat(copy).st_mode)


def links_to_zero(copy):
    return os.path.islink(copy) and os.readlink(copy) == "/dev/zero"


# ----- Servers and peers ------------------------------------------------------------------------

class HttpServer:
    """A loopback server that either never answers or answers with a 1 GiB body."""

    def __init__(self, huge):
        self.huge = huge
        self.requests = 0
        self.sent = 0
        self.closed_by_client = None  # monotonic time the client went away while we sent
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.held = []
        self.lock = threading.Lock()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.handle, args=(client,), daemon=True).start()

    def handle(self, client):
        client.settimeout(2.0)
        data = b""
        try:
            while b"\r\n\r\n" not in data:
                chunk = client.recv(65536)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        with self.lock:
            self.requests += 1
            self.held.append(client)
        if not self.huge:
            return  # silent: the connection stays open, unanswered
        total = 1 << 30
        block = b"0" * (1 << 20)
        try:
            client.settimeout(30.0)
            client.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % total)
            while self.sent < total:
                client.sendall(block)
                self.sent += len(block)
        except OSError:
            self.closed_by_client = time.monotonic()

    def close(self):
        self.listener.close()
        for client in self.held:
            client.close()


def guard_name(saves):
    """The name of the game's lock and socket: the game id and a tag of its saves folder (64-bit
    FNV-1a of the folder's canonical path), so only copies of the game with saves of their own
    run apart."""
    value = 14695981039346656037
    for byte in os.path.realpath(saves).encode():
        value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return "Cuvola-%016x" % value


class ForeignLock:
    """A lock file held and a socket listened on in a shared runtime folder, by another user
    (the test itself when the program runs as nobody)."""

    def __init__(self, folder, name):
        import fcntl
        os.chmod(folder, 0o777)
        lock_path = os.path.join(folder, name + ".lock")
        self.lock = open(lock_path, "w")
        os.chmod(lock_path, 0o666)
        fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        sock_path = os.path.join(folder, name + ".sock")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        # Bound through the folder's descriptor: a socket's path holds 107 bytes at most, which a
        # long TMPDIR's case folder passes.
        folder_fd = os.open(folder, os.O_PATH | os.O_DIRECTORY)
        try:
            self.listener.bind("/proc/self/fd/%d/%s.sock" % (folder_fd, name))
        finally:
            os.close(folder_fd)
        os.chmod(sock_path, 0o666)
        self.listener.listen(4)
        self.listener.settimeout(0.2)
        self.received = b""
        self.connections = 0
        self.running = True
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while self.running:
            try:
                client, _ = self.listener.accept()
            except OSError:
                continue
            self.connections += 1
            client.settimeout(1.0)
            try:
                while True:
                    chunk = client.recv(65536)
                    if not chunk:
                        break
                    self.received += chunk
            except OSError:
                pass
            client.close()

    def close(self):
        self.running = False
        self.thread.join()
        self.listener.close()
        self.lock.close()


# ----- What the dropped user runs ---------------------------------------------------------------

SANITIZER_OPTIONS = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS")


def reachable_by_all(path):
    """Whether every folder on the path lets other users through."""
    path = os.path.abspath(path)
    while True:
        if os.stat(path).st_mode & 0o001 == 0:
            return False
        parent = os.path.dirname(path)
        if parent == path:
            return True
        path = parent


def reachable_copies(root, program, data):
    """Copies of the program, of its data folder and of the sanitizers' suppression files in the
    test's own folder. The checkout may lie in a folder that only its owner can enter (a home
    folder of mode 700, a mktemp -d folder), where the user the program is dropped to could
    neither run it nor read its data. Returns the program's copy, the data's and the
    environment that names the copied files."""
    folder = os.path.join(root, "program")
    os.makedirs(folder)
    copy = os.path.join(folder, os.path.basename(program))
    # A hard link costs nothing, where the program is open to all already.
    if stat.S_IMODE(os.stat(program).st_mode) & 0o005 == 0o005:
        try:
            os.link(program, copy)
        except OSError:
            pass
    if not os.path.exists(copy):
        shutil.copy2(program, copy)
        os.chmod(copy, 0o755)
    data_copy = os.path.join(folder, "data")
    shutil.copytree(data, data_copy, symlinks=True)
    env = {}
    for variable in SANITIZER_OPTIONS:
        if variable not in os.environ:
            continue
        options = os.environ[variable].split(":")
        for i, option in enumerate(options):
            key, _, path = option.partition("=")
            if key == "suppressions" and os.path.isfile(path):
                options[i] = "suppressions=" + shutil.copy(path, os.path.join(folder, variable + ".supp"))
        env[variable] = ":".join(options)
    # Kept as a checkout made under a strict umask would have them, they would stay closed.
    for top, _, files in os.walk(folder):
        os.chmod(top, 0o755)
        for name in files:
            path = os.path.join(top, name)
            if not os.path.islink(path) and path != copy:
                os.chmod(path, 0o644)
    return copy, data_copy, env


# ----- The test manifest for the analytics ------------------------------------------------------

def program_with_analytics(root, program, data, url):
    """A copy of the program (a hard link where possible) beside a data folder whose manifest
    adds an analytics entry; the program finds its data from its own folder."""
    folder = os.path.join(root, "analytics-program")
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    bin_dir = os.path.join(folder, "bin")
    os.makedirs(os.path.join(bin_dir, "data", "script"))
    copy = os.path.join(bin_dir, os.path.basename(program))
    try:
        os.link(program, copy)
    except OSError:
        shutil.copy2(program, copy)
    for entry in os.listdir(data):
        if entry != "script":
            os.symlink(os.path.join(data, entry), os.path.join(bin_dir, "data", entry))
    for entry in os.listdir(os.path.join(data, "script")):
        if entry != "Application.lua":
            os.symlink(os.path.join(data, "script", entry), os.path.join(bin_dir, "data", "script", entry))
    manifest = read(os.path.join(data, "script", "Application.lua")).decode()
    end = manifest.rindex("}")
    entry = '    { name = "DataGatherer", datagatherUrl = "%s", uploadInterval = 1 },\n' % url
    manifest_copy = os.path.join(bin_dir, "data", "script", "Application.lua")
    with open(manifest_copy, "w") as f:
        f.write(manifest[:end] + entry + manifest[end:])
    os.chmod(manifest_copy, 0o644)
    for top, dirs, _ in os.walk(folder):
        os.chmod(top, 0o755)
    return copy


# ----- The cases --------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the case folders")
    parser.add_argument("--sanitized", action="store_true", help="the program is built with the sanitizers")
    args = parser.parse_args()
    if args.sanitized:
        global QUIT_LIMITS, READY_LIMITS
        QUIT_LIMITS = (QUIT_LIMITS[0] * SANITIZED_CPU_FACTOR, QUIT_LIMITS[1])
        READY_LIMITS = (READY_LIMITS[0] * SANITIZED_CPU_FACTOR, READY_LIMITS[1])
    program = os.path.abspath(args.program)
    data = os.path.abspath(args.data)
    dropped = os.geteuid() == 0

    # The cases run as nobody reach the copies below root: a private TMPDIR (root's own, mode 700)
    # is passed over for the system's.
    base = None
    if dropped and not reachable_by_all(tempfile.gettempdir()):
        base = "/tmp"
    root = tempfile.mkdtemp(prefix="ovra-hostile-", dir=base)
    os.chmod(root, 0o755)
    results = []
    # The content tool runs as the test's own user, from the build tree.
    scrambler = os.path.join(os.path.dirname(program), "tools", "qvscramble")
    copied_env = {}
    if dropped:
        program, data, copied_env = reachable_copies(root, program, data)

    def case(name, prepare=None, verify=None, quit_signal=signal.SIGTERM, status=0, before_quit=None,
             use_program=None, cleanup=None):
        c = Case(root, name, dropped)
        c.env.update(copied_env)
        started = time.monotonic()
        try:
            if prepare:
                prepare(c)
            c.run(use_program or program, quit_signal, (lambda: before_quit(c)) if before_quit else None)
            if status is not None:
                c.expect_status(status)
            if verify:
                verify(c)
            results.append((name, None, time.monotonic() - started))
        except Failure as failure:
            tail = "\n".join(c.log.splitlines()[-15:])
            results.append((name, "%s\n--- last log lines ---\n%s" % (failure, tail), time.monotonic() - started))
        finally:
            if cleanup:
                cleanup(c)
        return c

    # A clean start, ended by SIGHUP (a closed terminal): it saves in order, and its files are
    # the templates of the damaged ones.
    def clean_files(c):
        for path in (c.players, c.scores, c.settings):
            check(os.path.isfile(path), "%s was not saved" % path)
    clean = case("clean start, SIGHUP", verify=clean_files, quit_signal=signal.SIGHUP)
    good_players = read(clean.players) if os.path.isfile(clean.players) else b""
    good_scores = read(clean.scores) if os.path.isfile(clean.scores) else b""

    saved_files = [
        ("players", "players.dat", lambda c: c.players, good_players,
         b'playerManager = { version = "2", players = {} }\n'),
        ("scores", "scores.lua", lambda c: c.scores, good_scores,
         b'highscoreTables = { version = "2", uid = 5, tables = {} }\n'),
    ]
    for kind, _, path_of, good, newer in saved_files:
        contents = {
            "garbage": b"\x01\x02 not a saved table \xff\xfe" * 40,
            "truncated": good[: len(good) // 2],
            "newer version": newer,
        }
        for what, content in contents.items():
            def prepare(c, path_of=path_of, content=content):
                with open(path_of(c), "wb") as f:
                    f.write(content)
            case("%s file %s" % (kind, what), prepare,
                 lambda c, path_of=path_of, content=content: expect_kept_aside(c, path_of(c), same_bytes(content)))

        unreadable = good or b"unreadable"
        def prepare_locked(c, path_of=path_of, content=unreadable):
            with open(path_of(c), "wb") as f:
                f.write(content)
            os.chmod(path_of(c), 0)
        def verify_locked(c, path_of=path_of, content=unreadable):
            path = path_of(c)
            check(stat.S_IMODE(os.lstat(path).st_mode) == 0 and read(path) == content,
                  "the unreadable %s was written over" % path)
            check(not moved_aside(path), "the unreadable %s was moved" % path)
            c.expect_logged(os.path.basename(path))
        case("%s file unreadable" % kind, prepare_locked, verify_locked)

    # A players file the game reads but cannot use whole (its profile's class is unknown): the
    # game goes on without that profile, so the original is kept beside the new file.
    def toggle_scrambling(content):
        fd, path = tempfile.mkstemp(dir=root)
        with os.fdopen(fd, "wb") as f:
            f.write(content)
        subprocess.run([scrambler, path], check=True, stdout=subprocess.DEVNULL)
        toggled = read(path)
        os.remove(path)
        return toggled
    if good_players and os.path.isfile(scrambler):
        unknown_class = toggle_scrambling(toggle_scrambling(good_players).replace(b"CuvPlayer", b"NoSuchClass"))
        def prepare_unknown(c):
            with open(c.players, "wb") as f:
                f.write(unknown_class)
        def verify_unknown(c):
            expect_kept_aside(c, c.players, same_bytes(unknown_class))
            c.expect_logged("not taken whole")
        case("players file of a class that does not exist", prepare_unknown, verify_unknown)

    # Unknown fields of 70000 or 250,000 tables, or 100 score tables of 700 entries each (each
    # list past its bound), written out as data: over two starts, each ended in order once it has
    # read the file, the profile and her money, and every score, are still there, and the second
    # start refuses nothing.
    def version_in(content):
        found = re.search(rb'version = "([^"]*)"', toggle_scrambling(content)) if content else None
        return found.group(1) if found else b"1"
    if good_players and good_scores and os.path.isfile(scrambler):
        players_version, scores_version = version_in(good_players), version_in(good_scores)
        def many_tables(entry, places):
            return (b"playerManager = { version = \"%s\", currentPlayer = \"Ada\", revisions = { Ada = 3 },\n"
                    b"    players = { { class = \"CuvPlayer\", _name = \"Ada\", _rev = 3, _money = 4321 } },\n"
                    b"    x = { y = { z = { %s } } } }\n" % (players_version, b", ".join([entry] * places)))
        entries = b", ".join([b"{ class = \"HighScoreEntry\", name = \"Ada\", score = 4321 }"] * 700)
        long_scores = (b"highscoreTables = { version = \"%s\", uid = 5, tables = {\n" % scores_version +
                       b"".join(b"    level%d = { maxEntries = 10, entries = { %s } },\n" % (i, entries)
                                for i in range(100)) +
                       b"} }\n")
        fixtures = [
            ("players file of 70000 tables in a field", lambda c: c.players, many_tables(b"{ a = 1 }", 70000),
             [b'_name = "Ada"', b"_money = 4321"]),
            ("players file of 250000 tables in a field", lambda c: c.players, many_tables(b"{}", 250000),
             [b'_name = "Ada"', b"_money = 4321"]),
            ("scores file of 100 tables of 700 entries", lambda c: c.scores, long_scores,
             [b'level99 = {', b'name = "Ada"', b"score = 4321"]),
        ]
        def identity(path):
            try:
                info = os.stat(path)
            except FileNotFoundError:  # moved aside, the new one not yet in its place
                return None
            return (info.st_ino, info.st_size, info.st_mtime_ns)
        def written_back(c, path, before):
            # The start writes the file back once it has read it (the scores at once, the players
            # as their current player is chosen): the quit comes then, not while the file is read.
            late = wait_for(c.pid, lambda: identity(path) not in (before, None), READY_LIMITS)
            check(late is None, "the start never wrote %s back: %s" % (path, late))
        for what, path_of, content, kept in fixtures:
            def prepare_file(c, path_of=path_of, content=content):
                with open(path_of(c), "wb") as f:
                    f.write(content)
                c.written = identity(path_of(c))
            def verify_second_start(c, path_of=path_of, kept=kept):
                # The first start has quit; the second reads what it wrote and quits in turn.
                path = path_of(c)
                before = identity(path)
                c.run(program, before_quit=lambda: written_back(c, path, before))
                c.expect_status(0)
                refusals = [line for line in c.log.splitlines()
                            if os.path.basename(path) in line and "refused" in line]
                check(not refusals, "the second start refused the file: %s" % refusals[:3])
                text = toggle_scrambling(read(path))
                for part in kept:
                    check(part in text, "%s no longer holds %s" % (path_of(c), part.decode()))
            case(what + ", two starts", prepare_file, verify_second_start,
                 before_quit=lambda c, path_of=path_of: written_back(c, path_of(c), c.written))

    special_files = [
        ("players", lambda c: c.players),
        ("settings", lambda c: c.settings),
    ]
    for kind, path_of in special_files:
        case("%s file is a FIFO" % kind, lambda c, p=path_of: os.mkfifo(p(c), 0o600),
             lambda c, p=path_of: expect_kept_aside(c, p(c), is_fifo))
        case("%s file links to /dev/zero" % kind, lambda c, p=path_of: os.symlink("/dev/zero", p(c)),
             lambda c, p=path_of: expect_kept_aside(c, p(c), links_to_zero))

    big_settings = b"".join(b"k%07d=string:%s\n" % (i, b"v" * 40) for i in range(200000))
    def prepare_big(c):
        with open(c.settings, "wb") as f:
            f.write(big_settings)
    case("settings file of 10 MB", prepare_big, lambda c: expect_kept_aside(c, c.settings, same_bytes(big_settings)))

    # The analytics server: one that never answers, one that answers 1 GiB.
    for huge in (False, True):
        server = HttpServer(huge)
        try:
            analytics = program_with_analytics(root, program, data, "http://127.0.0.1:%d/stats" % server.port)
            def wait_for_request(c, server=server):
                late = wait_for(c.pid, lambda: server.requests > 0, READY_LIMITS)
                check(late is None, "the program sent no request: %s" % late)
                if server.huge:
                    late = wait_for(c.pid, lambda: server.closed_by_client is not None, QUIT_LIMITS)
                    check(late is None, "the 1 GiB reply was not cut off (%d bytes sent): %s" % (server.sent, late))
            def verify(c, server=server):
                clean_files(c)
                if server.huge:
                    check(server.sent < 256 << 20, "%d bytes of the reply were taken" % server.sent)
                    c.expect_logged("reply is larger than")
            case("analytics server %s" % ("replies 1 GiB" if huge else "is silent"), before_quit=wait_for_request,
                 verify=verify, use_program=analytics)
        finally:
            server.close()

    # A shared, world-writable runtime folder whose lock someone else holds: the game does not
    # trust it, starts, and tells the lock's holder nothing.
    holder = {}
    def prepare_shared(c):
        run = c.env["XDG_RUNTIME_DIR"]
        holder["lock"] = ForeignLock(run, guard_name(os.path.join(c.env["XDG_DATA_HOME"], GAME)))
        def keep_shared():
            if c.dropped:
                for name in [run] + [os.path.join(run, n) for n in os.listdir(run)]:
                    os.lchown(name, 0, 0)
            os.chmod(run, 0o777)
        c.after_hand_over = keep_shared
    def verify_shared(c):
        lock = holder["lock"]
        lock.close()
        check(lock.received == b"", "the holder of the foreign lock received %r" % lock.received[:80])
        c.expect_logged("is not private")
        clean_files(c)
    def close_shared(c):
        if "lock" in holder:
            holder.pop("lock").close()
    case("world-writable runtime folder, foreign lock", prepare_shared, verify_shared, cleanup=close_shared)

    # A start-up failure (no video driver: no window) ends by itself with a failure status.
    def no_driver(c):
        c.env["SDL_VIDEODRIVER"] = "no-such-driver"
    def failed_start(c):
        check(c.status != 0, "a failed start ended with status 0")
    case("no video driver", no_driver, failed_start, quit_signal=None, status=None)

    failures = 0
    for name, failure, seconds in results:
        print("%-4s %-55s %5.1f s" % ("ok" if failure is None else "FAIL", name, seconds))
        if failure is not None:
            failures += 1
            print("     " + failure.replace("\n", "\n     "))
    if not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    else:
        print("case folders kept in", root)
    print("%d of %d cases failed" % (failures, len(results)) if failures else "all %d cases passed" % len(results))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
