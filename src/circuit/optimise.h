// SPDX-License-Identifier: GPL-3.0-or-later
// The optimiser of the design variables against the goals: NLopt's bounded
// local method from the start values, a global search of the ranges first
// when asked; and the evaluation of one set of values that it and the yield
// estimate share.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analysis/goals.h"
#include "circuit/circuit.h"
#include "circuit/design_variables.h"

namespace mivo {

// One set of values analysed against the goals.
struct DesignEvaluation {
  bool ok = false;  // the circuit read and swept with these values
  std::vector<GoalResult> results;
  double error = 0;
  bool met = false;
  std::vector<std::string> message;  // why not, when not ok
};

// Puts numbers into the variables (significant digits as in
// set_design_values), sweeps every port and judges the goals.
DesignEvaluation evaluate_design(Circuit& circuit, const std::vector<DesignVariable>& variables,
                                 const std::vector<double>& numbers, const std::vector<Goal>& goals,
                                 int significant);

struct OptimiseSettings {
  bool global = false;        // a global search (CRS) over the ranges first
  int max_evaluations = 500;  // in all, both stages
};

struct OptimiseOutcome {
  bool ran = false;  // false: the start values did not evaluate
  std::vector<double> start;
  std::vector<double> best;  // as written in the circuit when done
  double start_error = 0;
  double best_error = 0;  // at the written values
  bool met = false;
  int evaluations = 0;
  std::vector<std::string> message;
};

// Optimises and leaves the circuit with the best values found, written in
// the fewest digits from 4 up that keep their error. progress is told the
// evaluation count and the best error so far; it returns false to halt.
OptimiseOutcome optimise_design(Circuit& circuit, const std::vector<DesignVariable>& variables,
                                const std::vector<Goal>& goals, const OptimiseSettings& settings,
                                const std::function<bool(int, double)>& progress = {});

}  // namespace mivo
