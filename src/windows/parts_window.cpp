// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/parts_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "analysis/node_models.h"
#include "board/board_params.h"
#include "circuit/board_update.h"
#include "files/paths.h"
#include "windows/common_keys.h"
#include "parts/design_variables.h"
#include "parts/device_files.h"
#include "parts/line_models.h"
#include "parts/part_readers.h"
#include "parts/parts_list.h"
#include "parts/values.h"
#include "platform/keys.h"
#include "screen/key_help.h"
#include "screen/line_editor.h"
#include "screen/screen.h"
#include "screen/text_entry.h"
#include "windows/commands/circuit_file.h"
#include "windows/commands/file_dialogues.h"
#include "windows/commands/file_list.h"
#include "windows/layout_rebuild.h"

namespace mivo {

namespace {

constexpr int kTextColumn = 2;
constexpr int kFirstRow = 12;
constexpr int kFirstEditable = 2;
constexpr int kLastNormal = 'i' - 'a';
constexpr int kLastExtendedWithHelp = 'j' - 'a';
constexpr int kLastPart = 'r' - 'a';
constexpr int kCtrlD = 4, kCtrlE = 5, kCtrlN = 14, kCtrlP = 16, kCtrlR = 18;
constexpr int kAltF = 161, kAltR = 147;

bool is_part_character(int key) {
  static constexpr std::string_view kAccepted = "+-., ():\\?!~";
  if (key == key::kOhm || key == key::kDegree || key == key::kParallel || key == key::kMicro) {
    return true;
  }
  if (key <= 0 || key >= 128) return false;
  return std::isalnum(key) != 0 || kAccepted.find(static_cast<char>(key)) != std::string_view::npos;
}

int row_of(int part) { return kFirstRow + part; }

// The last part the current view can reach with the cursor.
int last_reachable(const Screen& screen) {
  if (!screen.long_parts_list) return kLastNormal;
  return screen.key_help_shown ? kLastExtendedWithHelp : kLastPart;
}

void set_current(Program& program, int part, int index) {
  PartsWindowState& window = program.parts_window;
  window.current = part;
  const int length =
      static_cast<int>(program.circuit.parts.parts[static_cast<std::size_t>(part)].text.size());
  window.cursor_index = std::clamp(index, kFirstEditable, std::max(kFirstEditable, length));
  program.screen.parts_cursor_row = row_of(part);
  // The current line is the part that messages of this window concern.
  program.circuit.errors.error_part = part;
}

void show_error(Program& program) {
  if (program.circuit.messages.message_code != 0) show_coded_message(program.screen);
  show_message(program.screen);
}

std::string readout_line(std::string_view label, double value, int code) {
  return format_with_prefix(label, value, code);
}

// A data frequency in the device's unit ("GHz", "Hz"). One so far below the
// unit that it would print as zero (a file in Hz on a GHz board) is shown in
// hertz with the prefix that shows it.
std::string frequency_readout_line(std::string_view label, double value, const std::string& unit) {
  const std::string text = readout_line(label, value, 16);
  const bool shows_zero = text.find_first_of("123456789", label.size()) == std::string::npos;
  if (value == 0 || !shows_zero || !unit.ends_with("Hz") || unit.size() > 3) return text;
  const char prefix = unit.size() == 3 ? unit[0] : ' ';
  return format_frequency(label, value * prefix_multiplier(prefix));
}

// Tab: the extended view a..r on or off.
void toggle_extended_view(Program& program) {
  Screen& screen = program.screen;
  if (program.circuit.layout.extra_parts_used) {
    set_message(program.screen, "Cannot toggle.", "Extra parts used", "in Layout.");
    return;
  }
  if (screen.long_parts_list) set_current(program, 0, kFirstEditable);
  screen.long_parts_list = !screen.long_parts_list;
  screen.key_help_shown = false;
  // The extended window, or the BOARD window under the normal one.
  force_restore(program.screen);
  if (!screen.long_parts_list) draw_parts_window(program, false);
}

void toggle_parts_help(Program& program) {
  Screen& screen = program.screen;
  if (!screen.key_help_shown && program.parts_window.current > kLastExtendedWithHelp) {
    set_current(program, 0, kFirstEditable);
  }
  screen.key_help_shown = !screen.key_help_shown;
  if (screen.key_help_shown) {
    show_key_help(program.screen);
  } else {
    force_restore(program.screen);
  }
}

void edit_comment(Program& program) {
  program.screen.entry.preset_mode = true;
  program.screen.entry.preset = program.circuit.comment_line;
  program.circuit.comment_line = input_text(program.screen, "Enter note", "", 86);
  program.screen.entry.preset_mode = false;
}

// A device read that rewrote the fd line redraws the BOARD window, unless
// the long parts list covers it.
void show_board_if_changed(Program& program) {
  DeviceReaderState& reader = program.circuit.devices.reader;
  if (!reader.board_redraw_pending) return;
  reader.board_redraw_pending = false;
  if (!program.screen.long_parts_list && !program.screen.key_help_shown) {
    draw_window(program.screen, kBoardWindow);
  }
}

// The device comment in a box over the part lines or the BOARD window,
// away from the part it belongs to.
void show_device_comment(Program& program, int part_index) {
  const std::string& comment = program.circuit.devices.reader.device_comment;
  const int top = part_index >= 'n' - 'a' ? 11 : 25;
  draw_frame(program.screen, 1, top, 24, top + 5, 12, 5, 1);
  write_text(program.screen, 3, top + 1, 13, comment.substr(0, 21));
  for (std::size_t at = 21, row = static_cast<std::size_t>(top) + 2; at < comment.size();
       at += 22, ++row) {
    write_text(program.screen, 2, static_cast<int>(row), 13, comment.substr(at, 22));
  }
  if (top == 11) program.screen.parts_redraw_pending = true;
  program.circuit.messages.message_box_shown = true;
}

// F1..F4: the list must read before the window is left.
bool may_leave(Program& program) {
  restore_message_area(program.screen);
  program.circuit.messages.message_code = 0;
  program.circuit.messages.message_lines = {};
  program.circuit.parts.parse_mode = true;
  PartsContext context = parts_context(program);
  DeviceReaderState& reader = program.circuit.devices.reader;
  reader.singular_rows = 0;
  bool ok = parse_parts_list(context);
  // A device named its frequency unit and the fd line took it: the board is
  // read again in that unit, and every part with it.
  if (ok) ok = take_device_unit(program.circuit, program.screen.current_window == kPartsWindow);
  show_board_if_changed(program);
  if (ok) {
    if (reader.singular_rows > 0) {
      set_message(program.screen, "Warning!", "indef part has", "singular matrix");
      show_message(program.screen);
    }
    return true;
  }
  program.circuit.layout.interactive = true;
  const int failing = std::max(program.circuit.errors.error_part, 0);
  set_current(program, failing, kFirstEditable);
  show_message(program.screen);
  return false;
}

}  // namespace

void show_part_readout(Program& program, int part_index, bool comment_key) {
  PartRecord& part = program.circuit.parts.parts[static_cast<std::size_t>(part_index)];
  PartsList& list = program.circuit.parts;
  list.parse_mode = true;
  program.circuit.errors.parse_error = false;
  // Only what this read reports is shown, and "Dispersion!" compares with
  // the impedance this read asked the synthesis for (none for a bare "?").
  program.circuit.messages.message_code = 0;
  program.circuit.messages.message_lines = {};
  program.circuit.models.synthesis_target = 0;
  DeviceReaderState& reader = program.circuit.devices.reader;
  reader.device_comment.clear();
  reader.frequency_spec = true;
  part.changed = true;
  release_sweep_if(list, part_index);
  part.type_letter = type_letter(part);
  program.circuit.errors.error_type_letter = part.type_letter;

  PartsContext context = parts_context(program);
  bool read = false;
  switch (part.type_letter) {
    case 't':
    case 'q': read = read_line_part(context, part_index); break;
    case 'c': read = read_cline_part(context, part_index); break;
    case 'd':
    case 'i':
      // An indef part is read as a plain device here; the store is read
      // again in full when the window is left.
      empty_device_store(list, program.circuit.devices);
      read = read_device_part(context, part_index, false);
      show_board_if_changed(program);
      break;
    default: beep(program.screen); return;
  }
  if (!read) {
    part.valid = false;
    program.circuit.errors.error_part = part_index;
    show_error(program);
    return;
  }
  if (part.type_letter == 'd' || part.type_letter == 'i') {
    program.circuit.errors.error_part = part_index;
    if (comment_key && !reader.device_comment.empty()) {
      show_device_comment(program, part_index);
      return;
    }
    if (!reader.frequency_spec) {
      show_information(program.screen, "", "No frequency spec.", "");
      return;
    }
    std::string unit_line = "Freq unit " + reader.device_unit;
    if (!reader.reference_note.empty()) unit_line += " " + reader.reference_note;
    show_information(
        program.screen,
        frequency_readout_line("Lo_F ", reader.device_low_frequency, reader.device_unit),
        frequency_readout_line("Hi_F ", reader.device_high_frequency, reader.device_unit),
        unit_line);
    return;
  }
  const Board& board = program.circuit.board;
  std::string lines[3];
  const bool advanced = is_advanced(part);
  if (part.type_letter == 'c') {
    if (advanced) {
      double epsilon = board.er;
      if (!board.not_microstrip) {
        const double even = part.model.model_eeff;
        const double odd = part.model.model_eeff_odd;
        epsilon = mode_average_permittivity(even, odd);
      }
      lines[0] = readout_line(" Ze: ", part.z_value, 1);
      lines[1] = readout_line(" Zo: ", part.z_value_2, 1);
      lines[2] = readout_line(
          "l : ", std::sqrt(epsilon) * part.line_length * 360 / board.wavelength_fd, 17);
    } else {
      lines[0] = readout_line("l : ", part.length, 8);
      lines[1] = readout_line("w : ", part.width, 8);
      lines[2] = readout_line("s : ", part.line_offset - part.width, 8);
    }
  } else if (advanced) {
    lines[0] = readout_line(" Z : ", part.z_value, 1);
    lines[1] = readout_line("l : ", part.wavelengths * 360, 17);
    lines[2] = readout_line("Sd : ", board.skin_depth, 8);
  } else {
    lines[0] = readout_line("l : ", part.length, 8);
    lines[1] = readout_line("w : ", part.width, 8);
    lines[2] = readout_line("mt: ", board.mt, 8);
  }
  // A design variable's range, in the value's own unit and prefix.
  if (const MarkScan scan = scan_design_marks(part.text, part.type_letter); !scan.marks.empty()) {
    const DesignMark& mark = scan.marks.front();
    char range[64];
    std::snprintf(range, sizeof range, "Variable %g to %g", mark.low, mark.high);
    lines[2] = range + std::string(mark.unit_text.empty() ? "" : " ") + mark.unit_text;
  }
  // With the discontinuity models on, a placed line names the models at the
  // two ends of its first placement.
  if (part.type_letter != 'c' && discontinuity_models_on(board) && part.use_count > 0) {
    for (const Net* net = program.circuit.layout.store.first_net; net != nullptr; net = net->next) {
      if (net->part != &part) continue;
      if (std::string ends = line_end_models(*net, board); !ends.empty()) lines[2] = ends;
      break;
    }
  }
  if (!board.not_microstrip && program.circuit.models.synthesis_target > 0 &&
      part.z_value / program.circuit.models.synthesis_target < 0.99 && part.type_letter != 'c') {
    lines[2] = "Dispersion!";
  }
  program.circuit.errors.error_part = part_index;
  show_information(program.screen, lines[0], lines[1], lines[2]);
}

void write_part_line(Program& program, int part, int colour) {
  const std::string& text = program.circuit.parts.parts[static_cast<std::size_t>(part)].text;
  std::string line = text + " ";
  line.resize(22, ' ');
  write_text(program.screen, kTextColumn, row_of(part), colour, line);
}

void draw_parts_window(Program& program, bool extended) {
  draw_frame(program.screen, 1, 11, 24, extended ? 30 : 21, 14, kPartsWindow, 1);
  if (program.screen.current_window == kPartsWindow) show_window_key(program.screen, 15);
  const int last = extended ? kLastPart : kLastNormal;
  for (int part = 0; part <= last; ++part) write_part_line(program, part, 7);
}

void run_parts_window(Program& program) {
  PartsWindowState& window = program.parts_window;
  Screen& screen = program.screen;
  draw_parts_window(program, screen.long_parts_list);
  if (screen.key_help_shown) show_key_help(program.screen);
  if (window.message_on_entry) {
    window.message_on_entry = false;
    show_message(program.screen);
  }
  set_current(program, window.current, window.cursor_index);

  for (;;) {
    program.screen.entry.preset_mode = false;
    if (program.circuit.errors.error_column_valid) {
      window.cursor_index = program.circuit.errors.error_column;
      program.circuit.errors.error_column_valid = false;
    }
    PartRecord& part = program.circuit.parts.parts[static_cast<std::size_t>(window.current)];
    // During a replay the window acts on the key that sends it to another
    // window (F3 would only bring it back here, for ever).
    int key = screen.last_key;
    const bool replayed_key = !program.circuit.layout.interactive && key != key::kF3 &&
                              ((key >= key::kF1 && key <= key::kF4) || key == key::kEsc);
    if (!replayed_key) {
      blink_cursor(program.screen, kTextColumn + window.cursor_index, row_of(window.current), 7);
      key = wait_key(program.screen);
      if (key == 0) continue;  // a key without a code is ignored
    }

    bool leave = false;
    const bool typed = is_part_character(key);
    const bool edit_key = typed || key == key::kBackspace || key == key::kIns || key == key::kDel ||
                          key == key::kHome || key == key::kEnd || key == key::kLeft ||
                          key == key::kRight;
    if (edit_key) {
      const LineEditLimits limits{21, kFirstEditable, kFirstEditable};
      const LineEditResult result =
          edit_line_text(part.text, window.cursor_index, key, typed, screen.insert_mode, limits);
      if (result.changed) {
        part.changed = true;
        program.circuit.files.circuit_changed = true;
        write_part_line(program, window.current, 7);
      }
      if (result.too_long) {
        assign_message(program.circuit.messages, "", "Line too long", "");
        program.circuit.errors.error_part = window.current;
        show_message(program.screen);
      }
      continue;
    }
    switch (key) {
      case key::kEnter: {
        restore_message_area(program.screen);  // the box must not cover the new line
        const int next = window.current >= last_reachable(screen) ? 0 : window.current + 1;
        set_current(program, next, kFirstEditable);
        break;
      }
      case key::kUp:
      case key::kDown: {
        restore_message_area(program.screen);
        const int next = window.current + (key == key::kUp ? -1 : 1);
        if (next < 0 || next > last_reachable(screen)) {
          beep(program.screen);
        } else {
          set_current(program, next, window.cursor_index);
        }
        break;
      }
      case '=':
        restore_message_area(program.screen);  // also a comment box still on screen
        show_part_readout(program, window.current, false);
        break;
      case kCtrlD: {
        // The device read-out; other parts have none under this key.
        const char letter = type_letter(part);
        if (letter != 'd' && letter != 'i') {
          beep(program.screen);
          break;
        }
        restore_message_area(program.screen);
        show_part_readout(program, window.current, true);
        break;
      }
      case key::kF10:
        restore_message_area(program.screen);
        toggle_parts_help(program);
        break;
      case key::kTab:
        restore_message_area(program.screen);
        toggle_extended_view(program);
        break;
      case kCtrlN:
        restore_message_area(program.screen);
        edit_comment(program);
        break;
      case key::kF1:
      case key::kF2:
      case key::kF3:
      case key::kF4:
        leave = may_leave(program);
        // A part in use was read again: the layout is rebuilt with its new
        // size, unless the BOARD window, about to rebuild it, is next.
        if (leave && program.circuit.parts.replay_pending &&
            !(program.circuit.board_edit.board_changed && key == key::kF4)) {
          start_replay(program);
        }
        break;
      case key::kEsc:
        // Confirmed or not, the window is left: a cancelled exit comes back
        // through the main loop with F3.
        confirm_exit(program);
        leave = true;
        break;
      case kCtrlR:
      case kAltR:
        restore_message_area(program.screen);
        // A file read sends the window round the main loop to its return
        // window, by way of the replay of its layout when it has one.
        leave = read_command(program);
        if (leave && program.circuit.parts.replay_pending) start_replay(program);
        break;
      case kCtrlP:
      case kAltF:
        restore_message_area(program.screen);
        enter_data_path(program);
        break;
      case kCtrlE:
        restore_message_area(program.screen);
        erase_circuit(program);
        draw_window(program.screen, kLayoutWindow);
        program.circuit.files.circuit_changed = true;
        break;
      case key::kF8: leave = show_file_list(program, kPartsWindow); break;
      default:
        restore_message_area(program.screen);
        if (!handle_common_key(program, key, leave)) beep(program.screen);
        break;
    }
    if (leave) break;
  }
}

}  // namespace mivo
