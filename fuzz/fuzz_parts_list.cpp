// SPDX-License-Identifier: GPL-3.0-or-later
// Random part lines through the parts-list pass on the default board: no line
// may crash or hang, a line either reads into a valid part with finite
// dimensions or fails with a message, and a failed line is never left valid.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/board.h"
#include "board/board_params.h"
#include "messages/message_state.h"
#include "parts/line_models.h"
#include "parts/part_record.h"
#include "parts/parts_list.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool is_finite(double x) { return std::isfinite(x); }

}  // namespace

// Input: byte 0 picks the board type and the window; the rest is up to three
// part lines separated by newlines, each cut to 21 characters after the label.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  mivo::Board board;
  mivo::MessageState messages;
  mivo::ErrorState errors;
  mivo::set_board_defaults(board);
  board.board_type = data[0] % 3;
  board.not_microstrip = board.board_type != 0;
  board.manhattan = board.board_type == 2;
  mivo::compute_board_derived(board, messages, errors);
  messages = {};
  errors = {};

  mivo::ModelState models;
  mivo::PartsList list;
  mivo::PartsContext context{list, board, messages, errors, models, (data[0] & 4) != 0};

  std::string lines[3];
  int count = 0;
  for (size_t i = 1; i < size && count < 3; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      ++count;
      continue;
    }
    if (lines[count].size() < 20) lines[count] += c;
  }
  for (int k = 0; k < 3; ++k) {
    mivo::PartRecord& part = list.parts[static_cast<std::size_t>(k)];
    part.text = std::string{mivo::part_label(k), ' '} + lines[k];
    part.changed = true;
  }

  const bool ok = mivo::parse_parts_list(context);
  require(ok == !errors.parse_error);
  for (const auto& line : messages.message_lines) require(line.size() <= 22);
  if (!ok) {
    // The failing part is named, is not valid and stays changed.
    require(list.message_part >= 0 && list.message_part < 3);
    const mivo::PartRecord& failed = list.parts[static_cast<std::size_t>(list.message_part)];
    require(!failed.valid && failed.changed);
    require(!messages.message_lines[0].empty() || !messages.message_lines[1].empty());
    require(messages.message_code == 0);
  }
  for (int k = 0; k < 3; ++k) {
    const mivo::PartRecord& part = list.parts[static_cast<std::size_t>(k)];
    if (!part.valid || part.changed) continue;
    require(is_finite(part.length) && is_finite(part.width) && is_finite(part.line_offset));
    require(part.length > 0 && part.width > 0);
    require(is_finite(part.z_value) && is_finite(part.z_value_2) && is_finite(part.wavelengths) &&
            is_finite(part.wavelengths_odd));
    require(is_finite(part.loss_c) && is_finite(part.loss_d) && is_finite(part.loss_c_odd) &&
            is_finite(part.loss_d_odd));
    require(part.terminal_count == 2 || part.terminal_count == 4);
  }
  if (list.sweep.present) {
    require(list.sweep_active);
    require(list.sweep.part >= 0 && list.sweep.part < 3);
    require(list.parts[static_cast<std::size_t>(list.sweep.part)].swept);
    require(list.sweep.unit_label.size() <= 6);
  }
  return 0;
}
