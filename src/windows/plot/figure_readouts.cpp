// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/figure_readouts.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "circuit/noise_sweep.h"
#include "parts/values.h"
#include "screen/screen.h"
#include "windows/plot/markers.h"
#include "windows/plot/noise_plot.h"
#include "windows/plot/plot_window.h"

namespace mivo {

namespace {

std::string printed(const char* format, double x) {
  char text[48];
  std::snprintf(text, sizeof text, format, x);
  return text;
}

// Up to three lines of at most 19 characters, broken at blanks.
std::vector<std::string> wrapped(const std::string& text) {
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > 19) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    start = end + 1;
  }
  lines.resize(3);
  return lines;
}

// The box of the read-outs, as the impedance read-out draws it.
void write_box(Program& program, const std::vector<std::string>& rows, Readout what) {
  PlotWindowState& window = program.plot_window;
  draw_frame(program.screen, 1, 26, 24, 30, 12, 5, 0);
  for (std::size_t r = 0; r < 3; ++r) {
    std::string text = r < rows.size() ? rows[r] : "";
    text.resize(21, ' ');
    write_text(program.screen, 3, 27 + static_cast<int>(r), 7, text);
  }
  window.readout_shown = true;
  window.readout_kind = static_cast<int>(what);
  program.circuit.messages.message_box_shown = true;
}

bool plotted(Program& program) {
  if (program.plot_window.timing_shown && program.curves_shown) return true;
  set_message(program.screen, "The circuit must", "be plotted first", "Press P or F");
  return false;
}

bool frequency_sweep(Program& program) {
  if (!program.circuit.parts.sweep_active) return true;
  set_message(program.screen, "Frequency", "sweep needed", "");
  return false;
}

void delay_readout(Program& program) {
  PlotWindowState& window = program.plot_window;
  // The current selection line's curve, else the first plotted one.
  const auto& active = program.circuit.plot_key.selection_active;
  int k = is_selection_line(window.current) ? window.current - kEntryS1 : -1;
  if (k < 0 || !active[static_cast<std::size_t>(k)]) {
    k = -1;
    for (int line = 3; line >= 0; --line) {
      if (active[static_cast<std::size_t>(line)]) k = line;
    }
  }
  if (k < 0) return;
  const GroupDelay delay = line_delay(program, k);
  const auto n = static_cast<std::size_t>(window.marker_index);
  if (n >= delay.seconds.size()) return;
  const std::string& name = program.circuit.plot_key.text[static_cast<std::size_t>(kEntryS1 + k)];
  std::vector<std::string> rows{
      name.substr(0, 3) + " \xE7 " + printed("%.4g", delay.seconds[n] * 1e9) + " ns", "", ""};
  if (delay.step_too_coarse[n]) {
    rows[1] = "phase step > 90\xF8:";
    rows[2] = "use more points";
  }
  write_box(program, rows, Readout::delay);
}

void stability_readout(Program& program) {
  if (!two_port_ready(program)) return;
  const PlotWindowState& window = program.plot_window;
  const auto n = static_cast<std::size_t>(window.marker_index);
  if (n >= window.two_port.size()) return;
  const StabilityFigures f = stability_figures(window.two_port[n].s);
  write_box(program,
            {"K " + printed("%.4g", f.k) + "  |D| " + printed("%.4g", f.delta_magnitude),
             "\xE6 " + printed("%.4g", f.mu) + "  \xE6' " + printed("%.4g", f.mu_prime),
             unconditionally_stable(f) ? "uncond. stable" : "may be unstable"},
            Readout::stability);
}

void noise_readout(Program& program) {
  if (!two_port_ready(program)) return;
  const PlotWindowState& window = program.plot_window;
  const auto n = static_cast<std::size_t>(window.marker_index);
  if (n >= window.two_port.size()) return;
  const CircuitNoise& noise = window.two_port[n].noise;
  if (!noise.problem.empty()) {
    std::vector<std::string> rows = wrapped("No NF: " + noise.problem);
    write_box(program, rows, Readout::noise);
    return;
  }
  // A lossless circuit's figure comes out a rounding away from 0 on either
  // side; it reads 0.00, not -0.00.
  double nf_db = noise_figure_db(noise.factor);
  if (std::fabs(nf_db) < 0.005) nf_db = 0;
  write_box(program,
            {"NF " + printed("%.2f", nf_db) + " dB",
             "F  " + printed("%.5g", noise.factor), "port 1 to 2, 290 K"},
            Readout::noise);
}

}  // namespace

bool two_port_ready(Program& program) {
  PlotWindowState& window = program.plot_window;
  if (window.two_port_valid) return true;
  std::vector<std::string> message;
  if (!sweep_two_port(program.circuit, window.two_port, message)) {
    message.resize(3);
    set_message(program.screen, message[0], message[1], message[2]);
    return false;
  }
  window.two_port_valid = true;
  return true;
}

GroupDelay line_delay(const Program& program, int k) {
  const PointResults& results = program.circuit.results;
  const std::vector<ResultCell>& cells = results.lines[static_cast<std::size_t>(k)];
  const int last = std::min(results.last_index, static_cast<int>(cells.size()) - 1);
  const double hz = prefix_multiplier(program.circuit.board.frequency_prefix);
  std::vector<double> f;
  std::vector<Cx> s;
  for (int n = 0; n <= last; ++n) {
    f.push_back((results.start + n * results.step) * hz);
    const ResultCell& cell = cells[static_cast<std::size_t>(n)];
    s.emplace_back(cell.re, cell.im);
  }
  return group_delay(f, s);
}

void toggle_delay_mode(Program& program) {
  PlotWindowState& window = program.plot_window;
  if (!window.delay_mode && !frequency_sweep(program)) return;
  end_noise_mode(program, false);
  PlotKey& key = program.circuit.plot_key;
  std::swap(key.text[kEntryDu], window.other_limits[0]);
  std::swap(key.text[kEntryDl], window.other_limits[1]);
  window.delay_mode = !window.delay_mode;
  restore_message_area(program.screen);
  redraw_plot(program);
}

void end_delay_mode(Program& program, bool redraw) {
  PlotWindowState& window = program.plot_window;
  if (window.noise_mode) {
    end_noise_mode(program, redraw);
    return;
  }
  if (!window.delay_mode) return;
  PlotKey& key = program.circuit.plot_key;
  std::swap(key.text[kEntryDu], window.other_limits[0]);
  std::swap(key.text[kEntryDl], window.other_limits[1]);
  window.delay_mode = false;
  if (redraw) {
    redraw_plot(program);
  } else {
    derive_plot_values(program);
  }
}

void show_figure_readout(Program& program, Readout what) {
  if (!plotted(program)) return;
  switch (what) {
    case Readout::delay:
      if (frequency_sweep(program)) delay_readout(program);
      break;
    case Readout::stability: stability_readout(program); break;
    case Readout::noise: noise_readout(program); break;
    case Readout::impedance: show_impedance(program); break;
  }
}

}  // namespace mivo
