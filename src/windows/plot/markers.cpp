// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/markers.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "parts/values.h"
#include "screen/screen.h"
#include "windows/plot/figure_readouts.h"
#include "windows/plot/noise_plot.h"
#include "windows/plot/plot_draw.h"
#include "windows/plot/plot_lines.h"

namespace mivo {

namespace {

const ResultCell* marker_cell(const Program& program, int k, int n) {
  const std::vector<ResultCell>& cells =
      program.circuit.results.lines[static_cast<std::size_t>(k - 1)];
  if (n < 0 || n >= static_cast<int>(cells.size())) return nullptr;
  return &cells[static_cast<std::size_t>(n)];
}

bool line_active(const Program& program, int k) {
  return program.circuit.plot_key.selection_active[static_cast<std::size_t>(k - 1)];
}

}  // namespace

Polar marker_angle(double re, double im) {
  Polar polar;
  polar.magnitude = std::sqrt(re * re + im * im);
  if (std::fabs(re) <= 1e-12) re = -1e-12;
  if (im == 0) im = 1e-30;
  double theta = std::atan(im / re) * 180 / std::numbers::pi;
  if (re < 0 && im >= 0) theta += 180;
  if (re < 0 && im < 0) theta -= 180;
  polar.angle = theta;
  return polar;
}

ImpedanceReadout impedance_readout(double m, double theta_degrees, double zd, bool parallel) {
  ImpedanceReadout out;
  m = std::max(m, 1e-15);
  double r = 0;
  double x = 0;
  if (std::fabs(theta_degrees) < 1e-8 && m > 0.9999999995) {
    // An open circuit.
    r = 1e14;
    x = 1e-14;
  } else {
    // Z = zd (1 + G) / (1 - G), written with q = 1 / |G|.
    const double q = 1 / m;
    const double theta = theta_degrees * std::numbers::pi / 180;
    const double d = q * q + 1 - 2 * q * std::cos(theta);
    r = zd * std::fabs(1 - q * q) / d;
    x = zd * 2 * q * std::sin(theta) / d;
  }
  if (parallel) {
    if (std::fabs(x) < 1e-14) x = 1e-14;
    const double sum = r * r + x * x;
    out.r = sum / r;
    out.x = -sum / x;
  } else {
    out.r = r;
    out.x = x;
  }
  out.vswr = m < 0.996007788 ? (1 + m) / (1 - m) : 1001;
  return out;
}

std::vector<std::pair<int, int>> symbol_pixels(int shape) {
  std::vector<std::pair<int, int>> offsets;
  switch (shape) {
    case 1:
      for (int i = -3; i <= 3; ++i) {
        offsets.emplace_back(i, -3);
        offsets.emplace_back(i, 3);
      }
      for (int i = -2; i <= 2; ++i) {
        offsets.emplace_back(-3, i);
        offsets.emplace_back(3, i);
      }
      break;
    case 2:
      offsets.emplace_back(0, 0);
      for (int m = 1; m <= 3; ++m) {
        offsets.emplace_back(-m, -m);
        offsets.emplace_back(m, -m);
        offsets.emplace_back(-m, m);
        offsets.emplace_back(m, m);
      }
      break;
    case 3:
      for (int dx = -4; dx <= 4; ++dx) {
        const int dy = 4 - std::abs(dx);
        offsets.emplace_back(dx, dy);
        if (dy != 0) offsets.emplace_back(dx, -dy);
      }
      break;
    default:
      offsets.emplace_back(0, 0);
      for (int m = 1; m <= 4; ++m) {
        offsets.emplace_back(-m, 0);
        offsets.emplace_back(m, 0);
        offsets.emplace_back(0, -m);
        offsets.emplace_back(0, m);
      }
      break;
  }
  return offsets;
}

void draw_marker_symbol(Program& program, int x, int y, int shape) {
  Display& display = program.screen.display;
  display.set_colour(kCurveColour[(shape - 1) & 3]);
  switch (shape) {
    case 1: display.rectangle(x - 3, y - 3, x + 3, y + 3); break;
    case 2:
      display.line(x - 3, y - 3, x + 3, y + 3);
      display.line(x - 3, y + 3, x + 3, y - 3);
      break;
    case 3:
      display.line(x - 4, y, x, y + 4);
      display.line(x - 3, y - 1, x, y - 4);
      display.line(x + 4, y, x + 1, y + 3);
      display.line(x + 3, y - 1, x + 1, y - 3);
      break;
    default:
      display.line(x - 4, y, x + 4, y);
      display.line(x, y + 4, x, y - 4);
      break;
  }
}

void save_under_symbol(Program& program, int x, int y, int slot, int shape) {
  MarkerSlot& saved = program.plot_window.slots[static_cast<std::size_t>(slot)];
  saved.x = x;
  saved.y = y;
  saved.shape = shape;
  std::size_t i = 0;
  for (const auto& [dx, dy] : symbol_pixels(shape)) {
    saved.pixels[i++] = static_cast<std::uint8_t>(program.screen.display.get_pixel(x + dx, y + dy));
  }
  saved.saved = true;
}

void restore_under_symbol(Program& program, int k) {
  for (const int slot : {k - 1, k + 3}) {
    MarkerSlot& saved = program.plot_window.slots[static_cast<std::size_t>(slot)];
    if (!saved.saved) continue;
    std::size_t i = 0;
    for (const auto& [dx, dy] : symbol_pixels(saved.shape)) {
      program.screen.display.put_pixel(saved.x + dx, saved.y + dy, saved.pixels[i++]);
    }
    saved.saved = false;
  }
}

void place_markers(Program& program, int step) {
  if (!program.curves_shown) return;
  PlotWindowState& window = program.plot_window;
  const PointResults& results = program.circuit.results;
  const int last = results.last_index;
  if (step == 0) {
    window.marker_index = 0;
    for (int k = 1; k <= 4; ++k) {
      const int design = results.design_point[static_cast<std::size_t>(k - 1)];
      if (line_active(program, k) && design >= 0) {
        window.marker_index = design;
        break;
      }
    }
    for (MarkerSlot& slot : window.slots) slot.saved = false;
  } else {
    window.marker_index += step;
  }
  if (window.marker_index > last) window.marker_index = 0;
  if (window.marker_index < 0) window.marker_index = last;
  const int n = window.marker_index;

  show_marker_frequency(program, n);
  const int x = point_column(program, n);
  for (int k = 1; k <= 4; ++k) {
    if (line_active(program, k)) restore_under_symbol(program, k);
  }
  for (int k = 1; k <= 4; ++k) {
    if (!line_active(program, k)) continue;
    window.slots[static_cast<std::size_t>(k - 1)].saved = false;
    window.slots[static_cast<std::size_t>(k + 3)].saved = false;
    const ResultCell* cell = marker_cell(program, k, n);
    if (cell == nullptr || !cell->valid) continue;
    MappedPoint point;
    map_point(program, cell->re, cell->im, x, false, point);
    if (window.delay_mode) {
      const GroupDelay delay = line_delay(program, k - 1);
      const auto i = static_cast<std::size_t>(n);
      if (i < delay.seconds.size()) {
        map_delay(program.circuit.plot_key, program.screen.large_smith, delay.seconds[i] * 1e9, x,
                  false, point);
      }
    }
    if (point.smith_inside) save_under_symbol(program, point.smith_x, point.smith_y, k - 1, k);
    if (!program.screen.large_smith && point.rect_inside && !window.noise_mode)
      save_under_symbol(program, x, point.y, k + 3, k);
  }
  for (int k = 1; k <= 4; ++k) {
    if (!line_active(program, k)) continue;
    for (const int slot : {k - 1, k + 3}) {
      const MarkerSlot& saved = window.slots[static_cast<std::size_t>(slot)];
      if (saved.saved) draw_marker_symbol(program, saved.x, saved.y, k);
    }
    const ResultCell* cell = marker_cell(program, k, n);
    if (cell != nullptr && cell->valid) show_marker_value(program, k, n);
  }
  if (window.noise_mode) place_noise_marker(program, n, x);
}

void show_marker_frequency(Program& program, int n) {
  const PointResults& results = program.circuit.results;
  const double f = results.start + n * results.step;
  const PartsList& parts = program.circuit.parts;
  if (!parts.sweep_active) {
    write_text(program.screen, 6, 4, 7, "f");
    write_text(program.screen, 19, 4, 7,
               std::string(1, program.circuit.board.frequency_prefix) + "Hz");
    write_text(program.screen, 8, 4, 2, format_with_prefix("", f, 19));
  } else {
    write_text(program.screen, 2, 4, 7, parts.sweep.part_label);
    write_text(program.screen, 19, 4, 7, parts.sweep.unit_label);
    write_text(program.screen, 9, 4, 2, format_with_prefix("", f, 18));
  }
}

void show_marker_value(Program& program, int k, int n) {
  const ResultCell* cell = marker_cell(program, k, n);
  if (cell == nullptr) return;
  const Polar polar = marker_angle(cell->re, cell->im);
  const int row = k + 4;
  if (program.plot_window.delay_mode) {
    // "t 0.512 ns" (tau), with a mark where the phase step is too coarse.
    const GroupDelay delay = line_delay(program, k - 1);
    const auto i = static_cast<std::size_t>(n);
    if (i >= delay.seconds.size()) return;
    char text[48];
    std::snprintf(text, sizeof text, "\xE7 %.4g ns%s", delay.seconds[i] * 1e9,
                  delay.step_too_coarse[i] ? " >90\xF8" : "");
    std::string row_text = text;
    row_text.resize(16, ' ');
    write_text(program.screen, 8, row, 2, row_text);
    return;
  }
  if (polar.magnitude <= 1e-10) {
    write_text(program.screen, 7, row, 2, " <-200 dB        ");
  } else if (polar.magnitude >= 1e10) {
    write_text(program.screen, 7, row, 2, " >200 dB         ");
  } else {
    write_text(program.screen, 8, row, 2,
               format_with_prefix("", 20 * std::log10(polar.magnitude), 13));
    write_text(program.screen, 17, row, 2, format_with_prefix("", polar.angle, 14));
  }
}

void show_impedance(Program& program) {
  PlotWindowState& window = program.plot_window;
  if (!window.timing_shown) {
    set_message(program.screen, "The circuit must", "be plotted first", "Press P or F");
    return;
  }
  const int entry = window.current;
  const int row = window.lines[static_cast<std::size_t>(entry)].row;
  if (row > 8) {
    beep(program.screen);
    return;
  }
  const int k = entry - kEntryS1 + 1;
  const std::string& text = window.lines[static_cast<std::size_t>(entry)].text;
  const ResultCell* cell =
      is_selection_line(entry) ? marker_cell(program, k, window.marker_index) : nullptr;
  if (!is_selection_line(entry) || !line_active(program, k) || text.size() < 3 ||
      text[1] != text[2] || cell == nullptr || !cell->valid) {
    set_message(program.screen, "Only for S11,S22,", "S33 and S44 ", "when ports joined");
    return;
  }
  if (!window.readout_shown) {
    draw_frame(program.screen, 1, 26, 24, 30, 12, 5, 0);
    for (const int y : {422, 438, 454}) draw_marker_symbol(program, 19, y, k);
    window.readout_shown = true;
  }
  const Polar polar = marker_angle(cell->re, cell->im);
  const ImpedanceReadout z = impedance_readout(polar.magnitude, polar.angle,
                                               program.circuit.board.zd, window.parallel_form);
  const char form = window.parallel_form ? 'p' : 's';
  // Padded to the box's edge: the other form's longer text must not show through.
  const auto row_text = [](std::string text) {
    text.resize(19, ' ');
    return text;
  };
  write_text(program.screen, 5, 27, 7,
             row_text(format_with_prefix(std::string("R") + form + " :   ", z.r, 31)));
  write_text(program.screen, 5, 28, 7,
             row_text(format_with_prefix(std::string("X") + form + " : j ", z.x, 31)));
  write_text(program.screen, 5, 29, 7, row_text(format_with_prefix("VSWR   ", z.vswr, 15)));
  program.circuit.messages.message_box_shown = true;
}

}  // namespace mivo
