// SPDX-License-Identifier: GPL-3.0-or-later
// Line synthesis: the strip width of a line of given impedance and the width
// and spacing of a coupled pair of given even and odd impedances, found by
// inverting the line models for the current board, with the board's range
// checks and the resolution figure quoted by the coded messages.
#pragma once

#include "board/board.h"
#include "messages/message_state.h"
#include "parts/line_models.h"

namespace mivo {

struct PartRecord;

// Width and spacing of a coupled pair, as ratios to the substrate height h.
struct PairRatios {
  double w_over_h = 0;
  double s_over_h = 0;
};

// The impedances a single line on this board can have: from the widest strip
// that fits (z_min) to the narrowest the resolution allows (z_max), with that
// widest strip as w_max in mm.
struct ImpedanceRange {
  double z_min = 0;
  double z_max = 0;
  double w_max = 0;
};

// Range of a single line; a Manhattan part may be as wide as 100 h (microstrip)
// or 25 h (stripline) whatever the board size. resolution is in mm. On
// microstrip also sets models.min_width_ratio = max(resolution/h, 0.00015).
ImpedanceRange line_impedance_range(ModelState& models, const Board& board, double resolution,
                                    bool manhattan_part);

// Writes "< r" and "> r" (r with its prefix) into the five coded-message lines
// that quote the resolution: code 4 line 2, 10/3, 19/2, 20/3, 27/3.
void set_resolution_texts(MessageState& messages, double resolution);

// The current resolution becomes 0.01 mm for a part with Manhattan dimensions,
// else the board's r; the coded-message texts follow.
void choose_part_resolution(ModelState& models, const Board& board, MessageState& messages,
                            bool manhattan_part);

// Width in mm of a line of impedance z. kind 't' (tline, qline) synthesises;
// 'c' (one impedance of a coupled pair) only checks the pair's range and
// returns 0 when it passes; 'x' (the board's connector lines) synthesises
// with the board's r and on failure sets the coded message but not
// parse_error. On a range error message_code is set (6, 5, 4; for 'c' 38 or,
// while a sweep is active, 24, and 20) with its limit text, and the result is
// the limiting width. Records z in models.synthesis_target.
double synthesize_width(ModelState& models, const Board& board, MessageState& messages,
                        ErrorState& errors, char kind, double z, bool manhattan_part,
                        bool sweep_active);

// Microstrip width in mm whose impedance at fd, with dispersion, is z; starts
// narrow from models.min_width_ratio when the closed-form start is not a
// width. Returns 0 when the iteration does not settle, which the range check
// of synthesize_width rules out for every impedance it admits.
double microstrip_width(ModelState& models, const Board& board, double z);

// Width and spacing of a coupled stripline with even and odd impedances
// ze > zo: Cohn's zero-thickness solution, corrected for metal thickness.
// Stops early, without an error, when the strips fall below the resolution.
PairRatios synthesize_stripline_pair(ModelState& models, const Board& board, double ze, double zo);

// Width and spacing of a coupled microstrip with even and odd impedances
// ze > zo, at most 250 passes of the coupled-microstrip model. Fails with
// coded message 3 and parse_error when the pair cannot be realised; stops
// early, without an error, when the strips fall below the resolution. Leaves
// the last trial impedances in part.z_value and part.z_value_2.
PairRatios synthesize_microstrip_pair(ModelState& models, const Board& board,
                                      MessageState& messages, ErrorState& errors, PartRecord& part,
                                      double ze, double zo);

}  // namespace mivo
