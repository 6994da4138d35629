// One use of the calling thread's component system, ended when its scope goes. Move-only; an
// empty scope (its begin failed, or it was moved from) ends nothing.
#pragma once

#include <functional>
#include <utility>

namespace tarnwick {

class ComScope {
 public:
  ComScope() = default;
  // Takes over a use that has begun; `end` gives it back, once.
  explicit ComScope(std::function<void()> end) noexcept : end_(std::move(end)) {}
  ComScope(ComScope&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
  ComScope& operator=(ComScope&& other) noexcept {
    if (this != &other) {
      End();
      end_ = std::exchange(other.end_, nullptr);
    }
    return *this;
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() { End(); }

  explicit operator bool() const noexcept { return static_cast<bool>(end_); }

 private:
  void End() noexcept {
    if (const std::function<void()> end = std::exchange(end_, nullptr)) end();
  }

  std::function<void()> end_;
};

// COM for the calling thread, as the request object and the script engine need it.
// Empty where the thread cannot take it, and where there is no component system.
ComScope BeginCom();
// OLE for the calling thread: COM and what the shell's dialogs need besides.
ComScope BeginOle();

}  // namespace tarnwick
