#!/usr/bin/python3
"""spline/float_arithmetic_check.h against the float settings it must refuse.

usage: float_arithmetic_check_test.py CXX_COMPILER HEADER

The GCC and Clang branch is preprocessed by the compiler at hand (GCC or
Clang), with its own predefined macros, under each flag that changes float
results; it is also compiled for real in every build (and for 32-bit x86 in
the cross builds). No MSVC runs here, so the MSVC branch is checked with the
same preprocessor: every predefined macro is dropped (-undef) and MSVC's
are given by hand, for the settings a Visual Studio user can choose.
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


# (the flags, what the header must say: None when it accepts, else a word
# of its #error). GCC turns -fassociative-math off, with a warning, unless
# signed zeros and traps are given up too, so it is given with both.
GCC_CLANG_CASES = [
    ([], None),
    (["-O2", "-ffp-contract=off"], None),
    (["-ffast-math"], "-ffast-math"),
    (["-ffinite-math-only"], "-ffinite-math-only"),
    (["-fassociative-math", "-fno-signed-zeros", "-fno-trapping-math"], "-fassociative-math"),
    (["-freciprocal-math"], "-freciprocal-math"),
    (["-funsafe-math-optimizations"], "-fassociative-math"),
]
# Flags that Clang (14) applies without defining any macro for them: no
# header can see them there.
CLANG_UNSEEN = {"-fassociative-math", "-freciprocal-math", "-funsafe-math-optimizations"}


def is_clang():
    version = subprocess.run([COMPILER, "--version"], capture_output=True, text=True).stdout
    return "clang" in version


def preprocess(arguments):
    """(exit status, stderr) of preprocessing the header with these compiler arguments."""
    command = [COMPILER, "-E", "-x", "c++"] + arguments + [HEADER, "-o", "/dev/null"]
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stderr


def as_msvc(macros):
    """The arguments that preprocess as MSVC 19.30 would, with `macros` defined."""
    return ["-undef", "-nostdinc", "-D_MSC_VER=1930", "-D_WIN32=1"] + ["-D" + m for m in macros]


class HeaderVerdicts(unittest.TestCase):
    def assert_verdict(self, arguments, refusal):
        """The header accepts (refusal None) or refuses with `refusal` in its #error."""
        status, errors = preprocess(arguments)
        if refusal is None:
            self.assertEqual(status, 0, "refused: " + errors)
        else:
            self.assertNotEqual(status, 0, "accepted")
            self.assertIn("#error", errors)
            self.assertIn(refusal, errors)

    def test_each_gcc_or_clang_flag(self):
        clang = is_clang()
        for flags, refusal in GCC_CLANG_CASES:
            with self.subTest(flags=" ".join(flags) or "none"):
                if clang and CLANG_UNSEEN & set(flags):
                    self.skipTest("Clang defines no macro for " + " ".join(flags))
                self.assert_verdict(flags, refusal)

    def test_each_msvc_setting(self):
        for name, macros, refusal in MSVC_CASES:
            with self.subTest(setting=name):
                self.assert_verdict(as_msvc(macros), refusal)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    COMPILER, HEADER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
