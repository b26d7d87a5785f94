// SPDX-License-Identifier: GPL-3.0-or-later
// The goals on the PLOT window's dB plot: a bar at each goal's target over
// its band, and the goal error of the sweep just plotted in the status row.
#pragma once

#include <optional>

#include "analysis/goals.h"
#include "analysis/plot_key.h"
#include "windows/program.h"

namespace mivo {

// A goal's bar in pixels: columns left to right at row y (its middle row).
struct GoalBar {
  int left = 0;
  int right = 0;
  int y = 0;
};

// Where the goal's bar goes on the rectangular plot of the key's limits:
// its band clipped to fl..fu, a one-frequency band widened to a short bar;
// none when the band or the target lies outside the plot.
std::optional<GoalBar> goal_bar(const PlotKey& key, const Goal& goal);

// Draws every goal's bar over the |S| plot, in the colour of the curve of its
// pair (grey when that pair is not plotted); nothing on the group delay plot,
// the large Smith chart or a component sweep.
void draw_goal_bars(Program& program);

// The sweep measures the goals' pairs too (a frequency sweep of a circuit
// with goals) from here on.
void begin_window_goal_sweep(Program& program, bool time_domain);
// Takes the goals' pairs of point i of the sweep.
void store_window_goal_point(Program& program, int i);

// After a plot of a circuit with goals: "Goals met" or "Goal error 12.4" in
// the status row (the bottom edge of the plot key's box, where the
// optimiser's progress shows), or the bare edge when the plot did not
// complete. Nothing at all for a circuit without goals.
void show_goal_status(Program& program);
// The bare edge again, for a circuit with goals (they changed).
void clear_goal_status(Program& program);

}  // namespace mivo
