#!/usr/bin/env python3
"""The whitespace rules of .editorconfig over the text files git tracks.

Usage: check_whitespace.py [FILE...]

Without FILEs it checks every tracked file that git takes for text (git
ls-files --eol; fuzzing inputs and pictures are binary to it). Prints
FILE:LINE: PROBLEM for each carriage return, trailing blank (allowed in
Markdown, where two trailing spaces break a line), tab in the indentation and
missing final newline, and exits 1 when it printed anything.
"""
import subprocess
import sys


def tracked_text_files():
    listing = subprocess.run(["git", "ls-files", "--eol", "-z"], check=True,
                             capture_output=True, text=True).stdout
    for entry in filter(None, listing.split("\0")):
        info, path = entry.split("\t", 1)
        # i/-text: binary by its content in the index; attr/-text: by .gitattributes.
        if not {"i/-text", "attr/-text"} & set(info.split()):
            yield path


def problems(path, data):
    lines = data.split(b"\n")
    markdown = path.endswith(".md")
    for number, line in enumerate(lines, start=1):
        if line.endswith(b"\r"):
            yield number, "carriage return (lines end with LF alone)"
            line = line[:-1]
        if not markdown and line != line.rstrip(b" \t"):
            yield number, "trailing whitespace"
        indent = line[: len(line) - len(line.lstrip(b" \t"))]
        if b"\t" in indent:
            yield number, "tab in the indentation (indent with spaces)"
    if data and not data.endswith(b"\n"):
        yield len(lines), "no newline at the end of the file"


def main(paths):
    found = 0
    for path in paths or tracked_text_files():
        with open(path, "rb") as file:
            data = file.read()
        for number, problem in problems(path, data):
            print(f"{path}:{number}: {problem}")
            found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
