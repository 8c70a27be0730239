// Counts the heap blocks and bytes held through the global operator new and
// delete of this test program (allocation_counter.cpp replaces them), and can
// make a chosen allocation fail with std::bad_alloc.
#ifndef TESTS_MEMORY_ALLOCATION_COUNTER_H
#define TESTS_MEMORY_ALLOCATION_COUNTER_H

#include <cstddef>

class AllocationCounter {
 public:
  struct Usage {
    std::size_t blocks;  // blocks allocated and not yet released
    std::size_t bytes;   // their usable size, as malloc reports it
    std::size_t calls;   // every allocation since the program started
  };
  static Usage Now();
  // The n-th allocation from now on (n >= 1) throws std::bad_alloc; later
  // ones succeed again. n = 0 disarms a failure that has not happened yet.
  static void Fail_Allocation(std::size_t n);
  // Whether the armed failure has been thrown.
  static bool Failure_Thrown();
};

#endif
