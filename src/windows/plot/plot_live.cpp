// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/plot_live.h"

#include "windows/plot/markers.h"
#include "windows/plot/plot_draw.h"
#include "windows/program.h"

namespace mivo {
namespace {

// A point's read-outs are written only when a frame will show them: the
// window is presented at most once a display frame, and the last point's
// read-outs stay on screen. The dots of every point are always drawn.
bool readouts_seen(Program& program, int n) {
  if (program.plot_window.fast_plot) return false;
  if (n >= program.circuit.analysis.intervals) return true;
  return program.screen.platform.clock->milliseconds() >= program.screen.display.present_due_ms();
}

}  // namespace

void plot_live_point(Program& program, int n) {
  PlotKey& key = program.circuit.plot_key;
  if (n == 0) {
    // The sweep has just decided which lines join connected ports.
    for (std::size_t k = 0; k < 4; ++k)
      key.selection_active[k] = program.circuit.analysis.curves[k].active;
  }
  const bool readouts = readouts_seen(program, n);
  if (readouts) show_marker_frequency(program, n);
  const int x = point_column(program, n);
  for (int k = 0; k < 4; ++k) {
    if (!key.selection_active[static_cast<std::size_t>(k)]) continue;
    const std::vector<ResultCell>& cells =
        program.circuit.results.lines[static_cast<std::size_t>(k)];
    if (n < 0 || n >= static_cast<int>(cells.size())) continue;
    if (readouts) show_marker_value(program, k + 1, n);
    const ResultCell& cell = cells[static_cast<std::size_t>(n)];
    if (!cell.valid) continue;
    MappedPoint point;
    map_point(program, cell.re, cell.im, x, false, point);
    if (point.smith_inside) draw_dot(program, point.smith_x, point.smith_y, k);
    if (point.rect_inside && !program.screen.large_smith) draw_dot(program, x, point.y, k);
  }
}

}  // namespace mivo
