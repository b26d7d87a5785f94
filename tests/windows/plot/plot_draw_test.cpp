// SPDX-License-Identifier: GPL-3.0-or-later
// Mapping values to pixels, the curve spline and the drawing of the plot.
#include "windows/plot/plot_draw.h"

#include <cmath>
#include <numbers>

#include "plot_fixture.h"
#include "windows/plot/markers.h"
#include "windows/plot/plot_live.h"

namespace mivo {
namespace {

PlotKey key_with(double du, double dl, double sr) {
  PlotKey key;
  key.du = du;
  key.dl = dl;
  key.sr = sr;
  key.db_scale = 215 / (du - dl);
  key.db_tolerance = (du - dl) / 100;
  return key;
}

TEST(MapPoint, RectangularAndSmithPixels) {
  struct Case {
    double re, im;
    int x;
    bool clip_x;
    bool large;
    bool smith_inside;
    int smith_x, smith_y;  // kept from the previous (1, 2) when outside
    bool rect_inside;
    int y;
  };
  // du = 0, dl = -50: 4.3 pixels a dB, 0.5 dB of tolerance.
  const Case cases[] = {
      // -20 dB lies 30 dB above dl: 460 - 30 * 4.3 = 331.
      {0.1, 0, 300, true, false, true, 538, 110, true, 331},
      // |S| = 0 is -1e37 dB: below the frame, at 465.
      {0, 0, 300, true, false, true, 527, 110, false, 465},
      // +6 dB is above du: 240.
      {2, 0, 300, true, false, false, 1, 2, false, 240},
      // Within the tolerance of du and dl the point is still inside.
      {std::pow(10, 0.4 / 20), 0, 300, true, false, false, 1, 2, true, 243},
      {std::pow(10, -50.4 / 20), 0, 300, true, false, true, 527, 110, true, 462},
      // On the Smith chart: 0.5 j is half a radius up.
      {0, 0.5, 300, false, false, true, 527, 56, true, 460 - 215 + 26},
      // 1.01 sr is drawn, 1.03 sr is not.
      {1.01, 0, 300, false, false, true, 636, 110, true, 245 - 0},
      {1.03, 0, 300, false, false, false, 1, 2, true, 244},
      // Outside the plot's columns with clipping: neither flag.
      {0.1, 0, 247, true, false, false, 538, 110, false, 331},
      {0.1, 0, 619, true, false, false, 538, 110, false, 331},
      // Without clipping the column does not matter.
      {0.1, 0, 619, false, false, true, 538, 110, true, 331},
      // The large chart has no rectangular plot.
      {0.1, 0, 300, true, true, true, 416 + 22, 230, false, 465},
  };
  const PlotKey key = key_with(0, -50, 1);
  for (const Case& c : cases) {
    MappedPoint p;
    p.smith_x = 1;
    p.smith_y = 2;
    map_point(key, c.large ? SmithGeometry{416, 230, 217} : SmithGeometry{527, 110, 108}, c.large,
              c.re, c.im, c.x, c.clip_x, p);
    SCOPED_TRACE(testing::Message() << c.re << " " << c.im << " x " << c.x);
    EXPECT_EQ(p.smith_inside, c.smith_inside);
    EXPECT_EQ(p.smith_x, c.smith_x);
    EXPECT_EQ(p.smith_y, c.smith_y);
    EXPECT_EQ(p.rect_inside, c.rect_inside);
    if (c.rect_inside || !c.clip_x) {
      EXPECT_EQ(p.y, c.y);
    }
  }
}

TEST(MapPoint, SmithRadiusScalesTheChart) {
  // With sr = 2 the unit circle is half the chart's radius.
  const PlotKey key = key_with(0, -50, 2);
  MappedPoint p;
  map_point(key, SmithGeometry{527, 110, 108}, false, -1, 0, 300, false, p);
  EXPECT_TRUE(p.smith_inside);
  EXPECT_EQ(p.smith_x, 527 - 54);
}

TEST(Spline, PassesThroughThePointsAndFollowsACircle) {
  // 25 points on the unit circle, 7.5 degrees apart: the spline between them
  // stays on the circle (the ends, with their zero curvature, a little less).
  const int last = 24;
  std::vector<ResultCell> cells;
  for (int n = 0; n <= last; ++n) {
    const double a = n * 7.5 * std::numbers::pi / 180;
    cells.push_back({true, std::cos(a), std::sin(a)});
  }
  std::vector<SplineNode> nodes;
  setup_spline(cells, last, nodes);
  const double chord = 2 * std::sin(3.75 * std::numbers::pi / 180);
  for (int n = 0; n < last; ++n) {
    EXPECT_NEAR(nodes[static_cast<std::size_t>(n)].h, chord, 1e-12);
    const ResultCell start = spline_value(cells, nodes, n, 0);
    const ResultCell end = spline_value(cells, nodes, n, nodes[static_cast<std::size_t>(n)].h);
    EXPECT_NEAR(start.re, cells[static_cast<std::size_t>(n)].re, 1e-12);
    EXPECT_NEAR(end.im, cells[static_cast<std::size_t>(n) + 1].im, 1e-12);
    const ResultCell mid = spline_value(cells, nodes, n, nodes[static_cast<std::size_t>(n)].h / 2);
    const double radius = std::hypot(mid.re, mid.im);
    const double tolerance = n < 3 || n > last - 4 ? 2e-3 : 2e-5;
    EXPECT_NEAR(radius, 1.0, tolerance) << n;
  }
}

TEST(Spline, ThreePointsByHand) {
  // Points 0, 1, 1 + j: h0 = h1 = 1; M1 = 6 (dy1 - dy0) / (2 (h0 + h1)).
  const std::vector<ResultCell> cells = {{true, 0, 0}, {true, 1, 0}, {true, 1, 1}};
  std::vector<SplineNode> nodes;
  setup_spline(cells, 2, nodes);
  EXPECT_DOUBLE_EQ(nodes[1].m_re, 6 * (0 - 1) / 4.0);
  EXPECT_DOUBLE_EQ(nodes[1].m_im, 6 * (1 - 0) / 4.0);
  EXPECT_EQ(nodes[0].m_re, 0);
  EXPECT_EQ(nodes[2].m_im, 0);
  // Halfway along the first chord: y(t) = M1 t (t^2 - h^2) / (6h) + t y1 / h.
  const ResultCell v = spline_value(cells, nodes, 0, 0.5);
  EXPECT_NEAR(v.re, -1.5 * 0.5 * (0.25 - 1) / 6 + 0.5, 1e-12);
  EXPECT_NEAR(v.im, 1.5 * 0.5 * (0.25 - 1) / 6, 1e-12);
}

TEST(Spline, CoincidentPointsKeepAChordOfOneMillionth) {
  const std::vector<ResultCell> cells = {{true, 0.5, 0}, {true, 0.5, 0}, {true, 0.5, 0}};
  std::vector<SplineNode> nodes;
  setup_spline(cells, 2, nodes);
  EXPECT_EQ(nodes[0].h, 1e-6);
  const ResultCell v = spline_value(cells, nodes, 0, 0.5e-6);
  EXPECT_DOUBLE_EQ(v.re, 0.5);
}

TEST(Spline, StepCountGrowsWithTheChord) {
  struct Case {
    double pixels;
    int steps;
  };
  const Case cases[] = {{0, 1},     {1.9, 1}, {2, 2},     {6, 3},
                        {39.9, 11}, {40, 11}, {40.1, 10}, {500, 10}};
  for (const Case& c : cases) EXPECT_EQ(spline_steps(c.pixels), c.steps) << c.pixels;
}

TEST(TimePrefix, MirrorsTheFrequencyPrefix) {
  const std::pair<char, char> cases[] = {{'G', 'n'}, {'M', '\xE6'}, {'k', 'm'},
                                         {' ', ' '}, {'T', 'p'},    {'E', 'a'}};
  for (const auto& [f, t] : cases) EXPECT_EQ(time_prefix(f), t) << f;
}

class PlotDrawing : public PlotFixture {};

TEST_F(PlotDrawing, FrameAndDottedGrid) {
  start();
  draw_plot_frame(*program, false);
  EXPECT_EQ(pixel(248, 300), 10);
  EXPECT_EQ(pixel(618, 300), 10);
  EXPECT_EQ(pixel(400, 245), 10);
  EXPECT_EQ(pixel(400, 460), 10);
  // The grid: one pixel in four along x = 285 from y = 244 and along y = 288 from x = 249.
  for (int y = 250; y < 280; ++y) EXPECT_EQ(pixel(285, y), y % 4 == 0 ? 2 : 0) << y;
  for (int x = 250; x < 280; ++x) EXPECT_EQ(pixel(x, 288), (x - 249) % 4 == 0 ? 2 : 0) << x;
  EXPECT_EQ(pixel(219, 325), 7);  // |S|
  EXPECT_NE(row(16).find("0"), std::string::npos);
  EXPECT_EQ(row(30).substr(52, 5), "f GHz");
}

TEST_F(PlotDrawing, LabelsRightAlignDuAndDl) {
  start();
  set_line(kEntryDu, "10");
  set_line(kEntryDl, "-40.5");
  draw_plot_frame(*program, false);
  EXPECT_EQ(row(16).substr(28, 2), "10");
  EXPECT_EQ(row(29).substr(25, 5), "-40.5");
  EXPECT_EQ(row(30).substr(31, 1), "0");
}

TEST_F(PlotDrawing, TimeModeLabels) {
  start();
  program->plot_window.time_start = -1.25;
  program->plot_window.time_stop = 3.75;
  set_line(kEntrySr, "2");
  draw_plot_frame(*program, true);
  EXPECT_EQ(row(16).substr(29, 1), "2");
  EXPECT_EQ(row(29).substr(27, 3), " -2");
  EXPECT_EQ(row(30).substr(52, 6), "t nsec");
  EXPECT_NE(row(30).substr(31, 8).find("-1.25"), std::string::npos) << row(30);
  EXPECT_NE(row(30).substr(71).find("3.75"), std::string::npos) << row(30);
}

TEST_F(PlotDrawing, DotsOfTheFourLinesStayApart) {
  start();
  const int dx[4] = {0, -1, -1, 0};
  const int dy[4] = {0, -1, 0, -1};
  for (int k = 0; k < 4; ++k) {
    draw_dot(*program, 100, 100, k);
    EXPECT_EQ(count(kCurveColour[k], 90, 90, 110, 110), 4) << k;
    EXPECT_EQ(pixel(100 + dx[k], 100 + dy[k]), kCurveColour[k]);
    EXPECT_EQ(pixel(101 + dx[k], 101 + dy[k]), kCurveColour[k]);
    program->screen.display.bar(90, 90, 110, 110, 0);
  }
}

TEST_F(PlotDrawing, CurveAtMinusTwentyDbRunsAlongRow331) {
  start();
  check_plot_parameters(*program);
  fill(0, 50, 0, 0.04, [](int) { return std::complex<double>(0.1, 0); });
  ASSERT_TRUE(draw_curves(*program, false, false, false));
  EXPECT_EQ(count(12, 248, 331, 618, 331), 371);
  EXPECT_EQ(count(12, 248, 245, 618, 330), 0);
  // All points sit on one Smith pixel.
  EXPECT_EQ(pixel(538, 110), 12);
}

TEST_F(PlotDrawing, PreviousCurvesUseTheDarkColours) {
  start();
  check_plot_parameters(*program);
  fill(1, 10, 0, 0.2, [](int n) { return std::polar(0.5, n * 0.3); });
  ASSERT_TRUE(draw_curves(*program, true, true, true));
  EXPECT_LE(count(11, 248, 245, 618, 460), 4 * 11);  // the dots of the computed points only
  EXPECT_GT(count(3, 248, 245, 618, 460), 300);
  EXPECT_GT(count(3, 419, 2, 635, 218), 50);
}

TEST_F(PlotDrawing, CurvesFollowTheStoredPoints) {
  // A reflection turning round the chart at |S| = 0.5 (-6 dB): every
  // computed point is a dot at the pixel its value maps to.
  start();
  check_plot_parameters(*program);
  fill(0, 20, 0, 0.1, [](int n) { return std::polar(0.5, -n * 0.3); });
  ASSERT_TRUE(draw_curves(*program, false, false, true));
  for (int n = 0; n <= 20; ++n) {
    const ResultCell& c = program->circuit.results.lines[0][static_cast<std::size_t>(n)];
    MappedPoint p;
    const int x = point_column(*program, n);
    map_point(*program, c.re, c.im, x, false, p);
    EXPECT_EQ(pixel(p.smith_x, p.smith_y), 12) << n;
    EXPECT_EQ(pixel(p.smith_x + 1, p.smith_y + 1), 12) << n;
    EXPECT_EQ(pixel(x, p.y), 12) << n;
  }
  // The curve is joined between the points.
  EXPECT_GT(count(12, 419, 2, 635, 218), 200);
}

TEST_F(PlotDrawing, OutOfRangeValuesStayInsideTheFrame) {
  start();
  check_plot_parameters(*program);
  // Alternating +20 dB and |S| = 0: clipped at the frame, lifted on the chart.
  fill(0, 10, 0, 0.2, [](int n) { return std::complex<double>(n % 2 == 0 ? 10 : 0, 0); });
  ASSERT_TRUE(draw_curves(*program, false, false, true));
  EXPECT_EQ(count(12, 0, 0, 639, 243), count(12, 419, 0, 639, 243));
  EXPECT_EQ(count(12, 0, 461, 639, 479), 0);
}

TEST_F(PlotDrawing, LargeChartDrawsNoRectangularCurve) {
  start();
  check_plot_parameters(*program);
  program->screen.large_smith = true;
  program->plot_window.smith = kLargeSmith;
  fill(0, 10, 0, 0.2, [](int n) { return std::polar(0.5, n * 0.2); });
  ASSERT_TRUE(draw_curves(*program, false, true, true));
  EXPECT_EQ(pixel(416 + 109, 230), 12);  // 0.5 at angle 0 on the large chart
  EXPECT_EQ(count(12, 248, 461, 618, 479), 0);
}

TEST_F(PlotDrawing, HStopsTheDrawingAndOtherKeysBeep) {
  start("xh");
  program->screen.platform.keyboard->key_waiting();  // the program has waited for a key before
  check_plot_parameters(*program);
  fill(0, 50, 0, 0.04, [](int) { return std::complex<double>(0.1, 0); });
  EXPECT_FALSE(draw_curves(*program, false, false, false));
  EXPECT_EQ(program->screen.last_key, 'h');
  EXPECT_EQ(beeps(), 1);
  EXPECT_LT(count(12, 248, 331, 618, 331), 20);
}

TEST_F(PlotDrawing, TooFewPointsDrawNothing) {
  start();
  check_plot_parameters(*program);
  fill(0, 1, 0, 2, [](int) { return std::complex<double>(0.1, 0); });
  EXPECT_TRUE(draw_curves(*program, false, false, true));
  EXPECT_EQ(count(12, 0, 0, 639, 479), 0);
}

}  // namespace
}  // namespace mivo

namespace mivo {
namespace {

class LivePoints : public PlotFixture {};

TEST_F(LivePoints, DotsAndReadOutsOfEachPoint) {
  for (const bool fast : {false, true}) {
    start();
    check_plot_parameters(*program);
    fill(0, 10, 0, 0.2, [](int n) { return std::polar(0.5, n * 0.2); });
    program->circuit.analysis.curves[0].active = true;  // as the sweep's set-up decided
    program->plot_window.fast_plot = fast;
    for (int n = 0; n <= 10; ++n) plot_live_point(*program, n);
    for (int n = 0; n <= 10; ++n) {
      const ResultCell& c = program->circuit.results.lines[0][static_cast<std::size_t>(n)];
      MappedPoint p;
      const int x = point_column(*program, n);
      map_point(*program, c.re, c.im, x, false, p);
      EXPECT_EQ(pixel(p.smith_x + 1, p.smith_y + 1), 12) << n;
      EXPECT_EQ(pixel(x + 1, p.y + 1), 12) << n;
    }
    // The read-out rows show the last point, unless the plot is fast.
    EXPECT_EQ(row(4).find("2.0000") != std::string::npos, !fast) << row(4);
    EXPECT_EQ(row(5).find("-6.021dB") != std::string::npos, !fast) << row(5);
  }
}

}  // namespace
}  // namespace mivo
