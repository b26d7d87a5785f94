// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/plot_lines.h"

#include <algorithm>

#include "screen/screen.h"
#include "windows/plot/markers.h"

namespace mivo {

namespace {

struct LineGeometry {
  int column;  // or the right-end column of a right-aligned line
  int row;
  bool right_aligned;
};

constexpr LineGeometry kGeometry[10] = {
    {31, 16, true}, {31, 29, true}, {32, 30, false}, {79, 30, true}, {2, 2, false},
    {2, 3, false},  {4, 5, false},  {4, 6, false},   {4, 7, false},  {4, 8, false},
};

void place_line(PlotLine& line, int entry, const std::string& value_text) {
  const LineGeometry& g = kGeometry[entry];
  line.text = plot_line_text(entry, value_text);
  line.row = g.row;
  line.first_editable = static_cast<int>(plot_entry_lead(entry).size());
  line.max_length = line.first_editable + plot_entry_value_length(entry);
  line.right_aligned = g.right_aligned;
  line.right_end = g.right_aligned ? g.column : 0;
  line.column = g.right_aligned ? g.column - static_cast<int>(line.text.size()) : g.column;
}

}  // namespace

void sync_plot_lines(Program& program) {
  PlotWindowState& window = program.plot_window;
  for (int entry = 0; entry < 10; ++entry) {
    const std::string& text = program.circuit.plot_key.text[static_cast<std::size_t>(entry)];
    if (window.lines_built && window.loaded_text[static_cast<std::size_t>(entry)] == text) continue;
    place_line(window.lines[static_cast<std::size_t>(entry)], entry, text);
    window.loaded_text[static_cast<std::size_t>(entry)] = text;
  }
  window.lines_built = true;
  PlotLine& current = window.lines[static_cast<std::size_t>(window.current)];
  window.cursor_index = std::max(
      current.first_editable, std::min(window.cursor_index, static_cast<int>(current.text.size())));
}

void draw_plot_line(Program& program, int entry, bool recompute_column) {
  PlotLine& line = program.plot_window.lines[static_cast<std::size_t>(entry)];
  if (line.right_aligned && recompute_column) {
    line.column = line.right_end - static_cast<int>(line.text.size());
  }
  write_text(program.screen, line.column, line.row, 7, line.text + " ");
  if (is_selection_line(entry) && line.text.size() > 1) {
    const int k = entry - kEntryS1 + 1;
    draw_marker_symbol(program, 15, 16 * k + 56, k);
  }
}

int ring_step(const Program& program, int entry, int step) {
  int next = entry;
  do {
    next = (next + step + 10) % 10;
  } while (program.screen.large_smith && (next == kEntryDu || next == kEntryDl));
  return next;
}

void take_selection_text(Program& program, int entry) {
  if (!is_selection_line(entry)) return;
  const std::size_t at = static_cast<std::size_t>(entry);
  program.circuit.plot_key.text[at] = program.plot_window.lines[at].text;
  program.plot_window.loaded_text[at] = program.circuit.plot_key.text[at];
}

void tidy_selection_line(Program& program, int entry) {
  if (!is_selection_line(entry)) return;
  PlotLine& line = program.plot_window.lines[static_cast<std::size_t>(entry)];
  if (line.text.size() >= 3 && line.text.find(' ') == std::string::npos) return;
  line.text = "S";
  take_selection_text(program, entry);
  write_text(program.screen, line.column - 2, line.row, 7, "     ");
}

}  // namespace mivo
