#!/usr/bin/python3
"""spline/float_arithmetic_check.h against MSVC's predefined macros.

usage: float_arithmetic_check_test.py CXX_COMPILER HEADER

No MSVC runs here, so the header's MSVC branch is checked with the
preprocessor of the compiler at hand: every predefined macro is dropped
(-undef) and MSVC's are given by hand, for the settings a Visual Studio
user can choose. The GCC and Clang branch is compiled for real in every
build (and for 32-bit x86 in the cross builds).
"""

import subprocess
import sys
import unittest

COMPILER = None
HEADER = None

# (what MSVC is told, its predefined macros, what the header must say:
# None when it accepts, else a word of its #error).
MSVC_CASES = [
    ("x64, /fp:precise", ["_M_X64=100", "_M_AMD64=100"], None),
    ("x64, /fp:strict", ["_M_X64=100", "_M_AMD64=100", "_M_FP_STRICT=1"], None),
    ("x64, /fp:fast", ["_M_X64=100", "_M_AMD64=100", "_M_FP_FAST=1"], "/fp:fast"),
    ("ARM64, /fp:fast", ["_M_ARM64=1", "_M_FP_FAST=1"], "/fp:fast"),
    ("x86, /arch:SSE2", ["_M_IX86=600", "_M_IX86_FP=2"], None),
    ("x86, /arch:AVX2", ["_M_IX86=600", "_M_IX86_FP=2", "__AVX2__=1"], None),
    ("x86, /arch:SSE", ["_M_IX86=600", "_M_IX86_FP=1"], "/arch:SSE2"),
    ("x86, /arch:IA32 (x87)", ["_M_IX86=600", "_M_IX86_FP=0"], "/arch:SSE2"),
    ("x86, /arch:SSE2 /fp:fast", ["_M_IX86=600", "_M_IX86_FP=2", "_M_FP_FAST=1"], "/fp:fast"),
]


def preprocess(macros):
    """(exit status, stderr) of preprocessing the header as MSVC 19.30 with `macros`."""
    command = [COMPILER, "-E", "-undef", "-nostdinc", "-x", "c++", "-D_MSC_VER=1930",
               "-D_WIN32=1"] + ["-D" + m for m in macros] + [HEADER, "-o", "/dev/null"]
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stderr


class MsvcMacros(unittest.TestCase):
    def test_each_setting(self):
        for name, macros, refusal in MSVC_CASES:
            with self.subTest(setting=name):
                status, errors = preprocess(macros)
                if refusal is None:
                    self.assertEqual(status, 0, "refused: " + errors)
                else:
                    self.assertNotEqual(status, 0, "accepted")
                    self.assertIn("#error", errors)
                    self.assertIn(refusal, errors)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    COMPILER, HEADER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
