// The program object: it owns every piece of program-wide state and the
// platform services; windows and routines receive it by reference.
#pragma once

#include <optional>
#include <string>

#include "circuit/circuit.h"
#include "analysis/point_results.h"
#include "artwork/artwork_state.h"
#include "messages/message_state.h"
#include "analysis/plot_key.h"
#include "windows/plot/plot_state.h"
#include "screen/screen_state.h"
#include "screen/text_entry_state.h"
#include "screen/window_interface.h"
#include "board/board.h"
#include "windows/commands/file_list.h"
#include "files/files_state.h"
#include "layout/layout_model.h"
#include "parts/device_files.h"
#include "parts/line_models.h"
#include "parts/part_record.h"
#include "windows/parts_window_state.h"
#include "platform/display.h"
#include "platform/platform.h"

namespace mivo {

// What the command line asked for.
struct RunOptions {
  bool headless = false;
  std::string screenshot_path;
  std::string dump_path;  // "-" for standard output
  std::optional<std::string> file_argument;
};

struct Program {
  explicit Program(Platform& platform_services)
      : platform(platform_services), display(*platform_services.video) {}

  Platform& platform;
  Display display;
  RunOptions options;
  WindowTable windows{};  // filled by the frame at start-up

  Circuit circuit;

  ScreenState screen;
  TextEntryState entry;
  FileListState file_list;
  PartsWindowState parts_window;
  PlotWindowState plot_window;
  ArtworkState artwork;

  bool curves_shown = false;
  bool video_open = false;
  bool outputs_written = false;  // screenshot and dump of a finished script

  // Filled before a stop whose screen quotes them.
  std::string graphics_error_text;  // codes 4 and 5
  std::string faulty_board_key;     // code 8: key of the last board line counted
};

// The parts reader's view of the program's circuit.
inline PartsContext parts_context(Program& program) {
  return parts_context(program.circuit, program.screen.current_window == kPartsWindow);
}

}  // namespace mivo
