#!/usr/bin/env python3
"""Holds every #include of the engine to the layer order in engine/LAYERS.

Prints one line per wrong include (file:line: what is wrong) and exits 1 if there is any.
Usage: check_layers.py [ROOT]   (ROOT is the repository, by default this script's parent's parent)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.c', '.inl')


def read_layers(path):
    layers, backends = [], {}
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            if line.startswith('backend '):
                folder, _, pickers = line[len('backend '):].partition(':')
                backends[folder.strip()] = set(pickers.split())
            elif re.fullmatch(r'[a-z]+', line):
                layers.append(line)
            else:
                raise SystemExit(f'{path}:{number}: not a layer or a backend line: {raw.strip()}')
    return layers, backends


def is_test_file(rel):
    name = os.path.basename(rel)
    return rel.startswith('testing/') or '_test.' in name


def backend_of(rel, backends):
    """The backend folder that holds rel (relative to engine/), or None."""
    best = None
    for folder in backends:
        if rel.startswith(folder + '/') and (best is None or len(folder) > len(best)):
            best = folder
    return best


def check(root):
    engine = os.path.join(root, 'engine')
    layers, backends = read_layers(os.path.join(engine, 'LAYERS'))
    rank = {name: i for i, name in enumerate(layers)}
    game = os.path.join(root, 'game')
    game_folders = set(os.listdir(game)) if os.path.isdir(game) else set()
    problems = []
    for folder, dirs, files in os.walk(engine):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, engine).replace(os.sep, '/')
            top = rel.split('/', 1)[0]
            if '/' not in rel or top == 'testing':
                continue  # test support may use every layer
            if top not in rank:
                problems.append(f'engine/{rel}:1: folder "{top}" is not in engine/LAYERS')
                continue
            own_backend = backend_of(rel, backends)
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, text in enumerate(f, 1):
                    match = INCLUDE.match(text)
                    if not match:
                        continue
                    target = match.group(1)
                    first = target.split('/', 1)[0]
                    where = f'engine/{rel}:{number}'
                    if first in game_folders and first not in rank:
                        problems.append(f'{where}: includes the game ("{target}")')
                    elif first == 'testing':
                        if not is_test_file(rel):
                            problems.append(f'{where}: only tests include test support ("{target}")')
                    elif first in rank:
                        if rank[first] > rank[top]:
                            problems.append(f'{where}: "{target}" is in layer {first}, above {top}')
                        folder_of_target = backend_of(target, backends)
                        if (folder_of_target and folder_of_target != own_backend
                                and own_backend is None and not is_test_file(rel)
                                and rel not in backends[folder_of_target]):
                            problems.append(f'{where}: "{target}" is inside the backend {folder_of_target}, '
                                            'which only the files that choose it include')
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for line in problems:
        print(line)
    if problems:
        print(f'check_layers: {len(problems)} include(s) against engine/LAYERS')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
