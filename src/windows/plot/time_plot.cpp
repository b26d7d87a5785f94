// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/time_plot.h"

#include <cmath>
#include <complex>
#include <vector>

#include "analysis/time_transform.h"
#include "screen/screen.h"
#include "windows/plot/plot_draw.h"
#include "windows/plot/plot_window.h"

namespace mivo {
namespace {

// The spectrum of curve k on harmonics k0..k1, from the sweep's stored points.
std::vector<std::complex<double>> curve_spectrum(const Program& program, int k, int count) {
  std::vector<std::complex<double>> s(static_cast<std::size_t>(count));
  const std::vector<ResultCell>& cells = program.circuit.results.lines[static_cast<std::size_t>(k)];
  for (int b = 0; b < count && b < static_cast<int>(cells.size()); ++b) {
    const ResultCell& cell = cells[static_cast<std::size_t>(b)];
    if (cell.valid) s[static_cast<std::size_t>(b)] = {cell.re, cell.im};
  }
  return s;
}

void draw_time_curve(Program& program, const TimeSamples& h, double period, int colour) {
  const double sr = program.circuit.plot_key.sr;
  for (int m = 0; m < kTimeSamples; ++m) {
    const std::optional<int> x = time_pixel_x(shown_time(m, period), period);
    const std::optional<int> y = time_pixel_y(h[static_cast<std::size_t>(m)], sr);
    if (x && y) program.screen.display.put_pixel(*x, *y, colour);
  }
}

}  // namespace

void time_response(Program& program, bool step) {
  restore_message_area(program.screen);
  if (program.circuit.parts.sweep_active) {
    set_message(program.screen, "Frequency", "sweep needed", "for time plot");
    return;
  }
  if (program.screen.large_smith) {
    set_message(program.screen, "Unavailable", "with large ", "Smith chart");
    return;
  }
  run_plot(program, true, false, true, false);
  if (!program.circuit.plot_valid) return;

  const AnalysisState& analysis = program.circuit.analysis;
  const double df = analysis.dx;
  const int k0 = static_cast<int>(std::lround(analysis.x0 / df));
  const int k1 = k0 + analysis.intervals;
  if (k1 > kMaxHarmonic) {
    set_message(program.screen, "", "fmax/df too large", "");
    return;
  }
  // The period in the time unit that mirrors the frequency unit (ns for GHz).
  const double period = 1 / df;
  PlotWindowState& window = program.plot_window;
  window.time_mode = true;
  window.time_start = -period / 8;
  window.time_stop = 3 * period / 8;
  program.curves_shown = false;
  draw_plot_frame(program, true);

  TimeBins bins;
  TimeSamples h;
  for (int k = 0; k < 4; ++k) {
    if (!analysis.curves[static_cast<std::size_t>(k)].active) continue;
    fill_spectrum(curve_spectrum(program, k, k1 - k0 + 1), k0, k1, step, bins);
    real_inverse_fft(bins, h);
    draw_time_curve(program, h, period, kCurveColour[k]);
  }

  show_information(program.screen, "Type any key", "to return to the", "frequency domain");
  wait_key(program.screen);
  window.time_mode = false;
  restore_message_area(program.screen);
  redraw_plot(program);
}

}  // namespace mivo
