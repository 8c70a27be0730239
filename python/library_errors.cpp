#include "library_errors.h"

#include <pybind11/pybind11.h>
#include <bspline/generic_exception.h>

#include <cstring>
#include <exception>
#include <memory>

namespace library_errors {

namespace {

// The library's messages read "Class::Operation - Problem"; these problems
// are an index out of range.
bool Is_Index_Error(const char* message) {
  const char* problem = std::strstr(message, " - ");
  return problem != nullptr && (std::strcmp(problem, " - Index out of range") == 0 ||
                                std::strcmp(problem, " - Posn out of range") == 0);
}

// By value, as pybind11's translators take it.
void Translate(std::exception_ptr thrown) {  // NOLINT(performance-unnecessary-value-param)
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (GenericException* raised) {
    const std::unique_ptr<GenericException> error(raised);
    PyErr_SetString(Is_Index_Error(error->message) ? PyExc_IndexError : PyExc_ValueError,
                    error->message);
  }
}

}  // namespace

void Register_Translator() { pybind11::register_exception_translator(Translate); }

}  // namespace library_errors
