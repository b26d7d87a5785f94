// SPDX-License-Identifier: GPL-3.0-or-later
// The program object of the windows: the circuit, the screen and the state
// each window keeps between visits. Windows, their commands and the frame
// receive it by reference; the model and the screen layer never see it.
#pragma once

#include <optional>
#include <string>

#include "artwork/artwork_state.h"
#include "circuit/circuit.h"
#include "screen/screen_state.h"
#include "windows/commands/file_list.h"
#include "windows/parts_window_state.h"
#include "windows/plot/plot_state.h"

namespace mivo {

// What the command line asked for.
struct RunOptions {
  bool headless = false;
  std::string screenshot_path;
  std::string dump_path;  // "-" for standard output
  std::optional<std::string> file_argument;
};

struct Program {
  // The screen's callbacks end the run through the exit handler; the frame,
  // which owns that handler, defines this constructor.
  explicit Program(Platform& platform_services);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  RunOptions options;
  Circuit circuit;
  Screen screen;
  FileListState file_list;
  PartsWindowState parts_window;
  PlotWindowState plot_window;
  ArtworkState artwork;

  bool curves_shown = false;
  bool video_open = false;
  bool outputs_written = false;  // screenshot and dump of a finished script
  bool output_failed = false;    // one of them could not be written

  // Filled before a stop whose screen quotes them.
  std::string graphics_error_text;  // codes 4 and 5
  std::string faulty_board_key;     // code 8: key of the last board line counted
};

// Opens the 640 x 480 screen and draws the windows (run once, by the reader
// after the first board section).
void start_graphics(Program& program);

// The parts reader's view of the program's circuit.
inline PartsContext parts_context(Program& program) {
  return parts_context(program.circuit, program.screen.current_window == kPartsWindow);
}

}  // namespace mivo
