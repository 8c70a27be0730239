"""python3 -m harness PROGRAM [ARGUMENTS...]: runs the program to its end as
a client of a private server of the chosen backend (see the package's
docstring) and exits with its status.

    PYTHONPATH=tests python3 -m harness build-sh/plain/tests/editor/spline_widget_test
"""

import sys

from harness import backend
from harness.base import run_program


def main(argv):
    if not argv:
        sys.exit(__doc__)
    with backend().Server() as server:
        return run_program(server, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
