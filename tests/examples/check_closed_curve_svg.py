"""Runs examples/closed_curve_svg and checks the SVG it writes.

    check_closed_curve_svg.py PROGRAM DOCS_SVG README

The drawing's path must be the curve through the six hand-placed points:
"M" at the first point, one "C" per point, each ending at the next point
(the last back at the first), and "Z". The file must be the one committed
as DOCS_SVG, which the README shows, and the README must quote the length
and bounds the program prints.
"""
import os
import re
import subprocess
import sys
import tempfile

# The points the program places, in its order.
POINTS = [(60, 150), (150, 50), (260, 90), (340, 40), (350, 190), (180, 250)]


def pairs(text):
    """The x,y pairs of a command's arguments."""
    return [tuple(float(v) for v in pair.split(",")) for pair in text.split()]


def check_path(d):
    commands = re.findall(r"([MCZ])([^MCZ]*)", d)
    letters = "".join(letter for letter, _ in commands)
    expected = "M" + "C" * len(POINTS) + "Z"
    if letters != expected:
        return f"the path's commands are {letters}, expected {expected}"
    start = pairs(commands[0][1])
    if len(start) != 1 or max(abs(a - b) for a, b in zip(start[0], POINTS[0])) > 1e-3:
        return f"the path starts at {start}, not at {POINTS[0]}"
    for k, (_, arguments) in enumerate(commands[1:-1]):
        points = pairs(arguments)
        end = POINTS[(k + 1) % len(POINTS)]
        if len(points) != 3:
            return f"segment {k} has {len(points)} points, not 3"
        if max(abs(a - b) for a, b in zip(points[2], end)) > 1e-3:
            return f"segment {k} ends at {points[2]}, not at {end}"
    return None


def main(program, docs_svg, readme):
    with tempfile.TemporaryDirectory() as folder:
        written = os.path.join(folder, "curve.svg")
        output = subprocess.run([program, written], check=True, capture_output=True,
                                text=True).stdout
        with open(written) as f:
            svg = f.read()
    paths = re.findall(r'<path d="([^"]*)"', svg)
    if len(paths) != 1:
        print(f"the drawing has {len(paths)} paths, expected 1")
        return 1
    problem = check_path(paths[0])
    if problem:
        print(problem)
        return 1
    with open(docs_svg) as f:
        if f.read() != svg:
            print(f"{docs_svg} is not what the program writes: run it to remake the file")
            return 1
    with open(readme) as f:
        text = f.read()
    for line in output.splitlines()[:2]:
        if line not in text:
            print(f"the README does not quote the program's line: {line}")
            return 1
    print("the path is M, one C per point through each point, and Z; the committed drawing matches")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
