// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+N's noise-figure plot over a real sweep of a small circuit between
// ports 1 and 2: the curve, its limits apart from the dB limits, the marker
// read-out, and the ways back to |S| in dB.
#include "windows/plot/noise_plot.h"

#include <cmath>

#include "analysis/sweep.h"
#include "plot_fixture.h"
#include "windows/plot/figure_readouts.h"
#include "windows/plot/markers.h"
#include "windows/plot/plot_draw.h"

namespace mivo {
namespace {

class NoisePlot : public PlotFixture {
 protected:
  const std::string& key_text(int entry) const {
    return program->circuit.plot_key.text[static_cast<std::size_t>(entry)];
  }
};

// A matched 6 dB attenuator at 290 K has NF = its loss, 6 dB, at every
// frequency: on the NF axis of 0 to 10 dB that is 6/10 of the height.
TEST_F(NoisePlot, AnAttenuatorPlotsItsLossOnItsOwnAxis) {
  start_two_port("a 6dB");
  const std::string du = key_text(kEntryDu);
  const std::string dl = key_text(kEntryDl);
  toggle_noise_mode(*program);
  ASSERT_TRUE(program->plot_window.noise_mode);
  EXPECT_EQ(key_text(kEntryDu), "10");
  EXPECT_EQ(key_text(kEntryDl), "0");
  EXPECT_NE(row(21).find("NF"), std::string::npos) << row(21);
  EXPECT_NE(row(22).find("dB"), std::string::npos) << row(22);
  const int y = static_cast<int>(std::lround(kPlotBottom - 6.0 * 215 / 10));
  for (int n = 0; n <= 50; n += 10) {
    EXPECT_EQ(pixel(point_column(*program, n), y), kNoiseColour) << n;
  }
  // Only the NF curve is on the rectangle: S21's (-6 dB) and S11's are not.
  EXPECT_EQ(count(kCurveColour[0], kPlotLeft + 1, kPlotTop + 1, kPlotRight - 1, kPlotBottom - 1),
            0);
  EXPECT_EQ(count(kCurveColour[1], kPlotLeft + 1, kPlotTop + 1, kPlotRight - 1, kPlotBottom - 1),
            0);
  // The marker's read-out box gives NF there, and follows the marker.
  EXPECT_NE(row(27).find("NF 6.00 dB"), std::string::npos) << row(27);
  place_markers(*program, 1);
  EXPECT_NE(row(27).find("NF 6.00 dB"), std::string::npos) << row(27);

  // Back to dB: the dB limits come back; NF limits edited meanwhile wait.
  set_line(kEntryDu, "8");
  toggle_noise_mode(*program);
  EXPECT_FALSE(program->plot_window.noise_mode);
  EXPECT_EQ(key_text(kEntryDu), du);
  EXPECT_EQ(key_text(kEntryDl), dl);
  EXPECT_EQ(program->plot_window.noise_limits[0], "8");
  EXPECT_NE(row(21).find(" S"), std::string::npos) << row(21);
}

// g from the NF plot goes to the delay plot, Ctrl+N from the delay plot to
// NF, and leaving the window (end_delay_mode) ends either with the dB limits.
TEST_F(NoisePlot, TheThreeAxesSwapLimitsWithoutLosingAny) {
  start_two_port("a 6dB");
  const std::string du = key_text(kEntryDu);
  toggle_noise_mode(*program);
  toggle_delay_mode(*program);
  EXPECT_FALSE(program->plot_window.noise_mode);
  EXPECT_TRUE(program->plot_window.delay_mode);
  EXPECT_EQ(key_text(kEntryDu), "2");
  toggle_noise_mode(*program);
  EXPECT_TRUE(program->plot_window.noise_mode);
  EXPECT_FALSE(program->plot_window.delay_mode);
  EXPECT_EQ(key_text(kEntryDu), "10");
  end_delay_mode(*program, false);
  EXPECT_FALSE(program->plot_window.noise_mode);
  EXPECT_EQ(key_text(kEntryDu), du);
  EXPECT_EQ(program->plot_window.noise_limits[0], "10");
  EXPECT_EQ(program->plot_window.other_limits[0], "2");
}

// A lossless line has no noise at all: NF 0 dB lies on the bottom edge.
TEST_F(NoisePlot, ALosslessLineSitsOnZero) {
  start_two_port("t 50\xEA 90\xF8");
  toggle_noise_mode(*program);
  const std::vector<double> nf = noise_figures_db(*program);
  ASSERT_EQ(nf.size(), 51u);
  for (double x : nf) EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_EQ(pixel(point_column(*program, 25), kPlotBottom), kNoiseColour);
}

}  // namespace
}  // namespace mivo
