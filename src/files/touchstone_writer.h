// The Touchstone text of a sweep of every joined port: magnitude and angle
// with 12 significant digits, in the board's frequency unit.
#pragma once

#include <string>

#include "analysis/port_sweep.h"
#include "board/board.h"
#include "parts/part_record.h"

namespace mivo {

// Appends x with 12 significant digits in the shortest form ("%.12g"); no "-0".
void append_number(std::string& text, double x);

// The Touchstone text of a sweep; a component sweep gives the same rows with
// the swept value in the first column and no option line.
std::string touchstone_text(const Board& board, const std::string& comment_line,
                            const SweepDescriptor& swept, const BatchSweep& sweep,
                            const std::string& circuit_name);

}  // namespace mivo
