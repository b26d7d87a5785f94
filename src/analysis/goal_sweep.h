// SPDX-License-Identifier: GPL-3.0-or-later
// The goals' pairs measured along the PLOT window's own sweep, so that the
// goal error shown after a plot is that of the very points plotted, without
// a second sweep.
#pragma once

#include <array>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/goals.h"
#include "analysis/port_sweep.h"

namespace mivo {

// Adds the pairs of the goals whose ports are both joined (joined[p] for
// board port p) to the sweep's port needs, and readies sweep for the grid's
// points: ports is the highest port a measured goal names.
void begin_goal_sweep(AnalysisState& analysis, const std::vector<Goal>& goals,
                      const std::array<bool, 5>& joined, BatchSweep& sweep);

// Takes point i of the current result table (every pair it holds) and its
// frequency into sweep.
void store_goal_point(const AnalysisState& analysis, int i, BatchSweep& sweep);

}  // namespace mivo
