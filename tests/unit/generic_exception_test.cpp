/*
 * Checks that a GenericException keeps its own copy of its text through construction, copying and
 * assignment, and that it can be thrown by pointer.
 */
#include <bspline/generic_exception.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(GenericException, CopiesItsText) {
  char text[] = "CubicBspline::C - Index out of range";
  GenericException error(text);
  // Had the constructor kept only the pointer, this edit would show up in the message.
  text[0] = 'X';
  EXPECT_STREQ(error.message, "CubicBspline::C - Index out of range");
  EXPECT_NE(error.message, text);
}

TEST(GenericException, CopiesAreDeepAndIndependent) {
  GenericException original("first");
  GenericException copy(original);
  EXPECT_STREQ(copy.message, "first");
  EXPECT_NE(copy.message, original.message);

  // The target starts with a longer text, so any leftover of it would fail the comparison after
  // the assignment.
  GenericException other("second, longer message");
  other = original;
  EXPECT_STREQ(other.message, "first");
  EXPECT_NE(other.message, original.message);
  original.message[0] = 'F';
  EXPECT_STREQ(other.message, "first");
  EXPECT_STREQ(copy.message, "first");
}

TEST(GenericException, SelfAssignmentChangesNothing) {
  GenericException error("kept");
  char* before = error.message;
  GenericException& self = error;
  error = self;
  // The address must survive too, not just the text.
  EXPECT_EQ(error.message, before);
  EXPECT_STREQ(error.message, "kept");
}

TEST(GenericException, NullTextBecomesEmptyMessage) {
  GenericException error(nullptr);
  ASSERT_NE(error.message, nullptr);
  EXPECT_STREQ(error.message, "");
}

TEST(GenericException, IsThrownAsAPointer) {
  try {
    throw new GenericException("A::B - C");
  } catch (GenericException* caught) {
    EXPECT_STREQ(caught->message, "A::B - C");
    // The handler owns the thrown heap object.
    delete caught;
  }
}
