// SPDX-License-Identifier: GPL-3.0-or-later
// The Smith chart grids for the radii that change what is drawn, and the
// admittance grid as the mirror image of the impedance grid.
#include "windows/plot/smith_chart.h"

#include <cmath>

#include "plot_fixture.h"

namespace mivo {
namespace {

class SmithChartTest : public PlotFixture {
 protected:
  void draw(const char* sr, bool admittance = false) {
    start();
    set_line(kEntrySr, sr);
    derive_plot_values(*program);
    program->plot_window.admittance_grid = admittance;
    draw_smith_chart(*program);
  }
  // Grid pixels at a distance from the centre within [from, to), off the
  // horizontal diameter and the centre tick.
  std::vector<std::pair<int, int>> grid_pixels(double from, double to) const {
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < 230; ++y) {
      for (int x = 410; x < 640; ++x) {
        if (y == 110 || (x == 527 && std::abs(y - 110) <= 2) || pixel(x, y) != 10) continue;
        const double d = std::hypot(x - 527, y - 110);
        if (d >= from && d < to) found.emplace_back(x, y);
      }
    }
    return found;
  }
};

TEST_F(SmithChartTest, OuterCircleAndDiameterAlways) {
  for (const char* sr : {"0.1", "0.2", "1", "2", "20"}) {
    draw(sr);
    EXPECT_EQ(pixel(527 - 108, 110), 10) << sr;
    EXPECT_EQ(pixel(527, 110 - 108), 10) << sr;
    EXPECT_EQ(pixel(527, 110 + 108), 10) << sr;
    EXPECT_EQ(pixel(600, 110), 10) << sr;
    // Nothing is drawn beyond the outer circle.
    EXPECT_TRUE(grid_pixels(109, 1000).empty()) << sr;
  }
}

TEST_F(SmithChartTest, SmallRadiiDrawAlmostNothing) {
  draw("0.1");
  EXPECT_TRUE(grid_pixels(0, 107).empty());
  EXPECT_EQ(pixel(527, 108), 10);  // the centre tick
  // sr = 0.2: the r = 1 circle of radius 270 about (797, 110), clipped.
  draw("0.2");
  const auto pixels = grid_pixels(0, 107);
  EXPECT_GT(pixels.size(), 10u);
  for (const auto& [x, y] : pixels) {
    EXPECT_NEAR(std::hypot(x - 797, y - 110), 270, 1.5) << x << " " << y;
  }
}

TEST_F(SmithChartTest, LargeRadiusShowsTheUnitCircleOnly) {
  draw("20");
  EXPECT_EQ(pixel(527, 105), 10);  // u = round(108 / 20) = 5
  EXPECT_TRUE(grid_pixels(7, 107).empty());
}

TEST_F(SmithChartTest, UnitRadiusResistanceCircles) {
  draw("1");
  // r = 1/3, 1, 3: radii 81, 54, 27 about centres 27, 54, 81 pixels right.
  int on_circles = 0;
  const auto pixels = grid_pixels(0, 107);
  for (const auto& [x, y] : pixels) {
    for (const auto& [offset, radius] : {std::pair{27, 81}, {54, 54}, {81, 27}}) {
      if (std::fabs(std::hypot(x - 527 - offset, y - 110) - radius) < 1.5) {
        ++on_circles;
        break;
      }
    }
  }
  EXPECT_GT(on_circles, 60);
  // Reactance arcs, clipped to the unit circle: the x = 1 arc about
  // (635, 2) passes through (527, 2)...(581, 56), e.g. near (573, 48).
  int on_arc = 0;
  for (const auto& [x, y] : pixels) {
    if (std::fabs(std::hypot(x - 635, y - 2) - 108) < 1.5) ++on_arc;
  }
  EXPECT_GT(on_arc, 10);
}

TEST_F(SmithChartTest, RadiusTwoDrawsTheUnitCircleInside) {
  draw("2");
  EXPECT_EQ(pixel(527, 110 - 54), 10);
  EXPECT_EQ(pixel(527, 110 + 54), 10);
  // Negative-resistance circles reach out to the rim.
  EXPECT_FALSE(grid_pixels(60, 107).empty());
}

TEST_F(SmithChartTest, AdmittanceGridMirrorsTheImpedanceGrid) {
  for (const char* sr : {"1", "2", "0.5"}) {
    draw(sr);
    const auto impedance = grid_pixels(0, 108);
    draw(sr, true);
    int mirrored = 0;
    for (const auto& [x, y] : impedance) {
      // The dots of a mirrored circle start at the mirrored end, so a dot's
      // image lies on the other grid's circle within half a dot spacing.
      bool near = false;
      for (int dy = -3; dy <= 3 && !near; ++dy) {
        for (int dx = -3; dx <= 3 && !near; ++dx) near = pixel(2 * 527 - x + dx, y + dy) == 10;
      }
      mirrored += near ? 1 : 0;
    }
    EXPECT_GT(mirrored, static_cast<int>(impedance.size() * 97 / 100)) << sr;
    EXPECT_GT(impedance.size(), 50u) << sr;
  }
}

TEST_F(SmithChartTest, LargeChartHasItsLabelsAndNoClock) {
  start();
  program->screen.large_smith = true;
  program->plot_window.smith = kLargeSmith;
  draw_smith_chart(*program);
  EXPECT_EQ(pixel(416 + 217, 230), 10);
  EXPECT_EQ(row(29).substr(30, 5), "Start");
  EXPECT_EQ(row(29).substr(74, 4), "Stop");
  EXPECT_EQ(row(15).find("F9 Help"), std::string::npos);
}

}  // namespace
}  // namespace mivo
