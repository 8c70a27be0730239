// Replaces the global allocation functions with ones that forward to malloc
// and free and keep count. Only the plain and array forms are replaced; the
// standard library's sized, nothrow and aligned forms that are not replaced
// here either forward to these or are not used by the code under test.
#include "allocation_counter.h"

#if defined(__APPLE__)
#include <malloc/malloc.h>
#else
#include <malloc.h>
#endif

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The size malloc really set aside for `block`, which may exceed the size
// asked for, in each C library's own words.
std::size_t Usable_Size(void* block) {
#if defined(_WIN32)
  return _msize(block);
#elif defined(__APPLE__)
  return malloc_size(block);
#else
  return malloc_usable_size(block);
#endif
}

std::atomic<std::size_t> g_blocks{0};
std::atomic<std::size_t> g_bytes{0};
std::atomic<std::size_t> g_calls{0};
std::atomic<std::size_t> g_fail_countdown{0};  // 0: no failure armed
std::atomic<bool> g_failure_thrown{false};

void* Allocate(std::size_t size) {
  if (g_fail_countdown > 0 && --g_fail_countdown == 0) {
    g_failure_thrown = true;
    throw std::bad_alloc();
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  g_blocks++;
  g_calls++;
  g_bytes += Usable_Size(block);
  return block;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  g_blocks--;
  g_bytes -= Usable_Size(block);
  std::free(block);
}

}  // namespace

AllocationCounter::Usage AllocationCounter::Now() { return Usage{g_blocks, g_bytes, g_calls}; }

void AllocationCounter::Fail_Allocation(std::size_t n) {
  g_failure_thrown = false;
  g_fail_countdown = n;
}

bool AllocationCounter::Failure_Thrown() { return g_failure_thrown; }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
