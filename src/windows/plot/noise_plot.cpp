// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/noise_plot.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "screen/screen.h"
#include "windows/plot/figure_readouts.h"
#include "windows/plot/markers.h"
#include "windows/plot/plot_draw.h"
#include "windows/plot/plot_window.h"

namespace mivo {

namespace {

// The rectangular plot's slot of line 1, free while NF is shown.
constexpr int kNoiseSlot = 4;

void swap_limits(Program& program) {
  PlotKey& key = program.circuit.plot_key;
  PlotWindowState& window = program.plot_window;
  std::swap(key.text[kEntryDu], window.noise_limits[0]);
  std::swap(key.text[kEntryDl], window.noise_limits[1]);
}

// True when some point of the plotted sweep has a noise figure; the message
// says why not otherwise.
bool noise_defined(Program& program) {
  const std::vector<double> nf = noise_figures_db(program);
  if (nf.empty()) return false;
  for (double x : nf) {
    if (std::isfinite(x)) return true;
  }
  const std::vector<TwoPortPoint>& points = program.plot_window.two_port;
  const std::string why = points.empty() || points.front().noise.problem.empty()
                              ? std::string("no signal from port 1 to 2")
                              : points.front().noise.problem;
  // Broken at the last blank that leaves the first part on one line.
  std::size_t cut =
      why.size() <= kMessageLineLength ? why.size() : why.rfind(' ', kMessageLineLength);
  if (cut == std::string::npos) cut = kMessageLineLength;
  const std::string rest = cut < why.size() ? why.substr(cut + (why[cut] == ' ' ? 1 : 0)) : "";
  set_message(program.screen, "No noise figure:", why.substr(0, cut),
              rest.substr(0, kMessageLineLength));
  return false;
}

}  // namespace

void toggle_noise_mode(Program& program) {
  PlotWindowState& window = program.plot_window;
  restore_message_area(program.screen);
  if (!window.noise_mode) {
    end_delay_mode(program, false);
    if (program.curves_shown && !noise_defined(program)) {
      redraw_plot(program);
      return;
    }
  }
  swap_limits(program);
  window.noise_mode = !window.noise_mode;
  if (!window.noise_mode && window.readout_kind == static_cast<int>(Readout::noise)) {
    restore_message_area(program.screen);
    window.readout_shown = false;
  }
  redraw_plot(program);
}

void end_noise_mode(Program& program, bool redraw) {
  PlotWindowState& window = program.plot_window;
  if (!window.noise_mode) return;
  swap_limits(program);
  window.noise_mode = false;
  if (redraw) {
    redraw_plot(program);
  } else {
    derive_plot_values(program);
  }
}

std::vector<double> noise_figures_db(Program& program) {
  if (!two_port_ready(program)) return {};
  std::vector<double> nf;
  for (const TwoPortPoint& point : program.plot_window.two_port) {
    nf.push_back(point.noise.problem.empty() ? noise_figure_db(point.noise.factor)
                                             : std::numeric_limits<double>::quiet_NaN());
  }
  return nf;
}

void draw_noise_curve(Program& program, bool clip_x, bool mark_points) {
  if (program.screen.large_smith) return;
  const std::vector<double> nf = noise_figures_db(program);
  const int last = std::min(program.circuit.results.last_index, static_cast<int>(nf.size()) - 1);
  const PlotKey& key = program.circuit.plot_key;
  Display& display = program.screen.display;
  bool placed = false;
  int px = 0;
  int py = 0;
  for (int n = 0; n <= last; ++n) {
    const double value = nf[static_cast<std::size_t>(n)];
    // A point without a figure (or an infinite one) breaks the curve.
    if (!std::isfinite(value)) {
      placed = false;
      continue;
    }
    const int x = point_column(program, n);
    MappedPoint point;
    map_delay(key, false, value, x, clip_x, point);
    display.set_colour(kNoiseColour);
    if (placed) {
      display.set_viewport(kPlotLeft, kPlotTop - 1, kPlotRight, kPlotBottom, true);
      display.line(px - kPlotLeft, py - (kPlotTop - 1), x - kPlotLeft, point.y - (kPlotTop - 1));
      display.reset_viewport();
    }
    if (mark_points && point.rect_inside) {
      display.rectangle(x - 1, point.y - 1, x, point.y);
    }
    placed = true;
    px = x;
    py = point.y;
  }
}

void place_noise_marker(Program& program, int n, int x) {
  PlotWindowState& window = program.plot_window;
  MarkerSlot& slot = window.slots[kNoiseSlot];
  if (slot.saved) {
    std::size_t i = 0;
    for (const auto& [dx, dy] : symbol_pixels(slot.shape)) {
      program.screen.display.put_pixel(slot.x + dx, slot.y + dy, slot.pixels[i++]);
    }
    slot.saved = false;
  }
  if (program.screen.large_smith) return;
  const std::vector<double> nf = noise_figures_db(program);
  if (n < 0 || static_cast<std::size_t>(n) >= nf.size()) return;
  const double value = nf[static_cast<std::size_t>(n)];
  if (std::isfinite(value)) {
    MappedPoint point;
    map_delay(program.circuit.plot_key, false, value, x, false, point);
    if (point.rect_inside) {
      save_under_symbol(program, x, point.y, kNoiseSlot, 1);
      Display& display = program.screen.display;
      display.set_colour(kNoiseColour);
      display.rectangle(x - 3, point.y - 3, x + 3, point.y + 3);
    }
  }
  // The read-out box needs a finished plot (not one halted by h).
  if (window.timing_shown) show_figure_readout(program, Readout::noise);
}

}  // namespace mivo
