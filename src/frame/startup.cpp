// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/startup.h"

#include <cmath>
#include <fstream>

#include "board/board_params.h"
#include "circuit/board_update.h"
#include "files/paths.h"
#include "frame/exit_handler.h"
#include "frame/main_loop.h"
#include "frame/window_table.h"
#include "parts/line_synthesis.h"
#include "platform/keys.h"
#include "platform/os.h"
#include "platform/stop_signals.h"
#include "screen/key_help.h"
#include "screen/screen.h"
#include "windows/board_window.h"
#include "windows/commands/circuit_file.h"
#include "windows/commands/file_dialogues.h"
#include "windows/commands/recovery_file.h"
#include "windows/layout_rebuild.h"
#include "windows/layout_window.h"
#include "windows/parts_window.h"
#include "windows/plot/plot_window.h"

namespace mivo {

namespace {

constexpr int kTitleColour = 31;   // white on blue
constexpr int kFrameColour = 30;   // yellow on blue
constexpr int kDetailColour = 23;  // grey on blue

void write_centred(Program& program, int row, std::string_view text) {
  write_text(program.screen, 41 - static_cast<int>(text.size()) / 2, row, kTitleColour, text);
}

void show_startup_screen(Program& program, std::uint64_t free_bytes) {
  clear_cells(program.screen, kFrameColour, 0, 0, 79, 24);
  draw_frame(program.screen, 2, 2, 79, 24, kFrameColour, 0, 0);
  write_centred(program, 5, "M I V O   2 . 3");
  write_centred(program, 7, "Microwave and RF circuit design");
  write_centred(program, 9, "Transmission lines, coupled lines, lumped parts,");
  write_centred(program, 10, "transformers, attenuators and measured devices");
  write_centred(program, 11, "laid out on a printed-circuit board");
  write_centred(program, 13, "S-parameters, Smith chart, time response, artwork");
  write_centred(program, 15, "for Linux");
  write_text(program.screen, 16, 18, kDetailColour,
             "System Detected:           Operating Parameters:");
  write_text(program.screen, 19, 24, kFrameColour, " Press Esc to abort, other key to run Mivo ");
  int major = 0;
  int minor = 0;
  os::system_version(major, minor);
  write_text(program.screen, 16, 20, kDetailColour,
             "Linux kernel: " + std::to_string(major) + "." + std::to_string(minor));
  char memory[32];
  std::snprintf(memory, sizeof memory, "%2.0fk",
                std::round(static_cast<double>(free_bytes) / 1000));
  write_text(program.screen, 43, 20, kDetailColour, std::string("Working memory:  ") + memory);
  write_text(program.screen, 16, 21, kDetailColour, "Graphics:     VGA");
  write_text(program.screen, 43, 21, kDetailColour, "Overlay memory:  Disc");
}

}  // namespace

int max_points_for(std::uint64_t free_bytes) {
  const std::uint64_t points = free_bytes / 266;
  if (points < 300) return static_cast<int>(points) - 250;
  return points - 250 > 501 ? 501 : static_cast<int>(points - 250);
}

[[noreturn]] void run_program(Program& program) {
  program.screen.windows = make_window_table(program);
  program.screen.display.enter_text_mode();
  install_fault_handlers(program);
  watch_stop_signals();
  // The window shows the text screen of the start-up as well as the graphics.
  std::string video_error;
  program.video_open = program.screen.platform.video->open(video_error);
  if (!program.video_open) {
    program.graphics_error_text = video_error;
    stop_program(program, kExitDriverProblem);
  }

  FilesState& files = program.circuit.files;
  files.start_dir = os::current_dir();
  if (files.start_dir == "/") files.start_dir.clear();
  files.program_dir = os::program_dir();
  files.settings_path = files.program_dir + "/SETUP.MIV";
  program.circuit.messages.message_column = 29;
  program.circuit.messages.message_colour = 12;
  program.screen.current_window = kBoardWindow;
  program.screen.graphics_active = false;
  files.file_read_once = false;

  const std::uint64_t free_bytes = os::free_memory_bytes();
  if (program.options.file_argument) {
    files.current_file = *program.options.file_argument;
  } else {
    files.no_file_argument = true;
  }
  files.previous_file = files.settings_path;

  if (files.no_file_argument) {
    show_startup_screen(program, free_bytes);
    if (read_key(program.screen) == key::kEsc) stop_program(program, kExitNormal);
  }

  program.screen.insert_mode = false;
  program.screen.large_smith = false;
  program.screen.long_parts_list = false;
  program.circuit.layout.extra_parts_used = false;

  program.circuit.max_points = max_points_for(free_bytes);
  if (program.circuit.max_points < 50) stop_program(program, kExitNoMemoryToRun);

  files.current_file = build_file_path(files, files.current_file, ".MIV");
  program.circuit.layout.interactive = true;

  // A named file that cannot be opened ends the run; a missing settings
  // file is looked for by the reader.
  if (files.current_file != files.settings_path) {
    std::ifstream file;
    std::string path = files.current_file;
    if (!open_for_reading(program, file, path, true)) stop_program(program, kExitFileNotOpened);
  }
  program.screen.current_window = kPartsWindow;

  // The reader fills the records from the file and starts graphics after the
  // board section; the defaults stand for whatever a file leaves out.
  set_board_defaults(program.circuit.board);
  set_resolution_texts(program.circuit.messages, program.circuit.board.r);
  recompute_board(program.circuit);
  read_circuit_file(program, files.current_file, true);
  if (!program.screen.graphics_active) start_graphics(program);
  program.screen.last_key = key::kF1 + program.circuit.files.return_window - 1;
  // The layout of the file is rebuilt first, then its window comes; a
  // recovery file is mentioned once the rebuild has drawn.
  if (program.circuit.parts.replay_pending) {
    program.screen.after_replay = [&program] { mention_recovery_file(program); };
    start_replay(program);
  } else {
    mention_recovery_file(program);
  }

  run_main_loop(program);
  stop_program(program, kExitNormal);
}

}  // namespace mivo
