// SPDX-License-Identifier: GPL-3.0-or-later
// The yield of a design: every design variable varied at random within a
// tolerance, each sample analysed against the goals, on every core.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/goals.h"
#include "circuit/circuit.h"
#include "circuit/design_variables.h"

namespace mivo {

struct YieldSettings {
  double tolerance = 0.05;  // a fraction of each value: 0.05 for 5 %
  int samples = 1000;
  std::uint64_t seed = 1;
  bool normal = false;  // normal with the tolerance as 3 sigma, else uniform
  int threads = 0;      // 0: one per core
};

struct YieldOutcome {
  bool ok = false;
  int samples = 0;
  int passed = 0;                // samples that meet every goal
  std::vector<int> goal_passed;  // per goal
  double low = 0;                // 95 % interval of the fraction passed
  double high = 0;
  std::vector<std::string> message;
};

// Wilson score interval of a binomial proportion at z (1.96 for 95 %); valid
// for any count, unlike the normal approximation near 0 and 1.
void wilson_interval(int passed, int samples, double z, double& low, double& high);

// The multipliers of every sample, drawn in one sequence from the seed so
// that the result does not depend on the number of threads.
std::vector<std::vector<double>> yield_factors(std::size_t variables,
                                               const YieldSettings& settings);

// load builds one thread's circuit (false with a message); each thread
// analyses its share of the samples on its own circuit.
YieldOutcome estimate_yield(const std::function<bool(Circuit&, std::vector<std::string>&)>& load,
                            const std::vector<DesignVariable>& variables,
                            const std::vector<Goal>& goals, const YieldSettings& settings);

}  // namespace mivo
