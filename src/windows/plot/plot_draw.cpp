// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/plot_draw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "parts/values.h"
#include "screen/screen.h"
#include "windows/plot/figure_readouts.h"
#include "windows/plot/goal_bars.h"
#include "windows/plot/noise_plot.h"
#include "windows/plot/plot_lines.h"

namespace mivo {

namespace {

// Where the rectangular and the Smith pens of one curve stand.
struct CurvePens {
  bool rect_placed = false;
  int rect_x = 0;
  int rect_y = 0;
  bool smith_inside = false;
  int smith_x = 0;
  int smith_y = 0;
};

// The rectangular segment is clipped to the plot rectangle.
void rect_segment(Display& display, int x1, int y1, int x2, int y2) {
  display.set_viewport(kPlotLeft, kPlotTop - 1, kPlotRight, kPlotBottom, true);
  display.line(x1 - kPlotLeft, y1 - (kPlotTop - 1), x2 - kPlotLeft, y2 - (kPlotTop - 1));
  display.reset_viewport();
}

void draw_to(Program& program, CurvePens& pens, const MappedPoint& point, int x, int colour, int k,
             bool dots) {
  Display& display = program.screen.display;
  display.set_colour(colour);
  // The NF plot draws only the noise figure over the rectangle.
  if (!program.screen.large_smith && !program.plot_window.noise_mode) {
    if (pens.rect_placed) rect_segment(display, pens.rect_x, pens.rect_y, x, point.y);
    pens.rect_placed = true;
    pens.rect_x = x;
    pens.rect_y = point.y;
    if (dots && point.rect_inside) {
      draw_dot(program, x, point.y, k);
      display.set_colour(colour);
    }
  }
  if (point.smith_inside) {
    if (pens.smith_inside) display.line(pens.smith_x, pens.smith_y, point.smith_x, point.smith_y);
    pens.smith_x = point.smith_x;
    pens.smith_y = point.smith_y;
    if (dots) draw_dot(program, point.smith_x, point.smith_y, k);
  }
  pens.smith_inside = point.smith_inside;
}

}  // namespace

double decibels(double magnitude_squared) {
  if (magnitude_squared > 1e-50) return 10 * std::log(magnitude_squared) / std::log(10.0);
  return -1e37;
}

void map_point(const PlotKey& key, const SmithGeometry& smith, bool large_smith, double re,
               double im, int x, bool clip_x, MappedPoint& point) {
  const double m2 = re * re + im * im;
  if (std::sqrt(m2) < 1.02 * key.sr) {
    point.smith_inside = true;
    point.smith_x = static_cast<int>(std::lround(smith.centre_x + smith.radius * re / key.sr));
    point.smith_y = static_cast<int>(std::lround(smith.centre_y - smith.radius * im / key.sr));
  } else {
    point.smith_inside = false;
  }
  const double db = decibels(m2);
  if (!large_smith && db >= key.dl - key.db_tolerance && db <= key.du + key.db_tolerance) {
    point.rect_inside = true;
    point.y = static_cast<int>(std::lround(kPlotBottom - (db - key.dl) * key.db_scale));
  } else {
    point.rect_inside = false;
    point.y = db > key.du ? 240 : 465;
  }
  if (clip_x && (x < kPlotLeft || x > kPlotRight)) {
    point.smith_inside = false;
    point.rect_inside = false;
  }
}

void map_delay(const PlotKey& key, bool large_smith, double delay_ns, int x, bool clip_x,
               MappedPoint& point) {
  const bool clipped = clip_x && (x < kPlotLeft || x > kPlotRight);
  if (!large_smith && !clipped && delay_ns >= key.dl - key.db_tolerance &&
      delay_ns <= key.du + key.db_tolerance) {
    point.rect_inside = true;
    point.y = static_cast<int>(std::lround(kPlotBottom - (delay_ns - key.dl) * key.db_scale));
  } else {
    point.rect_inside = false;
    point.y = delay_ns > key.du ? 240 : 465;
  }
}

void map_point(const Program& program, double re, double im, int x, bool clip_x,
               MappedPoint& point) {
  map_point(program.circuit.plot_key, program.plot_window.smith, program.screen.large_smith, re, im,
            x, clip_x, point);
}

void setup_spline(const std::vector<ResultCell>& cells, int last, std::vector<SplineNode>& nodes) {
  const std::size_t count = static_cast<std::size_t>(std::max(last, 0)) + 1;
  if (nodes.size() < count) nodes.resize(count);
  if (last < 1 || cells.size() < count) return;
  for (int n = 0; n < last; ++n) {
    const ResultCell& a = cells[static_cast<std::size_t>(n)];
    const ResultCell& b = cells[static_cast<std::size_t>(n) + 1];
    nodes[static_cast<std::size_t>(n)].h = std::max(std::hypot(b.re - a.re, b.im - a.im), 1e-6);
  }
  for (SplineNode& node : nodes) node.m_re = node.m_im = 0;
  if (last < 2) return;
  // Tridiagonal system for M_1 .. M_{N-1} with M_0 = M_N = 0: forward
  // elimination, then back substitution.
  const auto index = [](int n) { return static_cast<std::size_t>(n); };
  std::vector<double> diagonal(count), rhs_re(count), rhs_im(count);
  for (int n = 1; n < last; ++n) {
    const double h0 = nodes[index(n - 1)].h;
    const double h1 = nodes[index(n)].h;
    const ResultCell& p = cells[index(n - 1)];
    const ResultCell& c = cells[index(n)];
    const ResultCell& q = cells[index(n + 1)];
    diagonal[index(n)] = 2 * (h0 + h1);
    rhs_re[index(n)] = 6 * ((q.re - c.re) / h1 - (c.re - p.re) / h0);
    rhs_im[index(n)] = 6 * ((q.im - c.im) / h1 - (c.im - p.im) / h0);
    if (n > 1) {
      const double w = h0 / diagonal[index(n - 1)];
      diagonal[index(n)] -= w * h0;
      rhs_re[index(n)] -= w * rhs_re[index(n - 1)];
      rhs_im[index(n)] -= w * rhs_im[index(n - 1)];
    }
  }
  for (int n = last - 1; n >= 1; --n) {
    const double h1 = nodes[index(n)].h;
    SplineNode& node = nodes[index(n)];
    node.m_re = (rhs_re[index(n)] - h1 * nodes[index(n + 1)].m_re) / diagonal[index(n)];
    node.m_im = (rhs_im[index(n)] - h1 * nodes[index(n + 1)].m_im) / diagonal[index(n)];
  }
}

ResultCell spline_value(const std::vector<ResultCell>& cells, const std::vector<SplineNode>& nodes,
                        int n, double t) {
  const SplineNode& a = nodes[static_cast<std::size_t>(n)];
  const SplineNode& b = nodes[static_cast<std::size_t>(n) + 1];
  const ResultCell& ya = cells[static_cast<std::size_t>(n)];
  const ResultCell& yb = cells[static_cast<std::size_t>(n) + 1];
  const double h = a.h;
  const double u = h - t;
  const auto part = [&](double ma, double mb, double y0, double y1) {
    return u * (ma * u * u / (6 * h) + y0 / h - h * ma / 6) +
           t * (mb * t * t / (6 * h) + y1 / h - h * mb / 6);
  };
  ResultCell value;
  value.valid = true;
  value.re = part(a.m_re, b.m_re, ya.re, yb.re);
  value.im = part(a.m_im, b.m_im, ya.im, yb.im);
  return value;
}

int spline_steps(double chord_pixels) {
  if (chord_pixels > 40) return 10;
  return static_cast<int>(std::lround(chord_pixels / 4)) + 1;
}

int point_column(const Program& program, int n) {
  const PointResults& results = program.circuit.results;
  const double x = results.start + n * results.step;
  return kPlotLeft + static_cast<int>(std::lround((x - program.circuit.plot_key.fl) *
                                                  program.circuit.plot_key.x_scale));
}

void draw_dot(Program& program, int x, int y, int k) {
  static constexpr int kShift[4][2] = {{0, 0}, {-1, -1}, {-1, 0}, {0, -1}};
  const int colour = kCurveColour[k & 3];
  const int x0 = x + kShift[k & 3][0];
  const int y0 = y + kShift[k & 3][1];
  Display& display = program.screen.display;
  display.put_pixel(x0, y0, colour);
  display.put_pixel(x0 + 1, y0, colour);
  display.put_pixel(x0, y0 + 1, colour);
  display.put_pixel(x0 + 1, y0 + 1, colour);
}

char time_prefix(char frequency_prefix) {
  const std::size_t at = kPrefixTable.find(frequency_prefix);
  if (at == std::string_view::npos) return ' ';
  return kPrefixTable[kPrefixTable.size() - 1 - at];
}

void draw_plot_labels(Program& program, int first_line, bool time_mode) {
  const PlotKey& key = program.circuit.plot_key;
  if (time_mode) {
    const std::string& sr = key.text[kEntrySr];
    const int length = static_cast<int>(sr.size());
    write_text(program.screen, 31 - length, 16, 7, sr);
    write_text(program.screen, 30 - length, 29, 7, "-" + sr);
    write_text(program.screen, 32, 30, 7,
               format_with_prefix("", program.plot_window.time_start, 16));
    write_text(program.screen, 72, 30, 7,
               format_with_prefix("", program.plot_window.time_stop, 16));
    write_text(program.screen, 29, 21, 7, "S");
    write_text(program.screen, 53, 30, 7, "t  sec");
    write_text(program.screen, 55, 30, 7,
               std::string(1, time_prefix(program.circuit.board.frequency_prefix)));
    return;
  }
  sync_plot_lines(program);
  for (int entry = first_line - 1; entry < 10; ++entry) {
    const PlotLine& line = program.plot_window.lines[static_cast<std::size_t>(entry)];
    if (static_cast<int>(line.text.size()) > line.first_editable || entry <= kEntrySr) {
      draw_plot_line(program, entry, true);
    }
  }
  if (first_line == 1) {
    if (program.plot_window.delay_mode) {
      // The group delay in ns.
      write_text(program.screen, 29, 21, 7, "\xE7");
      write_text(program.screen, 29, 22, 7, "ns");
    } else if (program.plot_window.noise_mode) {
      write_text(program.screen, 29, 21, 7, "NF");
      write_text(program.screen, 29, 22, 7, "dB");
    } else {
      write_text(program.screen, 29, 21, 7, "S");
      Display& display = program.screen.display;
      display.set_colour(7);
      display.line(219, 320, 219, 332);
      display.line(235, 320, 235, 332);
      write_text(program.screen, 29, 22, 7, "dB");
    }
  } else if (first_line == 3) {
    write_text(program.screen, 31, 29, 7, "Start");
    write_text(program.screen, 75, 29, 7, "Stop");
  }
  const PartsList& parts = program.circuit.parts;
  if (parts.sweep_active) {
    const std::string name = parts.sweep.part_label + " : " + parts.sweep.unit_label;
    write_text(program.screen, 55 - static_cast<int>(name.size()) / 2, 30, 7, name);
  } else {
    write_text(program.screen, 53, 30, 7, "f  Hz");
    write_text(program.screen, 55, 30, 7, std::string(1, program.circuit.board.frequency_prefix));
  }
}

void draw_plot_frame(Program& program, bool time_mode) {
  clear_cells(program.screen, 0, 24, 15, 79, 29);
  if (!time_mode) clear_cells(program.screen, 0, 1, 1, 22, 7);
  draw_plot_labels(program, 1, time_mode);
  Display& display = program.screen.display;
  display.set_colour(10);
  display.rectangle(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom);
  display.set_colour(2);
  display.set_line_style(0x8888);
  for (int i = 1; i <= 9; ++i) display.line(kPlotLeft + 37 * i, 244, kPlotLeft + 37 * i, 460);
  for (int i = 1; i <= 4; ++i) display.line(249, kPlotTop + 43 * i, 617, kPlotTop + 43 * i);
  display.set_line_style(0xFFFF);
}

bool draw_curves(Program& program, bool previous, bool clip_x, bool mark_points) {
  const PointResults& results = program.circuit.results;
  const int last = results.last_index;
  if (last <= 1) return true;
  PlotWindowState& window = program.plot_window;
  const PlotKey& key = program.circuit.plot_key;
  const double sr = key.sr;
  // Under the curves, which stay whole, and before the markers, which save
  // what lies under them.
  if (!previous) draw_goal_bars(program);
  for (int k = 0; k < 4; ++k) {
    if (!key.selection_active[static_cast<std::size_t>(k)]) continue;
    const std::vector<ResultCell>& cells = results.lines[static_cast<std::size_t>(k)];
    if (static_cast<int>(cells.size()) <= last) continue;
    setup_spline(cells, last, window.spline);
    // The delay plot draws each point's delay and straight lines between.
    std::vector<double> delay_ns;
    if (window.delay_mode) {
      for (double t : line_delay(program, k).seconds) delay_ns.push_back(t * 1e9);
    }
    const auto delay_at = [&delay_ns](int n, double fraction) {
      const auto i = static_cast<std::size_t>(n);
      if (i >= delay_ns.size()) return 0.0;
      if (fraction == 0 || i + 1 >= delay_ns.size()) return delay_ns[i];
      return delay_ns[i] + (delay_ns[i + 1] - delay_ns[i]) * fraction;
    };
    const int colour = previous ? kPreviousColour[k] : kCurveColour[k];
    CurvePens pens;
    for (int n = 0; n <= last; ++n) {
      if (window.stale_on_key) {
        if (work_key_waiting(program.screen)) {
          window.abandoned = true;
          return false;
        }
      } else if (const int typed = poll_work_key(program.screen); typed != 0) {
        if (typed == 'h' || typed == 'H') {
          program.screen.last_key = typed;
          return false;
        }
        beep(program.screen);
      }
      const int x = point_column(program, n);
      const ResultCell& cell = cells[static_cast<std::size_t>(n)];
      MappedPoint point;
      point.smith_x = pens.smith_x;
      point.smith_y = pens.smith_y;
      if (cell.valid) {
        map_point(program, cell.re, cell.im, x, clip_x, point);
        if (window.delay_mode)
          map_delay(key, program.screen.large_smith, delay_at(n, 0), x, clip_x, point);
        draw_to(program, pens, point, x, colour, k, mark_points);
      }
      // Between two computed points the curve follows the spline; next to a
      // point that has no value there is nothing to follow.
      if (n == last || !cell.valid || !cells[static_cast<std::size_t>(n) + 1].valid) continue;
      const double h = window.spline[static_cast<std::size_t>(n)].h;
      const int steps = spline_steps(window.smith.radius * h / sr);
      for (int i = 1; i < steps; ++i) {
        const ResultCell value = spline_value(cells, window.spline, n, h * i / steps);
        const int xi = x + static_cast<int>(std::lround(i * key.x_scale * results.step / steps));
        map_point(program, value.re, value.im, xi, clip_x, point);
        if (window.delay_mode) {
          map_delay(key, program.screen.large_smith, delay_at(n, static_cast<double>(i) / steps),
                    xi, clip_x, point);
        }
        draw_to(program, pens, point, xi, colour, k, false);
      }
    }
  }
  if (window.noise_mode && !previous) draw_noise_curve(program, clip_x, mark_points);
  return true;
}

}  // namespace mivo
