// The library's errors as Python exceptions.
//
// The library throws a heap-allocated GenericException by pointer, and
// whoever catches it deletes it. The translator registered here catches
// every one that leaves a call of the module, deletes it and raises the
// Python exception of its kind with the library's message: IndexError for
// an index out of range, ValueError for everything else (a parameter
// outside the curve, too many control points).
#ifndef PYTHON_LIBRARY_ERRORS_H
#define PYTHON_LIBRARY_ERRORS_H

namespace library_errors {

// Registers the translator; called once, when the module is imported.
void Register_Translator();

}  // namespace library_errors

#endif
