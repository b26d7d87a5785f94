// SPDX-License-Identifier: GPL-3.0-or-later
// Random part lines through the number finder and readers: nothing may
// crash or overrun, and a value read without error is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "messages/message_state.h"
#include "parts/values.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static constexpr char kTypes[] = {'t', 'q', 'c', 'x', 'a', 'l'};
  const char type = kTypes[data[0] % sizeof(kTypes)];
  const int n = 1 + (data[0] >> 4) % 3;
  const bool parts_window = (data[0] & 8) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  mivo::MessageState messages;
  mivo::ErrorState errors;
  errors.missing_number_quiet = (data[0] & 4) != 0;
  const int p = mivo::find_number(text, n, messages, errors);
  require(p >= 0 && p <= 22);

  errors = {};
  const mivo::PartValue v = mivo::read_part_value(text, type, n, 3, parts_window, messages, errors);
  if (!errors.parse_error) {
    require(std::isfinite(v.value));
    require(v.number_text.size() <= 22);
  }
  if (errors.error_column_valid) require(errors.error_column >= -1 && errors.error_column <= 23);
  for (auto& line : messages.message_lines) require(line.size() <= 22);

  errors = {};
  const mivo::PlainNumber plain = mivo::read_plain_number(text, 1, messages, errors);
  if (plain.ok) {
    require(std::isfinite(plain.value));
    require(plain.display_text.size() <= 8);
  }

  // The formatters take any value a reader can give.
  static constexpr int kCodes[] = {1, 8, 13, 14, 15, 16, 17, 18, 22, 26, 31};
  for (int code : kCodes) {
    require(!mivo::format_with_prefix("", v.value, code).empty());
  }
  require(!mivo::format_value(v.value, 1 + data[0] % 12).empty());
  return 0;
}
