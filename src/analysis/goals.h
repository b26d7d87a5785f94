// SPDX-License-Identifier: GPL-3.0-or-later
// Goals of a circuit: bounds or targets on |Sij| in dB over a frequency band,
// one a line ("S11 < -20 dB 0.9 1.1", "S21 = -3 dB 1 1 w 10"), and the error
// the optimiser lowers: 0 when every goal is met.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/port_sweep.h"

namespace mivo {

inline constexpr std::size_t kMaxGoals = 8;

struct Goal {
  int i = 1;  // Sij
  int j = 1;
  char relation = '<';  // <, > or =
  double target_db = 0;
  double f_low = 0;  // the band in the board's frequency unit
  double f_high = 0;
  double weight = 1;
  std::string text;  // the line as typed, blanks around it removed
};

// Reads one goal line; false with why (one short line) when it does not read.
bool parse_goal_line(std::string_view line, Goal& goal, std::string& why);

// How far one goal is from being met over a sweep.
struct GoalResult {
  double error = 0;      // weighted sum of squared violations in dB
  double worst_db = 0;   // the largest violation in dB, 0 when met
  double margin_db = 0;  // a bound's smallest distance inside it (< 0 when not met)
  bool met = true;
  bool ports_ok = true;  // the sweep measures both ports of the goal
};

// The goal error of one sweep: per goal and in total (the sum). A band with
// no sweep point in it is judged at the point nearest its middle.
std::vector<GoalResult> goal_results(const std::vector<Goal>& goals, const BatchSweep& sweep);
double total_goal_error(const std::vector<GoalResult>& results);
bool every_goal_met(const std::vector<GoalResult>& results);

// The goals of lines as typed: the sound ones, at most kMaxGoals. Each line
// that does not read, or one past the eighth sound one, goes into faults as
// "line: why".
std::vector<Goal> read_goal_lines(const std::vector<std::string>& lines,
                                  std::vector<std::string>& faults);

// What the window says of a goal error: "Goals met" or "Goal error 12.4".
std::string goal_status_text(bool met, double error);

}  // namespace mivo
