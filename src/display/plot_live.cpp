#include "display/plot_live.h"

#include "display/markers.h"
#include "display/plot_draw.h"
#include "frame/program.h"

namespace mivo {

void plot_live_point(Program& program, int n) {
  PlotKey& key = program.plot_key;
  if (n == 0) {
    // The sweep has just decided which lines join connected ports.
    for (std::size_t k = 0; k < 4; ++k) key.selection_active[k] = program.analysis.curves[k].active;
  }
  if (!program.plot_window.fast_plot) show_marker_frequency(program, n);
  const int x = point_column(program, n);
  for (int k = 0; k < 4; ++k) {
    if (!key.selection_active[static_cast<std::size_t>(k)]) continue;
    const std::vector<ResultCell>& cells = program.results.lines[static_cast<std::size_t>(k)];
    if (n < 0 || n >= static_cast<int>(cells.size())) continue;
    if (!program.plot_window.fast_plot) show_marker_value(program, k + 1, n);
    const ResultCell& cell = cells[static_cast<std::size_t>(n)];
    if (!cell.valid) continue;
    MappedPoint point;
    map_point(program, cell.re, cell.im, x, false, point);
    if (point.smith_inside) draw_dot(program, point.smith_x, point.smith_y, k);
    if (point.rect_inside && !program.screen.large_smith) draw_dot(program, x, point.y, k);
  }
}

}  // namespace mivo
