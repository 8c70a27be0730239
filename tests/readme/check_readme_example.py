"""Checks that the README shows an example program, and what it prints, as
they stand.

    check_readme_example.py README.md examples/quick_start.cpp [OUTPUT]

The README quotes the program in a ```cpp block (```python for a .py
file) so that a reader sees it without leaving the page; the test command
builds and runs the file itself.
This check keeps the two the same: it passes when one such block of the
README holds the file's text to the character, and otherwise prints how the
closest block differs. Given OUTPUT, a file holding what the built program
printed, the next fenced block after the program must hold that text too.
"""
import difflib
import re
import sys

FENCED_BLOCK = re.compile(r"^```(\w*)\n(.*?)^```$", flags=re.S | re.M)


def print_difference(expected, found, expected_name, found_name):
    sys.stdout.writelines(difflib.unified_diff(
        found.splitlines(keepends=True), expected.splitlines(keepends=True),
        fromfile=found_name, tofile=expected_name))


def check(readme_path, readme, example_path, program, output):
    blocks = [(m.group(1), m.group(2)) for m in FENCED_BLOCK.finditer(readme)]
    fence = "python" if example_path.endswith(".py") else "cpp"
    code = [text for language, text in blocks if language == fence]
    if program not in code:
        if not code:
            print(f"{readme_path} has no ```{fence} block; it should show {example_path}")
            return 1
        closest = max(code, key=lambda text: difflib.SequenceMatcher(None, text, program).ratio())
        print(f"{readme_path} does not show {example_path} as it stands; the closest block differs:")
        print_difference(program, closest, example_path, readme_path)
        return 1
    if output is None:
        print(f"{readme_path} shows {example_path} as it stands")
        return 0
    after = blocks.index((fence, program)) + 1
    shown = blocks[after][1] if after < len(blocks) else ""
    if shown != output:
        print(f"{readme_path} does not show what {example_path} prints, after the program:")
        print_difference(output, shown, "the program's output", readme_path)
        return 1
    print(f"{readme_path} shows {example_path} and what it prints as they stand")
    return 0


def main(arguments):
    if len(arguments) not in (2, 3):
        sys.exit(__doc__)
    texts = []
    for path in arguments:
        with open(path, encoding="utf-8") as f:
            texts.append(f.read())
    output = texts[2] if len(texts) == 3 else None
    return check(arguments[0], texts[0], arguments[1], texts[1], output)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
