// An allocator for byte buffers that start all zero without writing them:
// its blocks come from calloc, which hands out fresh pages as they are
// (already zero), and the elements are left as calloc made them. A large
// buffer of which little is used then costs no fault for the pages never
// touched. Only for a buffer sized once: a vector shrunk and grown again
// within its capacity would get back its old bytes, not zeros.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace talvoc::platform {

template <class T>
struct ZeroedAllocator {
  static_assert(std::is_trivial_v<T>, "zero bytes must be a value of T");
  using value_type = T;

  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) noexcept { std::free(p); }
  // A value-initialised element is the zero calloc left.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace talvoc::platform
