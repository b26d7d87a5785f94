// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/program.h"

#include "messages/exit_codes.h"
#include "screen/key_help.h"
#include "screen/screen.h"

namespace mivo {

void start_graphics(Program& program) {
  std::string error;
  if (!program.screen.display.open_graphics(error)) {
    program.graphics_error_text = error;
    stop_run(program.screen, kExitGraphicsError);
  }
  Screen& screen = program.screen;
  screen.graphics_active = true;
  program.circuit.messages.message_column = 1;
  program.screen.display.set_palette(13, 30);
  program.screen.display.set_palette(5, 38);
  apply_background(program.screen);
  for (int window = kLayoutWindow; window <= kBoardWindow; ++window)
    draw_window(program.screen, window);
  write_file_line(program.screen);
  update_clock(program.screen);
  // Result cells for points 0 .. max_points, kept for the run.
  for (auto& line : program.circuit.results.lines) {
    line.assign(static_cast<std::size_t>(program.circuit.max_points) + 1, ResultCell{});
  }
  program.parts_window.current = 0;  // the parts window's cursor starts at part a
  program.circuit.errors = {};
  program.circuit.board_edit.error = false;
}

}  // namespace mivo
