// SPDX-License-Identifier: GPL-3.0-or-later
#include "circuit/yield_estimate.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

#include "circuit/optimise.h"

namespace mivo {

void wilson_interval(int passed, int samples, double z, double& low, double& high) {
  if (samples <= 0) {
    low = 0;
    high = 1;
    return;
  }
  const double n = samples;
  const double p = passed / n;
  const double z2 = z * z;
  const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
  const double half = z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
  low = std::max(0.0, centre - half);
  high = std::min(1.0, centre + half);
}

std::vector<std::vector<double>> yield_factors(std::size_t variables,
                                               const YieldSettings& settings) {
  std::mt19937_64 generator(settings.seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<std::vector<double>> factors(static_cast<std::size_t>(std::max(settings.samples, 0)),
                                           std::vector<double>(variables));
  for (auto& sample : factors) {
    for (double& f : sample) {
      f = 1.0 +
          settings.tolerance * (settings.normal ? normal(generator) / 3.0 : uniform(generator));
    }
  }
  return factors;
}

YieldOutcome estimate_yield(const std::function<bool(Circuit&, std::vector<std::string>&)>& load,
                            const std::vector<DesignVariable>& variables,
                            const std::vector<Goal>& goals, const YieldSettings& settings) {
  YieldOutcome outcome;
  const std::vector<std::vector<double>> factors = yield_factors(variables.size(), settings);
  const std::size_t count = factors.size();
  unsigned threads = settings.threads > 0 ? static_cast<unsigned>(settings.threads)
                                          : std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(count, 1)));

  // Per sample: -1 not analysed, else a bit per goal met.
  std::vector<long> passes(count, -1);
  std::vector<std::vector<std::string>> messages(threads);
  auto work = [&](unsigned t) {
    Circuit circuit;
    if (!load(circuit, messages[t])) return;
    std::vector<double> numbers(variables.size());
    for (std::size_t k = t; k < count; k += threads) {
      for (std::size_t v = 0; v < variables.size(); ++v) {
        numbers[v] = variables[v].mark.number * factors[k][v];
      }
      const DesignEvaluation e = evaluate_design(circuit, variables, numbers, goals, 10);
      long bits = 0;
      if (e.ok) {
        for (std::size_t g = 0; g < goals.size(); ++g) {
          if (e.results[g].met) bits |= 1L << g;
        }
      }
      passes[k] = bits;  // a sample that does not read meets nothing
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread& thread : pool) thread.join();

  for (const auto& m : messages) {
    if (!m.empty()) {
      outcome.message = m;
      return outcome;
    }
  }
  outcome.goal_passed.assign(goals.size(), 0);
  const long all = (1L << goals.size()) - 1;
  for (const long bits : passes) {
    if (bits < 0) continue;
    ++outcome.samples;
    if (bits == all) ++outcome.passed;
    for (std::size_t g = 0; g < goals.size(); ++g) {
      if (bits & (1L << g)) ++outcome.goal_passed[g];
    }
  }
  wilson_interval(outcome.passed, outcome.samples, 1.96, outcome.low, outcome.high);
  outcome.ok = true;
  return outcome;
}

}  // namespace mivo
