// An allocator whose large blocks come from one mapping with every page
// already present. Touching a fresh page costs a fault, and on some
// virtual machines a fault costs far more than the page's contents: a
// picture of 48 MB faulted in page by page took over half a second, mapped
// populated it takes a few milliseconds. Small blocks come from the heap.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace talvoc::platform {

// A private anonymous mapping of the given size with every page present;
// std::bad_alloc when the system refuses it.
inline void* MapPopulated(size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

inline void UnmapPopulated(void* p, size_t bytes) noexcept { ::munmap(p, bytes); }

// Blocks from MappedFrom bytes on are mapped.
template <class T, size_t MappedFrom = size_t{1} << 20>
struct PopulatedAllocator {
  using value_type = T;
  static constexpr size_t kMappedFrom = MappedFrom;
  template <class U>
  struct rebind {
    using other = PopulatedAllocator<U, MappedFrom>;
  };

  PopulatedAllocator() = default;
  template <class U>
  PopulatedAllocator(const PopulatedAllocator<U, MappedFrom>&) noexcept {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    if (bytes < kMappedFrom) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(MapPopulated(bytes));
  }

  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < kMappedFrom)
      ::operator delete(p);
    else
      UnmapPopulated(p, bytes);
  }

  template <class U>
  bool operator==(const PopulatedAllocator<U, MappedFrom>&) const noexcept {
    return true;
  }
};

}  // namespace talvoc::platform
