#!/usr/bin/env python3
"""Holds every #include of the engine and of the game to the layer orders in engine/LAYERS and
game/LAYERS.

Each tree's LAYERS names its folders lowest first: a file includes headers of its own folder
and of the folders listed before it, never of one listed after it. The engine includes nothing
of the game; the game, as a whole above the engine, includes any engine header. Test support
(a tree's testing/ folder) may use every layer and is included only by tests.

Prints one line per wrong include (file:line: what is wrong) and exits 1 if there is any.
Usage: check_layers.py [ROOT]   (ROOT is the repository, by default this script's parent's parent)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.c', '.inl')


def read_layers(path):
    layers, backends, pending, programs = [], {}, set(), set()
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            if line.startswith('backend '):
                folder, _, pickers = line[len('backend '):].partition(':')
                backends[folder.strip()] = set(pickers.split())
            elif line.startswith('pending '):
                # An upward include known and being taken apart: "pending FILE INCLUDE".
                parts = line.split()
                if len(parts) != 3:
                    raise SystemExit(f'{path}:{number}: a pending line names a file and an include')
                pending.add((parts[1], parts[2]))
            elif line.startswith('tests '):
                # A folder of test programs: like tests, they may include test support.
                programs.add(line[len('tests '):].strip())
            elif re.fullmatch(r'[a-z]+', line):
                layers.append(line)
            else:
                raise SystemExit(f'{path}:{number}: not a layer or a backend line: {raw.strip()}')
    return layers, backends, pending, programs


def is_test_file(rel, programs=frozenset()):
    name = os.path.basename(rel)
    return rel.startswith('testing/') or '_test.' in name or rel.split('/', 1)[0] in programs


def backend_of(rel, backends):
    """The backend folder that holds rel (relative to the tree), or None."""
    best = None
    for folder in backends:
        if rel.startswith(folder + '/') and (best is None or len(folder) > len(best)):
            best = folder
    return best


def folders_of(path):
    return {name for name in os.listdir(path) if os.path.isdir(os.path.join(path, name))} \
        if os.path.isdir(path) else set()


def check_tree(root, tree, above):
    """The problems of one tree. above: the folders of the trees over it, which it never
    includes, each with the tree's name."""
    base = os.path.join(root, tree)
    layers, backends, pending, programs = read_layers(os.path.join(base, 'LAYERS'))
    rank = {name: i for i, name in enumerate(layers)}
    problems, pending_seen = [], set()
    for folder, dirs, files in os.walk(base):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, base).replace(os.sep, '/')
            top = rel.split('/', 1)[0]
            if '/' not in rel or top == 'testing':
                continue  # test support may use every layer
            if top not in rank:
                problems.append(f'{tree}/{rel}:1: folder "{top}" is not in {tree}/LAYERS')
                continue
            own_backend = backend_of(rel, backends)
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, text in enumerate(f, 1):
                    match = INCLUDE.match(text)
                    if not match:
                        continue
                    target = match.group(1)
                    first = target.split('/', 1)[0]
                    where = f'{tree}/{rel}:{number}'
                    if first == 'testing':
                        if not is_test_file(rel, programs):
                            problems.append(f'{where}: only tests include test support ("{target}")')
                    elif first in rank:
                        if rank[first] > rank[top]:
                            if (rel, target) in pending:
                                pending_seen.add((rel, target))
                            else:
                                problems.append(f'{where}: "{target}" is in layer {first}, above {top}')
                        folder_of_target = backend_of(target, backends)
                        if (folder_of_target and folder_of_target != own_backend
                                and own_backend is None and not is_test_file(rel, programs)
                                and rel not in backends[folder_of_target]):
                            problems.append(f'{where}: "{target}" is inside the backend {folder_of_target}, '
                                            'which only the files that choose it include')
                    elif first in above:
                        problems.append(f'{where}: includes the {above[first]} ("{target}")')
    for rel, target in sorted(pending - pending_seen):
        problems.append(f'{tree}/LAYERS:1: "pending {rel} {target}" no longer goes up: take the line out')
    return problems


def check(root):
    game_folders = folders_of(os.path.join(root, 'game')) - {'testing'}
    problems = check_tree(root, 'engine', {name: 'game' for name in game_folders})
    if os.path.isfile(os.path.join(root, 'game', 'LAYERS')):
        problems += check_tree(root, 'game', {})
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for line in problems:
        print(line)
    if problems:
        print(f'check_layers: {len(problems)} include(s) against the layer order')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
