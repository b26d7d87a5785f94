// SPDX-License-Identifier: GPL-3.0-or-later
// The goal bars on the dB plot: where they go, their colour, and that the
// markers leave them whole.
#include "windows/plot/goal_bars.h"

#include <cmath>

#include "plot_fixture.h"
#include "windows/plot/markers.h"

namespace mivo {
namespace {

Goal goal_of(const std::string& line) {
  Goal goal;
  std::string why;
  EXPECT_TRUE(parse_goal_line(line, goal, why)) << line << ": " << why;
  return goal;
}

// The fixture's key: du 0, dl -50, fl 0, fu 2, so 4.3 pixels a dB up from
// row 460 and 185 pixels a GHz right from column 248.
TEST(GoalBar, BandAndTargetInPixels) {
  PlotKey key;
  key.x_scale = 370 / (key.fu - key.fl);
  key.db_scale = 215 / (key.du - key.dl);
  struct Case {
    const char* line;
    bool shown;
    int left, right, y;
  };
  const Case cases[] = {
      // -20 dB is 30 dB above dl: 460 - 30 x 4.3 = 331; 0.8 and 1.2 GHz are
      // 148 and 222 pixels from 248.
      {"S11 < -20 dB 0.8 1.2", true, 396, 470, 331},
      // A band past fu is cut at the plot's right edge; 460 - 49 x 4.3 = 249.3.
      {"S21 > -1 dB 1.8 2.5", true, 581, 618, 249},
      // One frequency (1 GHz at 433) is a bar of 9 pixels round it;
      // 460 - 47 x 4.3 = 257.9.
      {"S21 = -3 dB 1 1", true, 429, 437, 258},
      // At fl the short bar starts at the left edge; 460 - 40 x 4.3 = 288.
      {"S11 < -10 dB 0 0", true, 248, 252, 288},
      // Targets on du and dl are drawn, on the frame.
      {"S11 < 0 dB 0.8 1.2", true, 396, 470, 245},
      {"S11 > -50 dB 0.8 1.2", true, 396, 470, 460},
      // Outside the frequency or the dB range: nothing.
      {"S11 < -20 dB 2.1 2.5", false, 0, 0, 0},
      {"S11 < -51 dB 0.8 1.2", false, 0, 0, 0},
      {"S11 < 1 dB 0.8 1.2", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<GoalBar> bar = goal_bar(key, goal_of(c.line));
    ASSERT_EQ(bar.has_value(), c.shown) << c.line;
    if (!bar) continue;
    EXPECT_EQ(bar->left, c.left) << c.line;
    EXPECT_EQ(bar->right, c.right) << c.line;
    EXPECT_EQ(bar->y, c.y) << c.line;
  }
}

class GoalBarsTest : public PlotFixture {
 protected:
  // S11 on line 1 (light red) and S21 on line 2 (light cyan), ports 1 and
  // 2 joined, 21 points from 0 to 2 GHz.
  void start_two_curves(double s11, double s21) {
    start();
    set_line(kEntryS1, "S11");
    set_line(kEntryS2, "S21");
    fill(0, 20, 0, 0.1, [s11](int) { return std::complex<double>(s11, 0); });
    fill(1, 20, 0, 0.1, [s21](int) { return std::complex<double>(s21, 0); });
    program->circuit.layout.store.ports[1].joined = true;
    program->circuit.layout.store.ports[2].joined = true;
    program->curves_shown = true;
  }
  int bar_pixels(int colour) const { return count(colour, 396, 330, 470, 332); }
};

TEST_F(GoalBarsTest, EachGoalInItsCurvesColourOrGrey) {
  struct Case {
    const char* goal;
    int colour;  // 0: not drawn
  };
  const Case cases[] = {
      {"S11 < -20 dB 0.8 1.2", kCurveColour[0]},
      {"S21 > -20 dB 0.8 1.2", kCurveColour[1]},
      {"S22 < -20 dB 0.8 1.2", 7},  // no curve of S22: grey
      {"S31 < -20 dB 0.8 1.2", 0},  // port 3 is not joined
  };
  for (const Case& c : cases) {
    // Both curves far below the bar's rows (-40 dB is row 374).
    start_two_curves(0.01, 0.01);
    set_goal_lines(program->circuit, {c.goal});
    draw_goal_bars(*program);
    // 75 columns, 3 rows.
    EXPECT_EQ(bar_pixels(c.colour == 0 ? 7 : c.colour), c.colour == 0 ? 0 : 75 * 3) << c.goal;
    EXPECT_EQ(count(c.colour == 0 ? 7 : c.colour, 396, 329, 470, 329), 0) << c.goal;
    EXPECT_EQ(count(c.colour == 0 ? 7 : c.colour, 396, 333, 470, 333), 0) << c.goal;
  }
}

TEST_F(GoalBarsTest, NotOnTheDelayPlotNorTheLargeChart) {
  for (const bool delay : {false, true}) {
    for (const bool large : {false, true}) {
      start_two_curves(0.01, 0.01);
      set_goal_lines(program->circuit, {"S11 < -20 dB 0.8 1.2"});
      program->plot_window.delay_mode = delay;
      program->screen.large_smith = large;
      draw_goal_bars(*program);
      EXPECT_EQ(bar_pixels(kCurveColour[0]), delay || large ? 0 : 75 * 3)
          << "delay " << delay << " large " << large;
    }
  }
}

// The curves are drawn over the bars; the S21 curve runs 4 rows under the
// S11 goal's bar (row 335: 125 pixels, 125 / 4.3 dB, above dl), so its
// marker symbol (7 rows) covers the bar's lowest row. Moved on, the symbol
// must give the bar back.
TEST_F(GoalBarsTest, CurvesOverTheBarAndMarkersLeaveItWhole) {
  start_two_curves(0.01, std::pow(10, (-50 + 125 / 4.3) / 20));
  set_goal_lines(program->circuit, {"S11 < -20 dB 0.8 1.2"});
  program->circuit.results.design_point = {10, 10, -1, -1};  // 1 GHz, column 433
  draw_curves(*program, false, true, false);
  EXPECT_EQ(count(kCurveColour[1], 396, 335, 470, 335), 75);  // the curve, whole
  EXPECT_EQ(bar_pixels(kCurveColour[0]), 75 * 3);
  place_markers(*program, 0);
  ASSERT_EQ(program->plot_window.marker_index, 10);
  EXPECT_LT(bar_pixels(kCurveColour[0]), 75 * 3);  // the symbol covers part of it
  place_markers(*program, 5);                      // 1.5 GHz, past the band
  EXPECT_EQ(bar_pixels(kCurveColour[0]), 75 * 3);
}

}  // namespace
}  // namespace mivo
