// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+O in the PLOT window: the goals box over the dB plot, one goal line
// a row (up to 8, empty rows to add one), edited with the line editor.
#pragma once

#include <string>
#include <vector>

#include "windows/program.h"

namespace mivo {

// Why a goal line cannot be kept, in up to three message lines; empty when
// it can (an empty line is no goal and always can). A pair must be between
// joined ports.
std::vector<std::string> goal_line_refusal(const Circuit& circuit, const std::string& line);

// Up/Down move between the rows, checking a row that was edited as it is
// left; Enter checks the current row and keeps every row (the circuit counts
// as changed when a line changed); Esc puts back the goals the box began with.
// A line read from a file that does not read is shown, in red, to be mended.
void run_goals_box(Program& program);

}  // namespace mivo
