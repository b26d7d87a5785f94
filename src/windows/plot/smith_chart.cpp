// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/smith_chart.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/keys.h"
#include "screen/key_help.h"
#include "screen/screen.h"
#include "windows/layout_rebuild.h"
#include "windows/plot/markers.h"
#include "windows/plot/plot_draw.h"
#include "windows/plot/plot_lines.h"
#include "windows/plot/plot_window.h"

namespace mivo {

namespace {

constexpr double kDegree = 180 / std::numbers::pi;

// Resistance (conductance) circle of radius a with its centre offset b along the axis.
void resistance_circle(Program& program, int a, int b, double clip, double spacing) {
  draw_clipped_circle(program, a, b, 0, clip, b > 0 ? 180 : 0, spacing, false);
}

// The two arcs of reactance (susceptance) +u/a and -u/a.
void reactance_arcs(Program& program, int u, int a, int sign, double clip, double spacing) {
  const double theta_c = std::atan(static_cast<double>(u) / a) * kDegree;
  const double upper = sign > 0 ? 270 - theta_c : 270 + theta_c;
  const double lower = sign > 0 ? 90 + theta_c : 90 - theta_c;
  draw_clipped_circle(program, a, sign * u, a, clip, upper, spacing, true);
  draw_clipped_circle(program, a, sign * u, -a, clip, lower, spacing, true);
}

void all_reactance_arcs(Program& program, int u, int sign, double clip, double spacing) {
  for (const int a : {u / 2, u, 2 * u}) reactance_arcs(program, u, a, sign, clip, spacing);
}

void redraw_stored_curves(Program& program) {
  if (!program.circuit.plot_valid) return;
  draw_curves(program, false, true, true);
  place_markers(program, 0);
}

}  // namespace

void draw_clipped_circle(Program& program, int a, double dx, double dy, double clip,
                         double direction, double spacing, bool reactance) {
  if (a <= 0) return;
  const double d = std::hypot(dx, dy);
  if (reactance ? !(clip + a > d) : !(clip + d > a && clip + a > d)) return;
  const int step =
      std::max(1, static_cast<int>(std::lround(180 * spacing / (std::numbers::pi * a))));
  double start = 0;
  double phi = 180;
  if (a + d > clip) {
    phi = std::acos(std::clamp((a * a + d * d - clip * clip) / (2 * a * d), -1.0, 1.0)) * kDegree;
    start = direction - phi;
  }
  const SmithGeometry& smith = program.plot_window.smith;
  const int x = static_cast<int>(std::lround(smith.centre_x + dx));
  const int y = static_cast<int>(std::lround(smith.centre_y - dy));
  const int pieces = static_cast<int>(std::floor(2 * phi)) / step;
  const int first = static_cast<int>(std::lround(start));
  for (int i = 1; i <= pieces; ++i) {
    const int theta = first + (i - 1) * step;
    program.screen.display.arc(x, y, theta, theta + 1, a);
  }
}

void draw_smith_chart(Program& program) {
  const bool large = program.screen.large_smith;
  if (large) {
    clear_cells(program.screen, 0, 24, 0, 79, 29);
  } else {
    clear_cells(program.screen, 0, 52, 0, 79, 13);
  }
  const SmithGeometry& smith = program.plot_window.smith;
  const int cx = smith.centre_x;
  const int cy = smith.centre_y;
  const int r = smith.radius;
  const double sr = program.circuit.plot_key.sr;
  const int s = program.plot_window.admittance_grid ? -1 : 1;
  Display& display = program.screen.display;
  display.set_colour(10);
  display.line(cx - r, cy, cx + r, cy);
  display.circle(cx, cy, r);
  if (sr > 0.29) {
    const int u = static_cast<int>(std::lround(r / sr));
    if (sr > 0.99) display.circle(cx, cy, u);
    if (sr <= 15) {
      const double spacing = u * (large ? 0.036 : 0.055) * sr;
      resistance_circle(program, 3 * u / 4, s * (u - 3 * u / 4), r, spacing);
      resistance_circle(program, u / 2, s * u / 2, r, spacing);
      resistance_circle(program, u / 4, s * (u - u / 4), r, spacing);
      if (sr > 1.5) {
        resistance_circle(program, u, 2 * s * u, r, spacing);
        resistance_circle(program, 2 * u, -s * u, r, spacing);
        resistance_circle(program, 2 * u, 3 * s * u, r, spacing);
        all_reactance_arcs(program, u, s, r, spacing);
      } else if (sr < 1) {
        all_reactance_arcs(program, u, s, r, spacing);
      } else {
        all_reactance_arcs(program, u, s, u, spacing);
      }
    }
  } else {
    if (sr > 0.18) {
      const int u = static_cast<int>(std::lround(r / sr));
      resistance_circle(program, u / 2, s * u / 2, r, u * 0.05 * 2 * sr);
    }
    display.line(cx, cy - 2, cx, cy + 2);
  }
  if (large) {
    draw_plot_labels(program, 3, false);
  } else {
    write_text(program.screen, 53, 15, 7, program.screen.clock_line);
  }
}

void toggle_grid(Program& program) {
  PlotWindowState& window = program.plot_window;
  window.admittance_grid = !window.admittance_grid;
  if (!check_plot_parameters(program)) {
    show_plot_error(program);
    return;
  }
  draw_smith_chart(program);
  if (!program.screen.large_smith) draw_plot_frame(program, false);
  redraw_stored_curves(program);
}

bool toggle_smith_size(Program& program, int next_key) {
  PlotWindowState& window = program.plot_window;
  Screen& screen = program.screen;
  if (!screen.large_smith) {
    screen.large_smith = true;
    if (window.current == kEntryDu || window.current == kEntryDl) {
      window.current = window.entry_line == kEntryDu || window.entry_line == kEntryDl
                           ? kEntryPts
                           : window.entry_line;
      window.cursor_index = window.lines[static_cast<std::size_t>(window.current)].first_editable;
    }
    window.smith = kLargeSmith;
    draw_smith_chart(program);
    redraw_stored_curves(program);
    return false;
  }
  screen.large_smith = false;
  return rebuild_right_side(program, next_key);
}

bool rebuild_right_side(Program& program, int next_key) {
  PlotWindowState& window = program.plot_window;
  if (program.screen.large_smith) {
    window.smith = kLargeSmith;
    draw_smith_chart(program);
    redraw_stored_curves(program);
    return false;
  }
  clear_cells(program.screen, 0, 24, 0, 79, 29);
  window.smith = kSmallSmith;
  draw_plot_frame(program, false);
  draw_window(program.screen, kLayoutWindow);
  program.screen.last_key = next_key;
  start_replay(program);
  write_file_line(program.screen);
  program.screen.clock_minute = -1;  // the clock was not written meanwhile
  draw_smith_chart(program);
  redraw_stored_curves(program);
  return true;
}

}  // namespace mivo
