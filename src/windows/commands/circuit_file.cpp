// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/commands/circuit_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "board/board_params.h"
#include "circuit/board_update.h"
#include "circuit/circuit_load.h"
#include "circuit/circuit_save.h"
#include "files/circuit_reader.h"
#include "files/circuit_writer.h"
#include "files/file_input.h"
#include "files/file_output.h"
#include "files/paths.h"
#include "messages/exit_codes.h"
#include "parts/line_synthesis.h"
#include "parts/parts_list.h"
#include "platform/keys.h"
#include "platform/os.h"
#include "screen/screen.h"
#include "screen/text_entry.h"
#include "windows/board_window.h"
#include "windows/commands/file_dialogues.h"
#include "windows/plot/plot_window.h"

namespace mivo {

namespace {

// The run-time error of a file that cannot be read (a disc read error).
constexpr int kExitDiskRead = 100;

bool is_settings_current(const FilesState& files) {
  return is_settings_file_name(files.current_name);
}

int window_key(int window) { return key::kF1 + window - 1; }

CircuitContents contents_of(const Program& program) {
  CircuitContents contents;
  contents.comment_line = program.circuit.comment_line;
  contents.board = program.circuit.board;
  contents.plot_key = program.circuit.plot_key;
  for (int k = 0; k < kPartCount; ++k) {
    contents.part_texts[static_cast<std::size_t>(k)] =
        program.circuit.parts.parts[static_cast<std::size_t>(k)].text;
  }
  contents.results = program.circuit.results;
  contents.keystrokes = program.circuit.layout.keystroke_list;
  return contents;
}

// The first line of a settings file gives the data path and the colour.
void take_settings_header(Program& program, const CircuitContents& contents) {
  FilesState& files = program.circuit.files;
  program.file_list.page_start = 0;
  program.file_list.cursor = 0;
  bool entered = false;
  if (!contents.header_path.empty()) {
    entered = os::change_dir(contents.header_path);
    os::change_dir(files.start_dir.empty() ? "/" : files.start_dir);
  }
  if (entered) {
    files.data_path = contents.header_path;
  } else if (files.no_file_argument || !files.settings_from_file_list) {
    files.data_path = default_data_path(files);
  }
  files.settings_from_file_list = false;
  files.no_file_argument = false;
  if (contents.header_colour >= 0) program.screen.background_colour = contents.header_colour;
}

// Board values that a file gave unusable: one message and key each.
void report_bad_units(Program& program, const Board& board) {
  for (int i = kParamO; i <= kParamM; ++i) {
    if (board.unit_ok[static_cast<std::size_t>(i)]) continue;
    set_message(program.screen, ".MIV has bad unit", board_key(i) + "number. Default",
                "used. Press a key");
    wait_key(program.screen);
    restore_message_area(program.screen);
  }
}

// The records of a read file replace those in memory.
void take_contents(Program& program, CircuitContents& contents) {
  const bool long_parts_list = contents.parts_read && contents.long_parts_list;
  take_circuit_contents(program.circuit, contents);
  if (long_parts_list) program.screen.long_parts_list = true;
}

// Makes SETUP.MIV in the current folder and ends the run: the user starts
// again with it.
[[noreturn]] void make_settings_file(Program& program) {
  const OutputResult written = replace_file("SETUP.MIV", new_settings_file_text(), "");
  assign_message(program.circuit.messages, "",
                 written.ok ? "Made SETUP.MIV" : "Can't make SETUP.MIV", "");
  stop_run(program.screen, kExitSettingsMade);
}

// On the 25-row text screen the message box stands where the exit handler
// puts its own (rows 11 to 15), as it does for the BOARD window.
class TextScreenBox {
 public:
  explicit TextScreenBox(Program& program)
      : screen_(program.screen), window_(program.screen.current_window) {
    if (!screen_.graphics_active) screen_.current_window = kBoardWindow;
  }
  ~TextScreenBox() { screen_.current_window = window_; }
  TextScreenBox(const TextScreenBox&) = delete;
  TextScreenBox& operator=(const TextScreenBox&) = delete;

 private:
  Screen& screen_;
  int window_;
};

bool open_circuit_file(Program& program, std::ifstream& file, std::string& path) {
  const TextScreenBox box(program);
  return open_for_reading(program, file, path, true);
}

// A file that opened but could not be read: in the window the circuit in
// memory stays; before the first circuit is shown the run ends with the
// disc read error, its reason on standard error.
void report_read_error(Program& program, const std::string& path, const InputResult& read) {
  const std::string name = file_name_part(path).substr(0, kMessageLineLength);
  // A file far larger than any circuit is refused before it is read.
  const char* what = read.too_large ? "File too large" : "Disc read error";
  if (!program.screen.graphics_active) {
    {
      const TextScreenBox box(program);
      set_message(program.screen, what, name, "");
      delay_ms(program.screen, 1000);
    }
    std::cerr << "mivo: " << (read.too_large ? "file too large: " : "disc read error in ") << path
              << ": " << std::strerror(read.error_number) << "\n";
    stop_run(program.screen, kExitDiskRead);
  }
  set_message(program.screen, what, name, "Circuit kept");
}

// After a read: the board lines are checked and the parts read, with their
// messages; an error is left on screen for a second.
void check_read_circuit(Program& program) {
  program.parts_window.current = 0;
  program.parts_window.cursor_index = 2;
  program.circuit.parts.parse_mode = true;
  clear_sweep(program.circuit.parts);
  bool error = false;
  if (!check_board_lines(program.circuit.board, program.circuit.board_edit,
                         program.circuit.messages)) {
    show_message(program.screen);
    error = true;
  } else {
    program.circuit.messages.message_code = 0;
    program.circuit.messages.message_lines = {};
    PartsContext context = parts_context(program);
    // A device file's unit taken by the board: the board and parts again.
    if (!parse_parts_list(context) ||
        !take_device_unit(program.circuit, program.screen.current_window == kPartsWindow)) {
      program.circuit.messages.quiet_message = program.circuit.files.file_read_once;
      show_message(program.screen);
      error = true;
    }
  }
  if (error) delay_ms(program.screen, 1000);
  force_restore(program.screen);
  redraw_plot(program);
  program.circuit.files.file_read_once = true;
}

}  // namespace

bool read_circuit_file(Program& program, std::string& path, bool start_graphics_flag) {
  FilesState& files = program.circuit.files;
  program.circuit.layout.interactive = true;
  program.circuit.plot_valid = false;
  program.circuit.board_edit.scroll_offset = 0;
  const std::string file_before = files.current_file;
  const std::string name_before = files.current_name;
  const bool changed_before = files.circuit_changed;
  int retries = 0;
  bool searched = false;
  // Nothing was read: the circuit in memory stays, under its own name.
  auto keep_circuit = [&] {
    files.current_file = file_before;
    files.current_name = name_before;
    files.circuit_changed = changed_before;
    return false;
  };

  for (;;) {
    std::ifstream file;
    if (!open_circuit_file(program, file, path)) {
      if (files.file_read_once || path != files.settings_path || searched) return keep_circuit();
      searched = true;
      const char* path_variable = std::getenv("PATH");
      const std::string found =
          find_settings_file(files, path_variable != nullptr ? path_variable : "",
                             installed_data_folder(files.program_dir), personal_settings_folder());
      if (found.empty()) make_settings_file(program);
      // The file found is the settings file of the run: saves go back to it
      // (or to the personal copy when it cannot be written).
      std::error_code error;
      const std::filesystem::path absolute = std::filesystem::absolute(found, error);
      files.settings_path = error ? found : absolute.lexically_normal().string();
      path = files.settings_path;
      continue;
    }
    files.circuit_changed = false;
    file.close();
    std::string text;
    if (const InputResult read = read_text_file(path, text, kMaxCircuitFileBytes); !read.ok) {
      report_read_error(program, path, read);
      return keep_circuit();
    }

    files.current_name = file_name_part(path);
    const bool settings = is_settings_current(files);
    CircuitContents contents = contents_of(program);
    const ReadOutcome outcome = parse_circuit_text(text, program.circuit.max_points, contents);
    if (settings && contents.header_line) take_settings_header(program, contents);
    if (outcome == ReadOutcome::faulty_board) {
      program.faulty_board_key =
          contents.board_lines <= kBoardParamCount ? board_key(contents.board_lines) : "";
      stop_run(program.screen, kExitFaultyBoard);
    }
    if (contents.board_read && start_graphics_flag && !program.screen.graphics_active) {
      start_graphics(program);
    }
    if (settings && (outcome != ReadOutcome::read || !contents.board_read || retries > 1)) {
      stop_run(program.screen, kExitImproperSettings);
    }
    if (contents.board_read) report_bad_units(program, contents.board);

    if (outcome != ReadOutcome::read || !contents.board_read) {
      {
        const TextScreenBox box(program);
        set_message(program.screen, "Improper Mivo file", "", files.current_name);
        delay_ms(program.screen, 1000);
      }
      // The previous file is no longer proper either.
      if (retries >= 1) return keep_circuit();
      path = files.previous_file;
      if (program.screen.graphics_active) start_graphics_flag = false;
      ++retries;
      continue;
    }

    take_contents(program, contents);
    files.current_file = path;
    if (program.screen.graphics_active) {
      write_file_line(program.screen);
      check_read_circuit(program);
    }
    program.screen.last_key = window_key(files.return_window);
    files.previous_file = files.current_file;
    apply_background(program.screen);
    return true;
  }
}

std::string circuit_text_of(const Program& program, const std::string& first_line) {
  return circuit_text(program.circuit, first_line);
}

SaveOutcome save_circuit(Program& program) {
  FilesState& files = program.circuit.files;
  const std::string entry =
      input_text(program.screen, "Save to <" + files.current_name + ">", "", kEntryFileName);
  const bool cancelled = program.screen.entry.entry_cancelled;
  std::string target;
  if (entry.empty()) {
    target = is_settings_current(files) ? files.settings_path : files.current_file;
  } else {
    target = make_file_name(files, entry);
  }
  // Settings that cannot be written where they were read (an installed copy)
  // go to the user's personal copy, which is found first from then on.
  const bool settings_target = target == files.settings_path;
  if (settings_target) {
    const std::string writable = settings_write_path(files, !cancelled);
    if (!writable.empty()) target = writable;
  }
  if (!disc_has_room(program, target)) return SaveOutcome::failed;
  if (cancelled) {
    files.circuit_changed = false;
    return SaveOutcome::not_saved;
  }

  std::string backup;
  std::error_code error;
  if (std::filesystem::exists(target, error)) {
    const bool same_file = std::filesystem::exists(files.current_file, error) &&
                           std::filesystem::equivalent(target, files.current_file, error);
    if (!same_file || is_settings_current(files)) {
      set_message(program.screen, "File exists!", file_name_part(target), "Over write? Y/N");
      const int key = wait_key(program.screen);
      restore_message_area(program.screen);
      if (key != 'Y' && key != 'y') {
        files.circuit_changed = false;
        return SaveOutcome::not_saved;
      }
    }
    backup = backup_path_for(target);
    if (!backup.empty() && !backup_replaceable(backup)) backup.clear();
  }

  const std::string name = file_name_part(target);
  const bool header = is_settings_file_name(name) || !program.screen.graphics_active;
  const std::string first_line =
      header ? settings_header_line(files.data_path, program.screen.background_colour)
             : comment_first_line(program.circuit.comment_line);
  const OutputResult written = replace_file(target, circuit_text_of(program, first_line), backup);
  if (!written.ok) {
    set_message(program.screen, "Invalid filename", "or disc error",
                "DOS Error " + std::to_string(written.error_number));
    return SaveOutcome::failed;
  }
  files.current_file = target;
  files.current_name = name;
  if (settings_target) files.settings_path = target;
  if (!program.screen.large_smith) write_file_line(program.screen);
  files.circuit_changed = false;
  return SaveOutcome::saved;
}

bool offer_save(Program& program) {
  FilesState& files = program.circuit.files;
  bool error = program.circuit.board_edit.error || program.circuit.errors.parse_error;
  if (!error)
    error = !check_board_lines(program.circuit.board, program.circuit.board_edit,
                               program.circuit.messages);
  if (!error) {
    program.circuit.parts.parse_mode = true;
    PartsContext context = parts_context(program);
    error = !parse_parts_list(context);
  }
  program.circuit.messages.message_code = 0;
  if (error) {
    program.circuit.messages.quiet_message = true;
    set_message(program.screen, "Warning!", files.current_name, "has an error");
    delay_ms(program.screen, 1500);
    restore_message_area(program.screen);
    return true;
  }
  program.circuit.messages.message_lines = {};
  if (!files.circuit_changed) return true;
  program.circuit.messages.quiet_message = true;
  set_message(program.screen, files.current_name, "has been changed", "Save?  Press Y/N");
  int answer = 0;
  while (answer != 'Y' && answer != 'N') {
    const int key = wait_key(program.screen);
    answer = key < 128 ? std::toupper(key) : 0;
  }
  restore_message_area(program.screen);
  if (answer == 'N') return true;
  return save_circuit(program) != SaveOutcome::failed;
}

bool read_command(Program& program) {
  if (!offer_save(program)) return false;
  const std::string entry = input_text(program.screen, "File to read:", "", kEntryFileName);
  if (entry.empty()) return false;
  std::string path = make_file_name(program.circuit.files, entry);
  return read_circuit_file(program, path, false);
}

}  // namespace mivo
