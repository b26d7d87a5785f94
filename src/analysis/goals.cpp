// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/goals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "parts/values.h"

namespace mivo {

namespace {

bool read_number(std::istringstream& in, double& value) {
  std::string token;
  if (!(in >> token)) return false;
  std::replace(token.begin(), token.end(), ',', '.');
  int fail_position = 0;
  return convert_decimal(token, true, value, fail_position) && std::isfinite(value);
}

// |S| in dB, with a floor that keeps a perfect match finite.
double magnitude_db(const Complex& s) {
  return 20.0 * std::log10(std::max(std::hypot(s.re, s.im), 1e-15));
}

}  // namespace

bool parse_goal_line(std::string_view line, Goal& goal, std::string& why) {
  std::istringstream in{std::string(line)};
  std::string pair;
  Goal g;
  if (!(in >> pair) || pair.size() != 3 || (pair[0] != 'S' && pair[0] != 's') || pair[1] < '1' ||
      pair[1] > '4' || pair[2] < '1' || pair[2] > '4') {
    why = "a goal starts with S11 to S44";
    return false;
  }
  g.i = pair[1] - '0';
  g.j = pair[2] - '0';
  std::string relation;
  if (!(in >> relation) || relation.size() != 1 ||
      std::string_view("<>=").find(relation[0]) == std::string_view::npos) {
    why = "relation must be <, > or =";
    return false;
  }
  g.relation = relation[0];
  std::string unit;
  if (!read_number(in, g.target_db) || !(in >> unit) || (unit != "dB" && unit != "db")) {
    why = "the target is a number and dB";
    return false;
  }
  if (!read_number(in, g.f_low) || !read_number(in, g.f_high)) {
    why = "the band is two frequencies";
    return false;
  }
  if (!(g.f_low <= g.f_high)) {
    why = "the band goes from low to high";
    return false;
  }
  std::string word;
  if (in >> word) {
    if ((word != "w" && word != "W") || !read_number(in, g.weight) || !(g.weight > 0)) {
      why = "a weight is w and a positive number";
      return false;
    }
    if (in >> word) {
      why = "nothing may follow the weight";
      return false;
    }
  }
  const std::size_t first = line.find_first_not_of(' ');
  const std::size_t last = line.find_last_not_of(' ');
  g.text = std::string(line.substr(first, last - first + 1));
  goal = std::move(g);
  return true;
}

std::vector<GoalResult> goal_results(const std::vector<Goal>& goals, const BatchSweep& sweep) {
  std::vector<GoalResult> results;
  const std::vector<double>& f = sweep.frequencies;
  const double span = f.empty() ? 0.0 : std::fabs(f.back() - f.front());
  const double slack = 1e-9 * std::max(span, 1e-30);  // a grid point computed as 0.9999999
  for (const Goal& goal : goals) {
    GoalResult result;
    if (goal.i > sweep.ports || goal.j > sweep.ports || f.empty()) {
      result.ports_ok = false;
      result.met = false;
      results.push_back(result);
      continue;
    }
    std::vector<std::size_t> points;
    for (std::size_t k = 0; k < f.size(); ++k) {
      if (f[k] >= goal.f_low - slack && f[k] <= goal.f_high + slack) points.push_back(k);
    }
    if (points.empty()) {
      const double middle = 0.5 * (goal.f_low + goal.f_high);
      std::size_t nearest = 0;
      for (std::size_t k = 1; k < f.size(); ++k) {
        if (std::fabs(f[k] - middle) < std::fabs(f[nearest] - middle)) nearest = k;
      }
      points.push_back(nearest);
    }
    const std::size_t entry = static_cast<std::size_t>((goal.i - 1) * sweep.ports + (goal.j - 1));
    result.margin_db = std::numeric_limits<double>::infinity();
    for (const std::size_t k : points) {
      const double db = magnitude_db(sweep.s[k][entry]);
      const double inside = goal.relation == '<' ? goal.target_db - db : db - goal.target_db;
      result.margin_db = std::min(result.margin_db, inside);
      double violation = 0;
      if (goal.relation == '<') violation = std::max(0.0, db - goal.target_db);
      if (goal.relation == '>') violation = std::max(0.0, goal.target_db - db);
      if (goal.relation == '=') violation = std::fabs(db - goal.target_db);
      result.error += goal.weight * violation * violation;
      result.worst_db = std::max(result.worst_db, violation);
    }
    // A target is met to within the read-outs' 0.01 dB.
    result.met = goal.relation == '=' ? result.worst_db <= 0.01 : result.worst_db == 0;
    results.push_back(result);
  }
  return results;
}

double total_goal_error(const std::vector<GoalResult>& results) {
  double total = 0;
  for (const GoalResult& r : results) total += r.error;
  return total;
}

bool every_goal_met(const std::vector<GoalResult>& results) {
  return std::all_of(results.begin(), results.end(), [](const GoalResult& r) { return r.met; });
}

std::vector<Goal> read_goal_lines(const std::vector<std::string>& lines,
                                  std::vector<std::string>& faults) {
  std::vector<Goal> goals;
  faults.clear();
  for (const std::string& line : lines) {
    Goal goal;
    std::string why;
    if (goals.size() >= kMaxGoals) {
      faults.push_back(line + ": more than 8 goals");
    } else if (parse_goal_line(line, goal, why)) {
      goals.push_back(std::move(goal));
    } else {
      faults.push_back(line + ": " + why);
    }
  }
  return goals;
}

std::string goal_status_text(bool met, double error) {
  if (met) return "Goals met";
  char text[32];
  std::snprintf(text, sizeof text, "Goal error %.4g", error);
  return text;
}

}  // namespace mivo
