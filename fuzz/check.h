// A fuzz target's property: when it does not hold, the target names the file and line of the
// check and aborts, which the fuzzer reports as a crash with the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tarnwick::fuzz {

[[noreturn]] inline void PropertyBroken(const char* file, int line) {
  std::fprintf(stderr, "property of %s:%d broken\n", file, line);
  std::abort();
}

}  // namespace tarnwick::fuzz

// A macro, for the caller's line.
#define Check(condition) \
  ((condition) ? static_cast<void>(0) : ::tarnwick::fuzz::PropertyBroken(__FILE__, __LINE__))
