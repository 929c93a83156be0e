#!/usr/bin/python3
"""Reads bunnymark output and names the sprite count at 60 fps.

    summary.py FILE...     one line per file: "<label>: N at 60 fps = ..."; with several files
                           of the same label (rounds), also their median.

The count comes from the two measured points around 60 fps, interpolated on log scales (fps
falls roughly as a power of the sprite count). A run that never reaches or never falls below
60 fps says so instead.
"""

import math
import re
import statistics
import sys

DRAW_LINE = re.compile(r"^draw   N=( *\d+)  ( *\d+\.\d) fps  drawcalls/frame=(\d+)$")
TARGET_FPS = 60.0


def parse(lines):
    """The (count, fps, drawcalls) of every "draw" line, in order."""
    points = []
    for line in lines:
        match = DRAW_LINE.match(line.rstrip("\n"))
        if match:
            points.append((int(match.group(1)), float(match.group(2)), int(match.group(3))))
    return points


def count_at(points, fps=TARGET_FPS):
    """(count or None, text): the count at fps between the first pair of points around it."""
    ordered = sorted(points)
    if not ordered:
        return None, "no draw lines"
    for (n0, f0), (n1, f1) in zip([p[:2] for p in ordered], [p[:2] for p in ordered[1:]]):
        if f0 >= fps >= f1 and f0 > 0 and f1 > 0 and f0 != f1:
            t = (math.log(fps) - math.log(f0)) / (math.log(f1) - math.log(f0))
            n = math.exp(math.log(n0) + t * (math.log(n1) - math.log(n0)))
            return n, "%.0f (between N=%d at %.1f fps and N=%d at %.1f fps)" % (n, n0, f0, n1, f1)
    if all(f >= fps for _, f, _ in ordered):
        return None, "above N=%d (%.1f fps there)" % (ordered[-1][0], ordered[-1][1])
    if all(f < fps for _, f, _ in ordered):
        return None, "below N=%d (%.1f fps there)" % (ordered[0][0], ordered[0][1])
    return None, "not bracketed"


def summary_line(points):
    return "sprites at %.0f fps: %s" % (TARGET_FPS, count_at(points)[1])


def main(paths):
    by_label = {}
    for path in paths:
        with open(path) as file:
            lines = file.readlines()
        label = lines[0].split(":")[0].strip() if lines and ":" in lines[0] else path
        n, text = count_at(parse(lines))
        print("%-10s %s" % (label + ":", text))
        by_label.setdefault(label, []).append(n)
    for label, counts in by_label.items():
        measured = [n for n in counts if n is not None]
        if len(counts) > 1 and measured:
            print("%-10s median of %d rounds: %.0f sprites at %.0f fps (rounds: %s)" % (
                label + ":", len(measured), statistics.median(measured), TARGET_FPS,
                ", ".join("%.0f" % n for n in measured)))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(summary_line(parse(sys.stdin)))
    else:
        main(sys.argv[1:])
