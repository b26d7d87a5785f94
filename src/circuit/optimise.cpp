// SPDX-License-Identifier: GPL-3.0-or-later
#include "circuit/optimise.h"

#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "circuit/port_sweep.h"
#include "platform/shared_library.h"

namespace mivo {

namespace {

// Digits written into the lines while searching: finer than any step taken.
constexpr int kSearchDigits = 10;
// The value of a point whose circuit does not read: worse than any error.
constexpr double kUnreadable = 1e12;
// How far past a bound the margin still counts, in dB.
constexpr double kMarginCap = 60.0;

// NLopt 2's soname (Debian's libnlopt0).
constexpr const char* kNloptLibrary = "libnlopt.so.0";

// The NLopt calls the search makes, looked up the first time a design is
// optimised: an analysis or an artwork run maps none of NLopt.
struct NloptCalls {
  decltype(&nlopt_create) create = nullptr;
  decltype(&nlopt_destroy) destroy = nullptr;
  decltype(&nlopt_set_lower_bounds) set_lower_bounds = nullptr;
  decltype(&nlopt_set_upper_bounds) set_upper_bounds = nullptr;
  decltype(&nlopt_set_min_objective) set_min_objective = nullptr;
  decltype(&nlopt_set_maxeval) set_maxeval = nullptr;
  decltype(&nlopt_set_xtol_rel) set_xtol_rel = nullptr;
  decltype(&nlopt_set_initial_step) set_initial_step = nullptr;
  decltype(&nlopt_optimize) optimize = nullptr;
  decltype(&nlopt_force_stop) force_stop = nullptr;
  decltype(&nlopt_srand) srand = nullptr;
  bool loaded = false;  // the library opened and has every call
};

const NloptCalls& nlopt_calls() {
  static const NloptCalls calls = [] {
    NloptCalls c;
    std::string reason;  // the message names the library, which says enough
    void* library = open_library(kNloptLibrary, reason);
    if (library == nullptr) return c;
    c.loaded = look_up(library, "nlopt_create", c.create) &&
               look_up(library, "nlopt_destroy", c.destroy) &&
               look_up(library, "nlopt_set_lower_bounds", c.set_lower_bounds) &&
               look_up(library, "nlopt_set_upper_bounds", c.set_upper_bounds) &&
               look_up(library, "nlopt_set_min_objective", c.set_min_objective) &&
               look_up(library, "nlopt_set_maxeval", c.set_maxeval) &&
               look_up(library, "nlopt_set_xtol_rel", c.set_xtol_rel) &&
               look_up(library, "nlopt_set_initial_step", c.set_initial_step) &&
               look_up(library, "nlopt_optimize", c.optimize) &&
               look_up(library, "nlopt_force_stop", c.force_stop) &&
               look_up(library, "nlopt_srand", c.srand);
    return c;
  }();
  return calls;
}

struct Search {
  Search(Circuit& c, const std::vector<DesignVariable>& v, const std::vector<Goal>& g,
         const std::function<bool(int, double)>& p)
      : circuit(c), variables(v), goals(g), progress(p) {}
  Circuit& circuit;
  const std::vector<DesignVariable>& variables;
  const std::vector<Goal>& goals;
  const std::function<bool(int, double)>& progress;
  int max_evaluations = 0;
  int evaluations = 0;
  double best_objective = std::numeric_limits<double>::infinity();
  double best_error = 0;
  std::vector<double> best;
  nlopt_opt running = nullptr;
  bool halted = false;
};

double number_at(const DesignVariable& v, double u) {
  return v.mark.low + u * (v.mark.high - v.mark.low);
}

// The goal error, less a small reward for the margin of each bound that is
// met: once every bound holds, the search carries on to the middle of the
// region that meets them instead of stopping at its edge. The reward is
// too small to trade against a target's error of 0.001 dB.
double search_objective(const DesignEvaluation& e, const std::vector<Goal>& goals) {
  double reward = 0;
  for (std::size_t g = 0; g < goals.size(); ++g) {
    if (goals[g].relation == '=' || !e.results[g].met) continue;
    reward += goals[g].weight * std::min(e.results[g].margin_db, kMarginCap) / kMarginCap;
  }
  return e.error - 1e-6 * reward;
}

double objective(unsigned n, const double* u, double* /*gradient*/, void* data) {
  Search& s = *static_cast<Search*>(data);
  std::vector<double> numbers(n);
  for (unsigned k = 0; k < n; ++k) numbers[k] = number_at(s.variables[k], u[k]);
  const DesignEvaluation e =
      evaluate_design(s.circuit, s.variables, numbers, s.goals, kSearchDigits);
  ++s.evaluations;
  const double value = e.ok ? search_objective(e, s.goals) : kUnreadable;
  if (value < s.best_objective) {
    s.best_objective = value;
    s.best_error = e.error;
    s.best = numbers;
  }
  const bool go_on = !s.progress || s.progress(s.evaluations, s.best_error);
  if ((!go_on || s.evaluations >= s.max_evaluations) && s.running != nullptr) {
    s.halted = !go_on;
    nlopt_calls().force_stop(s.running);
  }
  return value;
}

// One NLopt run from the best point so far, over the unit cube.
void run_stage(Search& s, nlopt_algorithm algorithm, int evaluations) {
  const NloptCalls& nlopt = nlopt_calls();
  const unsigned n = static_cast<unsigned>(s.variables.size());
  nlopt_opt opt = nlopt.create(algorithm, n);
  if (opt == nullptr) return;
  const std::vector<double> lower(n, 0.0), upper(n, 1.0), step(n, 0.1);
  nlopt.set_lower_bounds(opt, lower.data());
  nlopt.set_upper_bounds(opt, upper.data());
  nlopt.set_min_objective(opt, objective, &s);
  nlopt.set_maxeval(opt, std::max(evaluations, 1));
  nlopt.set_xtol_rel(opt, 1e-9);
  nlopt.set_initial_step(opt, step.data());
  std::vector<double> u(n);
  for (unsigned k = 0; k < n; ++k) {
    const DesignVariable& v = s.variables[k];
    u[k] = std::clamp((s.best[k] - v.mark.low) / (v.mark.high - v.mark.low), 0.0, 1.0);
  }
  s.running = opt;
  double value = 0;
  nlopt.optimize(opt, u.data(), &value);
  s.running = nullptr;
  nlopt.destroy(opt);
}

}  // namespace

DesignEvaluation evaluate_design(Circuit& circuit, const std::vector<DesignVariable>& variables,
                                 const std::vector<double>& numbers, const std::vector<Goal>& goals,
                                 int significant) {
  DesignEvaluation e;
  if (!set_design_values(circuit, variables, numbers, significant, e.message)) return e;
  BatchSweep sweep;
  if (!sweep_all_ports(circuit, sweep, e.message)) return e;
  if (sweep.component_sweep) {
    e.message = {"Goals need a sweep", "of frequency, not of", "a part value"};
    return e;
  }
  e.results = goal_results(goals, sweep);
  for (std::size_t g = 0; g < goals.size(); ++g) {
    if (!e.results[g].ports_ok) {
      e.message = {goals[g].text, "needs ports that are", "joined"};
      return e;
    }
  }
  e.ok = true;
  e.error = total_goal_error(e.results);
  e.met = every_goal_met(e.results);
  return e;
}

OptimiseOutcome optimise_design(Circuit& circuit, const std::vector<DesignVariable>& variables,
                                const std::vector<Goal>& goals, const OptimiseSettings& settings,
                                const std::function<bool(int, double)>& progress) {
  OptimiseOutcome outcome;
  const NloptCalls& nlopt = nlopt_calls();
  if (!nlopt.loaded) {
    outcome.message = {"The optimiser needs", kNloptLibrary, "(NLopt), not found"};
    return outcome;
  }
  for (const DesignVariable& v : variables) outcome.start.push_back(v.mark.number);
  const DesignEvaluation first =
      evaluate_design(circuit, variables, outcome.start, goals, kSearchDigits);
  if (!first.ok) {
    outcome.message = first.message;
    return outcome;
  }
  outcome.ran = true;
  outcome.start_error = first.error;

  Search s(circuit, variables, goals, progress);
  s.max_evaluations = std::max(settings.max_evaluations, 2);
  s.best = outcome.start;
  s.best_objective = search_objective(first, goals);
  s.best_error = first.error;
  s.evaluations = 1;
  if (settings.global) {
    nlopt.srand(1);  // the same search on every run
    run_stage(s, NLOPT_GN_CRS2_LM, s.max_evaluations / 2);
  }
  // BOBYQA needs two variables at least; one is searched by Nelder-Mead.
  if (!s.halted && s.evaluations < s.max_evaluations) {
    run_stage(s, variables.size() >= 2 ? NLOPT_LN_BOBYQA : NLOPT_LN_NELDERMEAD,
              s.max_evaluations - s.evaluations);
  }

  // The shortest numbers that keep what the search found.
  DesignEvaluation last;
  for (int digits = 4; digits <= kSearchDigits; ++digits) {
    last = evaluate_design(circuit, variables, s.best, goals, digits);
    ++s.evaluations;
    const bool same =
        last.ok && (last.met || !(s.best_error == 0)) && last.error <= s.best_error * 1.001 + 1e-12;
    if (same) break;
  }
  outcome.evaluations = s.evaluations;
  outcome.best = s.best;
  outcome.best_error = last.ok ? last.error : s.best_error;
  outcome.met = last.ok && last.met;
  if (!last.ok) outcome.message = last.message;
  return outcome;
}

}  // namespace mivo
