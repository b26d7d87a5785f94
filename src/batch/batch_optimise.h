// SPDX-License-Identifier: GPL-3.0-or-later
// mivo --optimise FILE and mivo --yield FILE: the optimiser and the yield
// estimate of a circuit's design variables against its goals, without a
// window.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "analysis/goals.h"
#include "circuit/circuit.h"
#include "circuit/design_variables.h"
#include "circuit/yield_estimate.h"

namespace mivo {

// Exit statuses of the two modes.
inline constexpr int kGoalsMet = 0;
inline constexpr int kNoDesign = 1;  // no circuit, no variables or no goals
inline constexpr int kGoalsNotMet = 3;

struct OptimiseRequest {
  std::string file;
  std::optional<std::string> output;  // else the file itself, with a backup
  bool global = false;
  int max_evaluations = 500;
};

struct YieldRequest {
  std::string file;
  YieldSettings settings;
};

// Loads a circuit with its goals and design variables; false with the
// message lines when it does not read or has no variables or no goals.
bool load_design(Circuit& circuit, const std::string& file, std::vector<Goal>& goals,
                 std::vector<DesignVariable>& variables, std::vector<std::string>& message);

// The circuit file text with its goal section as typed, as a save writes it.
std::string design_file_text(const Circuit& circuit);

// Optimises and writes the circuit; prints each variable's new line and the
// error before and after. Returns kGoalsMet, kGoalsNotMet or kNoDesign.
int run_batch_optimise(const OptimiseRequest& request, std::ostream& out, std::ostream& err);

// Prints the fraction of samples meeting every goal with its 95 % interval,
// and per goal. Returns 0, or kNoDesign.
int run_batch_yield(const YieldRequest& request, std::ostream& out, std::ostream& err);

}  // namespace mivo
