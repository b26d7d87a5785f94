// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/goals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace mivo {
namespace {

TEST(Goals, LinesReadOrSayWhy) {
  struct Case {
    std::string line;
    bool ok;
    int i = 0, j = 0;
    char relation = ' ';
    double target = 0, low = 0, high = 0, weight = 0;
  };
  const Case cases[] = {
      {"S11 < -20 dB 0.9 1.1", true, 1, 1, '<', -20, 0.9, 1.1, 1},
      {"  s21 > -0,5 dB 0.9 1.1 ", true, 2, 1, '>', -0.5, 0.9, 1.1, 1},
      {"S21 = -3 dB 1 1 w 10", true, 2, 1, '=', -3, 1, 1, 10},
      {"S34 < -30 db 1e-1 2 W 0.5", true, 3, 4, '<', -30, 0.1, 2, 0.5},
      {"S11 <= -20 dB 1 2", false},
      {"S15 < -20 dB 1 2", false},
      {"S11 < -20 1 2", false},     // no dB
      {"S11 < -20 dB 2 1", false},  // band backwards
      {"S11 < -20 dB 1", false},
      {"S11 < -20 dB 1 2 w 0", false},
      {"S11 < -20 dB 1 2 w 1 x", false},
      {"", false},
  };
  for (const Case& c : cases) {
    Goal goal;
    std::string why;
    ASSERT_EQ(parse_goal_line(c.line, goal, why), c.ok) << c.line;
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.line;
      continue;
    }
    EXPECT_EQ(goal.i, c.i);
    EXPECT_EQ(goal.j, c.j);
    EXPECT_EQ(goal.relation, c.relation);
    EXPECT_DOUBLE_EQ(goal.target_db, c.target);
    EXPECT_DOUBLE_EQ(goal.f_low, c.low);
    EXPECT_DOUBLE_EQ(goal.f_high, c.high);
    EXPECT_DOUBLE_EQ(goal.weight, c.weight);
  }
}

// A two-port sweep at 0.9, 1.0 and 1.1 with |S11| = 0.1 (-20 dB) and
// |S21| = 0.5 (-6.02 dB) everywhere.
BatchSweep flat_sweep() {
  BatchSweep sweep;
  sweep.ports = 2;
  for (const double f : {0.9, 1.0, 1.1}) {
    sweep.frequencies.push_back(f);
    sweep.s.push_back({{0.1, 0}, {0, 0.5}, {0, 0.5}, {0.1, 0}});
  }
  return sweep;
}

TEST(Goals, ErrorIsTheWeightedSumOfSquaredViolations) {
  const double s21_db = 20 * std::log10(0.5);
  struct Case {
    std::string line;
    double error;  // weight x points x violation^2
    bool met;
  };
  const Case cases[] = {
      {"S11 < -20.5 dB 0.9 1.1", 3 * 0.25, false},  // 0.5 dB over at 3 points
      {"S11 < -19 dB 0.9 1.1", 0, true},
      {"S11 > -10 dB 1 1 w 2", 2 * 100.0, false},                    // one point, 10 dB under
      {"S21 = -3 dB 0.95 1.2", 2 * std::pow(s21_db + 3, 2), false},  // points 1.0 and 1.1
      {"S21 = -6.0206 dB 1 1", 0, true},                             // within 0.01 dB
      {"S11 < -30 dB 1.5 1.6", 100, false},                          // no point: the nearest, 1.1
  };
  for (const Case& c : cases) {
    Goal goal;
    std::string why;
    ASSERT_TRUE(parse_goal_line(c.line, goal, why)) << c.line;
    const std::vector<GoalResult> results = goal_results({goal}, flat_sweep());
    EXPECT_NEAR(results[0].error, c.error, 1e-6 + 1e-9 * c.error) << c.line;
    EXPECT_EQ(results[0].met, c.met) << c.line;
    EXPECT_TRUE(results[0].ports_ok);
  }
  Goal three;
  std::string why;
  ASSERT_TRUE(parse_goal_line("S31 < -20 dB 1 1", three, why));
  EXPECT_FALSE(goal_results({three}, flat_sweep())[0].ports_ok);
}

// The window's status row and the optimiser's end say the same, with the
// batch's four significant digits.
TEST(Goals, StatusText) {
  struct Case {
    bool met;
    double error;
    const char* text;
  };
  const Case cases[] = {
      {true, 0, "Goals met"},
      {false, 12.4, "Goal error 12.4"},
      {false, 210.8763, "Goal error 210.9"},
      {false, 12345.6,
       "Goal error 1.235e+04"},  // 20 characters, 22 with the blanks: the whole edge
      {false, 0.000123, "Goal error 0.000123"},
  };
  for (const Case& c : cases) EXPECT_EQ(goal_status_text(c.met, c.error), c.text) << c.error;
}

}  // namespace
}  // namespace mivo
