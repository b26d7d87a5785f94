// SPDX-License-Identifier: GPL-3.0-or-later
// Marker symbols, the marker read-outs and the impedance and VSWR formulas.
#include "windows/plot/markers.h"

#include <cmath>
#include <set>

#include "plot_fixture.h"

namespace mivo {
namespace {

TEST(MarkerAngle, QuadrantsAndTheAxes) {
  struct Case {
    double re, im, magnitude, angle;
  };
  const Case cases[] = {
      {1, 0, 1, 0},
      {0, 1, 1, 90},
      {-1, 0, 1, 180},
      {0, -1, 1, -90},
      {-1, -1, std::sqrt(2), -135},
      {-1, 1, std::sqrt(2), 135},
      {0, 0, 0, 180},
  };
  for (const Case& c : cases) {
    const Polar p = marker_angle(c.re, c.im);
    EXPECT_NEAR(p.magnitude, c.magnitude, 1e-12) << c.re << " " << c.im;
    EXPECT_NEAR(p.angle, c.angle, 1e-9) << c.re << " " << c.im;
  }
}

TEST(ImpedanceReadout, HandComputedValues) {
  struct Case {
    double m, theta;
    bool parallel;
    double r, x, vswr;
  };
  const Case cases[] = {
      // Matched: Z = zd.
      {0, 0, false, 50, 0, 1},
      // 0.5 at 0 degrees: Z = 50 (1.5 / 0.5) = 150, VSWR 3.
      {0.5, 0, false, 150, 0, 3},
      // 0.5 at 90 degrees: Z = 50 (1 + 0.5j) / (1 - 0.5j) = 30 + 40j; VSWR 3.
      {0.5, 90, false, 30, 40, 3},
      // Its parallel form: Rp = (30^2 + 40^2) / 30, Xp = -(30^2 + 40^2) / 40.
      {0.5, 90, true, 2500.0 / 30, -2500.0 / 40, 3},
      // 0.5 at 180 degrees: Z = 50 / 3.
      {0.5, 180, false, 50.0 / 3, 0, 3},
      // An open circuit.
      {1, 0, false, 1e14, 1e-14, 1001},
      // A pure reactance j zd: on the rim at 90 degrees.
      {1, 90, false, 0, 50, 1001},
  };
  for (const Case& c : cases) {
    const ImpedanceReadout z = impedance_readout(c.m, c.theta, 50, c.parallel);
    const double scale = std::max(1.0, std::fabs(c.r));
    EXPECT_NEAR(z.r, c.r, 1e-9 * scale) << c.m << " " << c.theta;
    EXPECT_NEAR(z.x, c.x, 1e-9 * std::max(1.0, std::fabs(c.x))) << c.m << " " << c.theta;
    EXPECT_NEAR(z.vswr, c.vswr, 1e-9) << c.m << " " << c.theta;
  }
  // Parallel form of a real impedance: X is raised to 1e-14 first.
  const ImpedanceReadout p = impedance_readout(0.5, 0, 50, true);
  EXPECT_DOUBLE_EQ(p.r, 150);
  EXPECT_NEAR(p.x, -(150.0 * 150 + 1e-28) / 1e-14, 1e6);
  // VSWR is capped just below |G| = 0.996007788, where it would pass 500.
  EXPECT_LT(impedance_readout(0.996, 0, 50, false).vswr, 1000);
  EXPECT_EQ(impedance_readout(0.9961, 0, 50, false).vswr, 1001);
}

class MarkerTest : public PlotFixture {};

TEST_F(MarkerTest, SymbolsCoverExactlyTheirSavedPixels) {
  start();
  const std::size_t sizes[] = {24, 13, 16, 17};
  for (int shape = 1; shape <= 4; ++shape) {
    program->screen.display.bar(0, 0, 639, 479, 0);
    draw_marker_symbol(*program, 100, 100, shape);
    std::set<std::pair<int, int>> drawn;
    for (int y = 90; y <= 110; ++y) {
      for (int x = 90; x <= 110; ++x) {
        if (pixel(x, y) != 0) {
          EXPECT_EQ(pixel(x, y), kCurveColour[shape - 1]);
          drawn.insert({x - 100, y - 100});
        }
      }
    }
    const auto offsets = symbol_pixels(shape);
    EXPECT_EQ(offsets.size(), sizes[shape - 1]);
    const std::set<std::pair<int, int>> saved(offsets.begin(), offsets.end());
    EXPECT_EQ(drawn, saved) << shape;
  }
}

TEST_F(MarkerTest, SaveAndRestoreGivesThePixelsBack) {
  start();
  for (int x = 90; x <= 110; ++x) program->screen.display.put_pixel(x, 100, 5);
  save_under_symbol(*program, 100, 100, 0, 1);
  save_under_symbol(*program, 100, 100, 4, 1);
  draw_marker_symbol(*program, 100, 100, 1);
  EXPECT_EQ(pixel(103, 100), 12);
  restore_under_symbol(*program, 1);
  EXPECT_EQ(pixel(103, 100), 5);
  EXPECT_EQ(pixel(103, 103), 0);
  EXPECT_FALSE(program->plot_window.slots[0].saved);
}

TEST_F(MarkerTest, MarkerStartsAtTheDesignPointAndWraps) {
  start();
  check_plot_parameters(*program);
  fill(0, 50, 0, 0.04, [](int n) { return std::polar(0.5, n * 0.1); });
  program->curves_shown = true;
  program->circuit.results.design_point[0] = 25;
  place_markers(*program, 0);
  EXPECT_EQ(program->plot_window.marker_index, 25);
  EXPECT_NE(row(4).find("1.0000"), std::string::npos) << row(4);
  EXPECT_NE(row(4).find("GHz"), std::string::npos) << row(4);
  EXPECT_NE(row(5).find("-6.021dB"), std::string::npos) << row(5);
  program->circuit.results.design_point[0] = -1;
  place_markers(*program, 0);
  EXPECT_EQ(program->plot_window.marker_index, 0);
  place_markers(*program, -1);
  EXPECT_EQ(program->plot_window.marker_index, 50);
  place_markers(*program, 1);
  EXPECT_EQ(program->plot_window.marker_index, 0);
  // The symbol moved with the marker: nothing of it is left at point 50.
  place_markers(*program, -1);
  place_markers(*program, -1);
  MappedPoint p;
  const ResultCell& c = program->circuit.results.lines[0][50];
  map_point(*program, c.re, c.im, point_column(*program, 50), false, p);
  EXPECT_EQ(pixel(p.smith_x + 3, p.smith_y + 3), 0);
  EXPECT_EQ(pixel(618 + 3, p.y - 3), 0);
}

TEST_F(MarkerTest, MarkerAboveTheDbRangeStaysOnTheChartAndInTheReadout) {
  start();
  set_line(kEntrySr, "5");
  ASSERT_TRUE(check_plot_parameters(*program));
  // |S| = 3 is +9.5 dB, above du = 0, but inside a chart of radius 5.
  fill(0, 4, 0, 0.5, [](int) { return std::complex<double>(3, 0); });
  program->curves_shown = true;
  place_markers(*program, 0);
  EXPECT_TRUE(program->plot_window.slots[0].saved);   // on the Smith chart
  EXPECT_FALSE(program->plot_window.slots[4].saved);  // not in the rectangular plot
  EXPECT_NE(row(5).find("9.542dB"), std::string::npos) << row(5);
}

TEST_F(MarkerTest, ExtremeValuesReadAsFixedTexts) {
  struct Case {
    double magnitude;
    const char* text;
  };
  const Case cases[] = {{1e-11, " <-200 dB"}, {0, " <-200 dB"}, {1e11, " >200 dB"}};
  for (const Case& c : cases) {
    start();
    fill(0, 2, 0, 1, [&c](int) { return std::complex<double>(c.magnitude, 0); });
    show_marker_value(*program, 1, 1);
    EXPECT_EQ(row(5).substr(6, std::string(c.text).size()), c.text) << c.magnitude;
  }
}

TEST_F(MarkerTest, ImpedanceNeedsAPlotAndAReflection) {
  start();
  fill(0, 10, 0, 0.2, [](int) { return std::complex<double>(0.5, 0); });
  program->plot_window.current = kEntryS1;
  show_impedance(*program);
  EXPECT_NE(row(27).find("The circuit must"), std::string::npos);
  program->plot_window.timing_shown = true;
  program->plot_window.lines[kEntryS1].text = "S21";
  show_impedance(*program);
  EXPECT_NE(row(27).find("Only for S11,S22,"), std::string::npos);
  program->plot_window.lines[kEntryS1].text = "S11";
  show_impedance(*program);
  EXPECT_NE(row(27).find("Rs :   150.00"), std::string::npos) << row(27);
  EXPECT_NE(row(29).find("VSWR   3.0000 :1"), std::string::npos) << row(29);
  const int before = beeps();
  program->plot_window.current = kEntryFu;
  show_impedance(*program);
  EXPECT_EQ(beeps(), before + 1);
}

}  // namespace
}  // namespace mivo
