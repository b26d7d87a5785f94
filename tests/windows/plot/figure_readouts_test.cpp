// SPDX-License-Identifier: GPL-3.0-or-later
// The PLOT window's group-delay plot and its delay, stability and noise
// read-outs over a real sweep of small circuits between ports 1 and 2.
#include "windows/plot/figure_readouts.h"

#include <cmath>

#include "analysis/sweep.h"
#include "plot_fixture.h"
#include "windows/plot/markers.h"

namespace mivo {
namespace {

class FigureReadouts : public PlotFixture {};

// A quarter wave at fd = 1 GHz delays by 0.25 ns at every frequency: on the
// delay axis of 0 to 2 ns that is an eighth of the height above the bottom.
TEST_F(FigureReadouts, DelayPlotOfAnIdealLine) {
  start_two_port("t 50\xEA 90\xF8");
  const std::string du = program->circuit.plot_key.text[kEntryDu];
  const std::string dl = program->circuit.plot_key.text[kEntryDl];
  toggle_delay_mode(*program);
  ASSERT_TRUE(program->plot_window.delay_mode);
  EXPECT_EQ(program->circuit.plot_key.text[kEntryDu], "2");
  EXPECT_EQ(program->circuit.plot_key.text[kEntryDl], "0");
  EXPECT_NE(row(21).find("τ"), std::string::npos) << row(21);
  EXPECT_NE(row(22).find("ns"), std::string::npos) << row(22);
  const GroupDelay delay = line_delay(*program, 0);
  ASSERT_EQ(delay.seconds.size(), 51u);
  const int y = static_cast<int>(std::lround(kPlotBottom - 0.25 * 215 / 2));
  for (int n = 0; n <= 50; n += 10) {
    EXPECT_NEAR(delay.seconds[static_cast<std::size_t>(n)], 0.25e-9, 1e-15) << n;
    EXPECT_EQ(pixel(point_column(*program, n), y), 12) << n;
  }
  // The marker row reads the delay in place of dB and angle.
  place_markers(*program, 0);
  EXPECT_NE(row(5).find("S21 τ 0.25 ns"), std::string::npos) << row(5);
  // Back to dB: the dB limits come back, the delay limits wait.
  toggle_delay_mode(*program);
  EXPECT_FALSE(program->plot_window.delay_mode);
  EXPECT_EQ(program->circuit.plot_key.text[kEntryDu], du);
  EXPECT_EQ(program->circuit.plot_key.text[kEntryDl], dl);
  EXPECT_NE(row(21).find(" S"), std::string::npos) << row(21);
  EXPECT_NE(row(22).find(" dB"), std::string::npos) << row(22);
  // Limits edited in delay mode are kept for the next time.
  toggle_delay_mode(*program);
  set_line(kEntryDu, "1");
  end_delay_mode(*program, false);
  EXPECT_EQ(program->circuit.plot_key.text[kEntryDu], du);
  EXPECT_EQ(program->plot_window.other_limits[0], "1");
}

TEST_F(FigureReadouts, DelayReadoutAtTheMarker) {
  start_two_port("t 50\xEA 90\xF8");
  place_markers(*program, 0);
  show_figure_readout(*program, Readout::delay);
  EXPECT_NE(row(27).find("S21 τ 0.25 ns"), std::string::npos) << row(27);
  EXPECT_EQ(row(28).find("phase step"), std::string::npos) << row(28);
}

// A matched 6 dB attenuator: S21 = 1/2, S11 = S22 = 0, so |Delta| = 1/4,
// K = (1 + 1/16) / (2 / 4) = 2.125 and mu = 1 / (0 + 1/4) = 4 (6 dB is
// |S21| = 10^-0.3, a little more than 1/2: K 2.116, mu 3.981); its NF at
// 290 K is its loss, 6 dB.
TEST_F(FigureReadouts, StabilityAndNoiseOfAnAttenuator) {
  start_two_port("a 6dB");
  place_markers(*program, 0);
  show_figure_readout(*program, Readout::stability);
  const double s21 = std::pow(10, -0.3);
  char k[64];
  std::snprintf(k, sizeof k, "K %.4g  |D| %.4g", (1 + std::pow(s21, 4)) / (2 * s21 * s21),
                s21 * s21);
  EXPECT_NE(row(27).find(k), std::string::npos) << row(27) << " / " << k;
  EXPECT_NE(row(28).find("µ 3.981  µ' 3.981"), std::string::npos) << row(28);
  EXPECT_NE(row(29).find("uncond. stable"), std::string::npos) << row(29);
  show_figure_readout(*program, Readout::noise);
  EXPECT_NE(row(27).find("NF 6.00 dB"), std::string::npos) << row(27);
  // PgUp keeps the read-out it shows, at the next point.
  EXPECT_EQ(program->plot_window.readout_kind, static_cast<int>(Readout::noise));
}

TEST_F(FigureReadouts, ReadoutsNeedAPlot) {
  start();
  show_figure_readout(*program, Readout::stability);
  const std::string screen = program->screen.display.dump_cells();
  EXPECT_NE(screen.find("be plotted first"), std::string::npos) << screen;
}

}  // namespace
}  // namespace mivo
