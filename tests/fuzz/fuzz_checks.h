// Checks shared by the fuzz targets: the failure report, which aborts (so
// that libFuzzer saves the input as a reproducer), comparison of floats bit
// for bit, and the message a call throws.
#ifndef TESTS_FUZZ_FUZZ_CHECKS_H
#define TESTS_FUZZ_FUZZ_CHECKS_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <bspline/generic_exception.h>
#include "fuzz_input.h"

// Prints what failed and where in the input (each target says where), then
// aborts. Defined by each target.
[[noreturn]] void Fail(const char* what, const char* detail = "");

#define EXPECT(condition)                                      \
  do {                                                         \
    if (!(condition)) Fail("expectation failed:", #condition); \
  } while (0)

inline uint32_t BitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Equal to the bit, except that any NaN matches any NaN.
inline bool Same(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || BitsOf(a) == BitsOf(b);
}

// Runs `call`; returns the message of the GenericException it threw, or ""
// when it returned normally.
template <typename Call>
std::string Thrown(Call call) {
  try {
    call();
  } catch (GenericException* error) {
    std::string message = error->message;
    delete error;
    if (message.empty()) Fail("a GenericException with an empty message");
    return message;
  }
  return std::string();
}

// Runs a target's Session over one input. Only the checks' own calls may
// throw, and those catch what they expect: an error that escapes fails.
template <class Session>
void Run_Session(FuzzInput& in) {
  try {
    Session session(in);
    session.Run();
  } catch (GenericException* error) {
    std::string message = error->message;
    delete error;
    Fail("uncaught GenericException:", message.c_str());
  }
}

#endif
