#include "windows/plot/plot_lines.h"

#include <algorithm>

#include "windows/plot/markers.h"
#include "screen/screen.h"

namespace mivo {

namespace {

struct LineGeometry {
  int column;  // or the right-end column of a right-aligned line
  int row;
  int max_length;
  int first_editable;
  bool right_aligned;
};

constexpr LineGeometry kGeometry[10] = {
    {31, 16, 5, 0, true}, {31, 29, 5, 0, true},  {32, 30, 7, 0, false}, {79, 30, 7, 0, true},
    {2, 2, 12, 7, false}, {2, 3, 17, 13, false}, {4, 5, 3, 1, false},   {4, 6, 3, 1, false},
    {4, 7, 3, 1, false},  {4, 8, 3, 1, false},
};

void place_line(PlotLine& line, int entry, const std::string& value_text) {
  const LineGeometry& g = kGeometry[entry];
  line.text = plot_line_text(entry, value_text);
  line.row = g.row;
  line.max_length = g.max_length;
  line.first_editable = g.first_editable;
  line.right_aligned = g.right_aligned;
  line.right_end = g.right_aligned ? g.column : 0;
  line.column = g.right_aligned ? g.column - static_cast<int>(line.text.size()) : g.column;
}

}  // namespace

bool is_selection_line(int entry) { return entry >= kEntryS1 && entry <= kEntryS4; }

std::string plot_line_text(int entry, const std::string& value_text) {
  const LineGeometry& g = kGeometry[entry];
  std::string value = value_text;
  if (is_selection_line(entry)) {
    // A selection keeps its "S"; anything else read from a file is dropped.
    value = value.size() >= 1 && (value[0] == 'S' || value[0] == 's') ? value.substr(1) : "";
    return "S" + value.substr(0, 2);
  }
  const std::string lead = entry == kEntryPts  ? "Points "
                           : entry == kEntrySr ? "Smith radius "
                                               : "";
  return lead + value.substr(0, static_cast<std::size_t>(g.max_length - g.first_editable));
}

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
  write_text(program, line.column, line.row, 7, line.text + " ");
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
  write_text(program, line.column - 2, line.row, 7, "     ");
}

}  // namespace mivo
