/*
 * Keeps each error's text in a heap block of its own, so either of two copies can be deleted
 * without affecting the other.
 */
#include <bspline/generic_exception.h>

#include <cstring>

namespace {

char* Copy_Text(const char* text) {
  if (text == nullptr) text = "";
  const std::size_t length = std::strlen(text);
  // The extra char holds the terminating NUL: "abc" has length 3 and takes 4.
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

GenericException::GenericException(const char* text) : message(Copy_Text(text)) {}

GenericException::GenericException(const GenericException& other)
    : message(Copy_Text(other.message)) {}

GenericException& GenericException::operator=(const GenericException& other) {
  // This only saves an allocation; copying before the delete would survive self-assignment too.
  if (this == &other) return *this;
  // Copy first: if the allocation fails, this object keeps its message.
  char* copy = Copy_Text(other.message);
  delete[] message;
  message = copy;
  return *this;
}

GenericException::~GenericException() { delete[] message; }
