// SPDX-License-Identifier: GPL-3.0-or-later
// A board for the line-model tests: the default board parameters, changed
// field by field, with the derived quantities that the models read.
#pragma once

#include <cmath>
#include <numbers>

#include "board/board.h"
#include "parts/values.h"

namespace mivo::testing_support {

// Default board (zd 50, fd 1 GHz, er 4.8, h 1.6 mm, s 100 mm, r 0.1 mm,
// mt 0.035 mm, lt 0.0003, cd 5.8e7, microstrip).
inline Board default_line_board() {
  Board board;
  board.zd = 50;
  board.fd = 1;
  board.frequency_prefix = 'G';
  board.er = 4.8;
  board.h = 1.6;
  board.s = 100;
  board.c = 75;
  board.r = 0.1;
  board.saved_r = 0.1;
  board.a = 0;
  board.mt = 0.035;
  board.sr = 0;
  board.lt = 0.0003;
  board.cd = 5.8e7;
  board.p = 5;
  board.m = 0.6;
  board.board_type = 0;
  board.not_microstrip = false;
  board.manhattan = false;
  return board;
}

// sqrt_er and the skin-depth, surface-resistance and wavelength values that
// the board's derived computation gives for fd.
inline void derive_line_values(Board& board) {
  board.sqrt_er = std::sqrt(board.er);
  const double hertz = board.fd * prefix_multiplier(board.frequency_prefix);
  const double k = std::numbers::pi * hertz * 1.25664e-6;
  board.surface_resistance = std::sqrt(k / board.cd);
  board.skin_depth = 1000.0 / std::sqrt(k * board.cd);
  board.wavelength_fd = 3e11 / hertz;
}

// Board type 1 (stripline) or 2 (Manhattan), which use the stripline models.
inline void make_stripline(Board& board, bool manhattan = false) {
  board.board_type = manhattan ? 2 : 1;
  board.not_microstrip = true;
  board.manhattan = manhattan;
}

struct LineBoardSpec {
  double er = 4.8;
  double h = 1.6;
  double mt = 0.035;
  double fd = 1;  // in units of prefix
  char prefix = 'G';
  bool stripline = false;
};

inline Board line_board(const LineBoardSpec& board_case) {
  Board board = default_line_board();
  board.er = board_case.er;
  board.h = board_case.h;
  board.mt = board_case.mt;
  board.fd = board_case.fd;
  board.frequency_prefix = board_case.prefix;
  if (board_case.stripline) make_stripline(board);
  derive_line_values(board);
  return board;
}

}  // namespace mivo::testing_support
