// SPDX-License-Identifier: GPL-3.0-or-later
// A program on the headless platform with the graphics screen open, for the
// PLOT window's tests, and results filled by the test.
#pragma once

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "../../support/network_builder.h"
#include "board/board_params.h"
#include "circuit/board_update.h"
#include "parts/parts_list.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "windows/plot/plot_draw.h"
#include "windows/plot/plot_lines.h"
#include "windows/plot/plot_window.h"
#include "windows/plot/smith_chart.h"

namespace mivo {

class PlotFixture : public ::testing::Test {
 protected:
  void start(std::string_view script = "") {
    std::string error;
    auto keys = key::parse_key_script(script, error);
    ASSERT_TRUE(keys) << error;
    platform = make_headless_platform(*keys);
    program = std::make_unique<Program>(platform);
    program->screen.display.open_graphics(error);
    program->screen.graphics_active = true;
    program->circuit.messages.message_column = 1;
    program->screen.current_window = kPlotWindow;
    sync_plot_lines(*program);
    derive_plot_values(*program);
  }
  // Port 1 - node - part a - node - port 2, to be plotted as S21 and S11.
  void lay_out_two_port(const std::string& part_line, std::string_view script = "") {
    start(script);
    set_board_defaults(program->circuit.board);
    recompute_board(program->circuit);
    PartRecord& part = program->circuit.parts.parts[0];
    part.text = "a " + part_line;
    part.changed = true;
    program->circuit.parts.parse_mode = true;
    PartsContext context = parts_context(*program);
    ASSERT_TRUE(parse_parts_list(context)) << program->screen.messages.message_lines[1];
    LayoutBuilder build{program->circuit.layout, program->circuit.parts};
    Net& n1 = build.node();
    Net& n2 = build.node();
    build.join_port(n1, 1);
    build.join_port(n2, 2);
    build.place(0, {&n1, &n2});
    set_line(kEntryS1, "S21");
    set_line(kEntryS2, "S11");
    program->plot_window.current = kEntryS1;
  }
  // The same, plotted.
  void start_two_port(const std::string& part_line) {
    lay_out_two_port(part_line);
    if (HasFatalFailure()) return;
    run_plot(*program, true, false, false, false);
    ASSERT_TRUE(program->circuit.plot_valid) << program->circuit.messages.message_lines[0];
  }
  // Sets the line of entry as if typed, and the key text the same.
  void set_line(int entry, const std::string& value) {
    program->circuit.plot_key.text[static_cast<std::size_t>(entry)] = value;
    sync_plot_lines(*program);
  }
  // Results of line k (0..3) at points 0..last from f0 in steps df.
  void fill(int k, int last, double f0, double df,
            const std::function<std::complex<double>(int)>& value) {
    PointResults& results = program->circuit.results;
    results.start = f0;
    results.step = df;
    results.last_index = last;
    auto& cells = results.lines[static_cast<std::size_t>(k)];
    cells.assign(static_cast<std::size_t>(last) + 1, ResultCell{});
    for (int n = 0; n <= last; ++n) {
      const std::complex<double> s = value(n);
      cells[static_cast<std::size_t>(n)] = ResultCell{true, s.real(), s.imag()};
    }
    program->circuit.plot_key.selection_active[static_cast<std::size_t>(k)] = true;
  }
  int pixel(int x, int y) const { return program->screen.display.get_pixel(x, y); }
  // How many pixels of the rectangle have the colour.
  int count(int colour, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) n += pixel(x, y) == colour ? 1 : 0;
    }
    return n;
  }
  std::string row(int r) const {
    std::istringstream lines(program->screen.display.dump_cells());
    std::string line;
    for (int i = 0; i < r && std::getline(lines, line); ++i) {
    }
    return line;
  }
  int beeps() { return static_cast<CountingSpeaker&>(*platform.speaker).beeps; }

  Platform platform;
  std::unique_ptr<Program> program;
};

}  // namespace mivo
