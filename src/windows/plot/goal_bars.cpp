// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/goal_bars.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/goal_sweep.h"
#include "screen/screen.h"
#include "windows/plot/plot_draw.h"

namespace mivo {

namespace {

// Half the width of the bar of a band narrower than this: a target at one
// frequency still shows.
constexpr int kShortHalfWidth = 4;
// Grey for a goal whose pair has no curve.
constexpr int kUnplottedColour = 7;
// The status row: the bottom edge of the plot key's box, between its
// corners (columns 2 to 23), in the frame's colour.
constexpr int kStatusRow = 9;
constexpr int kEdgeColumn = 2;
constexpr std::size_t kEdgeWidth = 22;
constexpr int kEdgeColour = 2;
constexpr char kEdge = '\xCD';

int frequency_column(const PlotKey& key, double f) {
  return kPlotLeft + static_cast<int>(std::lround((f - key.fl) * key.x_scale));
}

// The colour of the curve of the goal's pair, grey when none shows it.
int bar_colour(const Program& program, const Goal& goal) {
  const PlotKey& key = program.circuit.plot_key;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::string& text = key.text[kEntryS1 + k];
    if (!key.selection_active[k] || text.size() < 3) continue;
    if (text[1] - '0' == goal.i && text[2] - '0' == goal.j) return kCurveColour[k];
  }
  return kUnplottedColour;
}

std::array<bool, 5> joined_ports(const Program& program) {
  std::array<bool, 5> joined{};
  const auto& ports = program.circuit.layout.store.ports;
  for (std::size_t p = 1; p < joined.size(); ++p) joined[p] = ports[p].joined;
  return joined;
}

}  // namespace

std::optional<GoalBar> goal_bar(const PlotKey& key, const Goal& goal) {
  if (goal.f_high < key.fl || goal.f_low > key.fu) return std::nullopt;
  if (goal.target_db < key.dl || goal.target_db > key.du) return std::nullopt;
  GoalBar bar;
  bar.left = frequency_column(key, std::max(goal.f_low, key.fl));
  bar.right = frequency_column(key, std::min(goal.f_high, key.fu));
  if (bar.right - bar.left < 2 * kShortHalfWidth) {
    const int middle = (bar.left + bar.right) / 2;
    bar.left = std::max(middle - kShortHalfWidth, kPlotLeft);
    bar.right = std::min(middle + kShortHalfWidth, kPlotRight);
  }
  bar.y = static_cast<int>(std::lround(kPlotBottom - (goal.target_db - key.dl) * key.db_scale));
  return bar;
}

void draw_goal_bars(Program& program) {
  if (program.screen.large_smith || program.plot_window.delay_mode ||
      program.circuit.parts.sweep_active) {
    return;
  }
  for (const Goal& goal : program.circuit.goals) {
    if (!goal_ports_joined(program.circuit, goal)) continue;
    const std::optional<GoalBar> bar = goal_bar(program.circuit.plot_key, goal);
    if (!bar) continue;
    // Three rows thick, kept inside the plot's frame.
    program.screen.display.bar(bar->left, std::max(bar->y - 1, kPlotTop), bar->right,
                               std::min(bar->y + 1, kPlotBottom), bar_colour(program, goal));
  }
}

void begin_window_goal_sweep(Program& program, bool time_domain) {
  PlotWindowState& window = program.plot_window;
  window.goal_sweep_valid =
      !time_domain && !program.circuit.parts.sweep_active && !program.circuit.goals.empty();
  if (!window.goal_sweep_valid) return;
  begin_goal_sweep(program.circuit.analysis, program.circuit.goals, joined_ports(program),
                   window.goal_sweep);
}

void store_window_goal_point(Program& program, int i) {
  if (!program.plot_window.goal_sweep_valid) return;
  store_goal_point(program.circuit.analysis, i, program.plot_window.goal_sweep);
}

void clear_goal_status(Program& program) {
  if (program.circuit.goals.empty()) return;
  write_text(program.screen, kEdgeColumn, kStatusRow, kEdgeColour, std::string(kEdgeWidth, kEdge));
}

void show_goal_status(Program& program) {
  const PlotWindowState& window = program.plot_window;
  const Circuit& circuit = program.circuit;
  if (circuit.goals.empty()) return;
  clear_goal_status(program);
  if (!window.goal_sweep_valid || !circuit.plot_valid) return;
  std::string text;
  for (const Goal& goal : circuit.goals) {
    if (!goal_ports_joined(circuit, goal) && text.empty()) {
      text = "S" + std::to_string(goal.i) + std::to_string(goal.j) + " ports not joined";
    }
  }
  if (text.empty()) {
    const std::vector<GoalResult> results = goal_results(circuit.goals, window.goal_sweep);
    text = goal_status_text(every_goal_met(results), total_goal_error(results));
  }
  // Set in the edge as a title is: "══ Goal error 12.4 ═══".
  text = " " + text + " ";
  const int column = text.size() + 2 <= kEdgeWidth ? kEdgeColumn + 2 : kEdgeColumn;
  write_text(program.screen, column, kStatusRow, 7, text.substr(0, kEdgeWidth));
}

}  // namespace mivo
