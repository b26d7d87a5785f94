// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/goal_sweep.h"

#include <algorithm>

namespace mivo {

void begin_goal_sweep(AnalysisState& analysis, const std::vector<Goal>& goals,
                      const std::array<bool, 5>& joined, BatchSweep& sweep) {
  sweep = BatchSweep{};
  for (const Goal& goal : goals) {
    const auto i = static_cast<std::size_t>(goal.i);
    const auto j = static_cast<std::size_t>(goal.j);
    if (i >= joined.size() || j >= joined.size() || !joined[i] || !joined[j]) continue;
    analysis.needs.measured[i] = true;
    analysis.needs.driven[j] = true;
    sweep.ports = std::max({sweep.ports, goal.i, goal.j});
  }
  const auto points = static_cast<std::size_t>(std::max(analysis.intervals, 0)) + 1;
  sweep.frequencies.assign(points, 0.0);
  sweep.s.assign(points, static_cast<std::size_t>(sweep.ports * sweep.ports));
}

void store_goal_point(const AnalysisState& analysis, int i, BatchSweep& sweep) {
  const auto at = static_cast<std::size_t>(i);
  if (i < 0 || at >= sweep.s.size()) return;
  sweep.frequencies[at] =
      at < analysis.point_frequencies.size() ? analysis.point_frequencies[at] : analysis.frequency;
  const SweepRows::Row row = sweep.s[at];
  for (int r = 1; r <= sweep.ports; ++r) {
    for (int c = 1; c <= sweep.ports; ++c) {
      const Complex* s =
          analysis.result_table[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      row[static_cast<std::size_t>((r - 1) * sweep.ports + c - 1)] = s != nullptr ? *s : Complex{};
    }
  }
}

}  // namespace mivo
