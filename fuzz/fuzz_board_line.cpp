// SPDX-License-Identifier: GPL-3.0-or-later
// Random text as a board line, read in file mode and checked in edit mode:
// nothing may crash, and whatever is stored must be a finite value within
// the parameter's limits, so that the models never divide by NaN or inf.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/board.h"
#include "board/board_params.h"
#include "messages/message_state.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void require_sound_board(const mivo::Board& board) {
  for (int i = mivo::kParamO; i <= mivo::kBoardParamCount; ++i) {
    require(std::isfinite(board.value(i)));
    require(board.board_line[i].size() <= 21);
  }
  require(board.h > 0 && board.s > 0 && board.zd > 0 && board.fd > 0 && board.cd > 0);
  require(board.er > 1 && board.p > 0 && board.r >= 0.024999 && board.mt >= 0.001);
  require(board.m >= 0 && board.m <= 1);
  require(board.board_type >= 0 && board.board_type <= 2);
  require(board.artwork_output >= 0 && board.artwork_output <= 2);
  require(std::isfinite(board.sqrt_er) && std::isfinite(board.pitch_x) &&
          std::isfinite(board.pitch_y));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int index = mivo::kParamO + data[0] % (mivo::kBoardParamCount - 1);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  mivo::Board board;
  mivo::BoardEditState window;
  mivo::MessageState messages;
  mivo::set_board_defaults(board);

  // File mode: the text as the rest of a file line.
  mivo::parse_board_line(board, window, messages, index, mivo::BoardParseMode::file, text);
  require(!window.error);
  require_sound_board(board);

  // Edit mode: the text as the window's line, directly and through the check.
  mivo::set_board_defaults(board);
  mivo::parse_board_line(board, window, messages, index, mivo::BoardParseMode::edit, text);
  require_sound_board(board);
  if (window.error) {
    require(window.error_column >= 5 && window.error_column <= 17);
  }

  mivo::set_board_defaults(board);
  board.board_line[index] = text.substr(0, 17);
  window = {};
  const bool ok = mivo::check_board_lines(board, window, messages);
  require(ok != window.error);
  require_sound_board(board);

  // The derived quantities, with the connector width synthesised for zd.
  mivo::ErrorState errors;
  mivo::compute_board_derived(board, messages, errors);
  require(std::isfinite(board.skin_depth) && std::isfinite(board.surface_resistance) &&
          std::isfinite(board.wavelength_fd) && std::isfinite(board.layout_unit));
  require(std::isfinite(board.port_line_width));
  return 0;
}
