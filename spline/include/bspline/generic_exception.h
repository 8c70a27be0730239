// The one error type of the spline library.
//
// Errors are raised as `throw new GenericException("Class::Operation - Problem")`,
// so a handler catches a `GenericException*` and deletes it when done.
#ifndef SPLINE_GENERIC_EXCEPTION_H
#define SPLINE_GENERIC_EXCEPTION_H

#include "export.h"

class BSPLINE_API GenericException {
 public:
  // The object's own heap copy of a NUL-terminated message; never null.
  char* message;

  // Copies `text`; a null text is taken as the empty message.
  explicit GenericException(const char* text);
  GenericException(const GenericException& other);
  // Releases the held text and copies the other's; self-assignment changes nothing.
  GenericException& operator=(const GenericException& other);
  ~GenericException();
};

#endif
