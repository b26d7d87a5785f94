// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper: starts the exit handler's fault routing on the headless
// platform, then commits the run-time fault named on its command line, so that
// a test can check the crash screen that the real signal path shows.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "frame/exit_handler.h"
#include "platform/headless.h"
#include "screen/screen.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

volatile int g_zero = 0;
volatile int g_hundred = 100;

// Recurses until the stack runs out (the bound is never reached).
int recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth == g_zero - 1) return frame[0];
  return recurse(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fault_probe divide|stack|segv|memory DUMP\n");
    return 2;
  }
  // The sanitizers catch these faults themselves, before any signal.
  if (kSanitized) return 77;
  mivo::Platform platform = mivo::make_headless_platform({});
  static mivo::Program program(platform);
  program.options.dump_path = argv[2];
  program.screen.display.enter_text_mode();
  program.video_open = true;
  mivo::install_fault_handlers(program);
  const std::string fault = argv[1];
  if (fault == "divide") return g_hundred / g_zero;
  if (fault == "stack") return recurse(0);
  if (fault == "segv")
    return *reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(g_zero + 8));
  if (fault == "memory") {
    for (;;) {
      char* block = new char[std::size_t{1} << 46];
      std::memset(block, 1, 16);
    }
  }
  return 2;
}
