// One move-only owner for every kind of handle. A Traits type names the handle type, the
// value (or values) that mean "none", and how to close it:
//
//   struct FileTraits {
//     using Handle = int;
//     static Handle Empty() { return -1; }
//     static bool IsEmpty(Handle h) { return h < 0; }
//     static void Close(Handle h) { ::close(h); }
//   };
#pragma once

#include <utility>

namespace tarnwick {

template <typename Traits>
class UniqueResource {
 public:
  using Handle = typename Traits::Handle;

  UniqueResource() noexcept : handle_(Traits::Empty()) {}
  explicit UniqueResource(Handle handle) noexcept : handle_(handle) {}
  UniqueResource(UniqueResource&& other) noexcept : handle_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  ~UniqueResource() { reset(); }

  Handle get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return !Traits::IsEmpty(handle_); }

  // Closes what is held and takes `handle` instead.
  void reset(Handle handle = Traits::Empty()) noexcept {
    Handle old = std::exchange(handle_, handle);
    if (!Traits::IsEmpty(old)) Traits::Close(old);
  }
  [[nodiscard]] Handle release() noexcept { return std::exchange(handle_, Traits::Empty()); }

 private:
  Handle handle_;
};

// The common case: a pointer-like handle that is empty when null and closed by `Free`.
template <typename Pointer, auto Free>
struct NullableTraits {
  using Handle = Pointer;
  static Handle Empty() { return nullptr; }
  static bool IsEmpty(Handle h) { return h == nullptr; }
  static void Close(Handle h) { Free(h); }
};
template <typename Pointer, auto Free>
using UniqueNullable = UniqueResource<NullableTraits<Pointer, Free>>;

}  // namespace tarnwick
