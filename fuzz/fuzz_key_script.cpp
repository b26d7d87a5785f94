// SPDX-License-Identifier: GPL-3.0-or-later
// Random text as a key script (the --keys and --keys-file input): parsing
// must never crash, and every key it yields must translate to a one-byte code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto keys = mivo::key::parse_key_script(script, error);
  if (!keys) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (const mivo::KeyEvent& event : *keys) {
    for (int window = 1; window <= 4; ++window) {
      const int code = mivo::key::translate_key(event.raw, window == 2);
      if (code < 0 || code > 255) __builtin_trap();
    }
  }
  return 0;
}
