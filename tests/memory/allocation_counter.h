// Counts the heap blocks and bytes held through the global operator new and
// delete of this test program (allocation_counter.cpp replaces them).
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
};

#endif
