// Refuses to compile the spline library under compiler settings that would
// change its float results: every operation must round once to single
// precision, in the order written, and NaN and infinities must keep their
// meaning (the range tests and the tolerance loop rely on them).
//
// GCC and Clang (clang-cl too) describe their settings with __FAST_MATH__,
// __FINITE_MATH_ONLY__ and FLT_EVAL_METHOD (not 0 for x87 code), and GCC
// also with __ASSOCIATIVE_MATH__ and __RECIPROCAL_MATH__; Clang defines no
// macro for -fassociative-math or -freciprocal-math given alone, so there
// nothing can refuse them. MSVC has none of these: it defines
// _M_FP_FAST under /fp:fast and, on 32-bit x86, _M_IX86_FP as 0 for x87 code
// (/arch:IA32), 1 for /arch:SSE, 2 for /arch:SSE2 and later (the default).
#ifndef SPLINE_FLOAT_ARITHMETIC_CHECK_H
#define SPLINE_FLOAT_ARITHMETIC_CHECK_H

// The messages stay on one line each, as the compiler prints them.
// clang-format off
#if defined(_MSC_VER) && !defined(__clang__)

#if defined(_M_FP_FAST)
#error "do not build the spline library with /fp:fast: its results are defined operation by operation, and its range tests rely on NaN and infinities; use /fp:precise"
#elif defined(_M_IX86) && (!defined(_M_IX86_FP) || _M_IX86_FP < 2)
#error "the spline library needs each float operation rounded once: on 32-bit x86 build it with /arch:SSE2 (the default), not x87 code (/arch:IA32) or /arch:SSE"
#endif

#else

#include <cfloat>

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "do not build the spline library with -ffast-math or -ffinite-math-only: its range tests and tolerance loop rely on NaN and infinities"
#elif FLT_EVAL_METHOD != 0 || defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__)
#error "the spline library needs each float operation rounded once, in the order written: no x87 (use -msse2 -mfpmath=sse), no -fassociative-math or -freciprocal-math"
#endif

#endif

// clang-format on

#endif
