// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/board_window.h"

#include <algorithm>
#include <string_view>

#include "board/board_params.h"
#include "circuit/board_update.h"
#include "windows/common_keys.h"
#include "parts/parts_list.h"
#include "platform/keys.h"
#include "screen/key_help.h"
#include "screen/screen.h"
#include "windows/layout_rebuild.h"

namespace mivo {

namespace {

constexpr int kFirstRow = 23;
constexpr int kLastRow = 28;
constexpr int kFirstColumn = 5;
constexpr int kLastColumn = 17;
constexpr int kMaxScroll = kLastBoardSetting - 9;  // the last row shows vp
constexpr int kTypeRow = 29;

// The characters a board line takes: digits, sign, point, comma, blank and
// the prefix and unit letters.
bool is_board_character(int key) {
  static constexpr std::string_view kAccepted = "0123456789.,- +EPTGMkmnpfaHze";
  if (key == key::kMicro || key == key::kOhm) return true;
  return key > 0 && key < 128 && kAccepted.find(static_cast<char>(key)) != std::string_view::npos;
}

// The parameter index shown in a window row.
int parameter_of_row(const BoardEditState& window, int row) {
  return row - 19 + window.scroll_offset;
}

bool on_dm_row(const BoardEditState& window) {
  return parameter_of_row(window, window.edit_row) == kSettingDm;
}

bool on_fp_row(const BoardEditState& window) {
  return parameter_of_row(window, window.edit_row) == kSettingFp;
}

// dm and fp are chosen, not typed.
bool on_text_row(const BoardEditState& window) { return !on_dm_row(window) && !on_fp_row(window); }

void write_board_line(Program& program, int row) {
  const int index = parameter_of_row(program.circuit.board_edit, row);
  if (index == kSettingDm || index == kSettingFp) {
    // Cleared first: the line's length changes with the setting.
    clear_cells(program.screen, 0, 1, row - 1, 22, row - 1);
    const Board& board = program.circuit.board;
    write_text(program.screen, 2, row, 7,
               index == kSettingDm ? discontinuity_line(board) : footprint_line(board));
    return;
  }
  write_text(program.screen, 2, row, 7, program.circuit.board.board_line[index] + " ");
}

void write_type_text(Program& program) {
  write_text(program.screen, 2, kTypeRow, 7, board_type_text(program.circuit.board.board_type));
}

void draw_board_lines(Program& program) {
  for (int row = kFirstRow; row <= kLastRow; ++row) {
    clear_cells(program.screen, 0, 1, row - 1, 22, row - 1);
    write_board_line(program, row);
  }
  if (program.screen.key_help_shown && program.screen.current_window == kBoardWindow) {
    show_key_help(program.screen);  // the help follows the parameters on view
  }
}

// Runs the check after an edit; on a rejection shows the message and puts the
// cursor on the fault when its row is on view. Returns true when all lines read.
bool check_lines(Program& program) {
  BoardEditState& window = program.circuit.board_edit;
  restore_message_area(program.screen);
  const bool accepted = check_board_lines(program.circuit.board, window, program.circuit.messages);
  // The row being left shows the line as it now reads, also when a later
  // line is the one at fault.
  write_board_line(program, window.edit_row);
  if (accepted) return true;
  if (window.error_row >= kFirstRow && window.error_row <= kLastRow) {
    window.edit_row = window.error_row;
    window.edit_column = std::clamp(window.error_column, kFirstColumn, kLastColumn);
  }
  show_message(program.screen);
  return false;
}

int end_column(const Program& program) {
  const int index =
      parameter_of_row(program.circuit.board_edit, program.circuit.board_edit.edit_row);
  if (index == kSettingDm || index == kSettingFp) return kFirstColumn;
  return std::min(static_cast<int>(program.circuit.board.board_line[index].size()) + 2,
                  kLastColumn);
}

void move_up(Program& program) {
  BoardEditState& window = program.circuit.board_edit;
  if (window.line_edited && !check_lines(program)) return;
  if (window.edit_row > kFirstRow) {
    --window.edit_row;
  } else if (window.scroll_offset > 0) {
    --window.scroll_offset;
    draw_board_lines(program);
  } else {
    beep(program.screen);
  }
}

void move_down(Program& program, bool wrap) {
  BoardEditState& window = program.circuit.board_edit;
  if (window.line_edited && !check_lines(program)) return;
  if (window.edit_row < kLastRow) {
    ++window.edit_row;
  } else if (window.scroll_offset < kMaxScroll) {
    ++window.scroll_offset;
    draw_board_lines(program);
  } else if (wrap) {
    window.edit_row = kFirstRow;
    window.scroll_offset = 0;
    draw_board_lines(program);
  } else {
    beep(program.screen);
  }
}

// Edits the current line with one key; returns false for keys it does not know.
bool edit_line(Program& program, int key) {
  BoardEditState& window = program.circuit.board_edit;
  if (!on_text_row(window)) {
    // dm and fp are no text: space steps the setting, 0 and 1 also set dm;
    // other characters are refused.
    Board& board = program.circuit.board;
    const bool dm = on_dm_row(window);
    const bool set = dm && ((key == '0' && board.dm == 1) || (key == '1' && board.dm != 1));
    if (key == ' ' || set) {
      if (dm) {
        toggle_discontinuity_models(board, window);
      } else {
        cycle_footprint(board, window);
      }
      program.circuit.files.circuit_changed = true;
      write_board_line(program, window.edit_row);
      return true;
    }
    if (dm && (key == '0' || key == '1')) return true;
    if (is_board_character(key)) {
      beep(program.screen);
      return true;
    }
    return key == key::kIns || key == key::kBackspace || key == key::kDel || key == key::kHome ||
           key == key::kEnd || key == key::kLeft || key == key::kRight;
  }
  std::string& line = program.circuit.board.board_line[parameter_of_row(window, window.edit_row)];
  const auto position = static_cast<std::size_t>(window.edit_column - 2);  // 0-based
  auto remove_at = [&line](std::size_t at) {
    if (at < line.size()) line.erase(at, 1);
  };
  if (is_board_character(key)) {
    window.line_edited = true;
    if (!program.screen.insert_mode) remove_at(position);
    if (line.size() < position) line.resize(position, ' ');
    line.insert(position, 1, static_cast<char>(key));
    window.edit_column = std::min(window.edit_column + 1, kLastColumn);
    return true;
  }
  switch (key) {
    case key::kIns: program.screen.insert_mode = !program.screen.insert_mode; return true;
    case key::kBackspace:
      if (window.edit_column <= kFirstColumn) return true;
      --window.edit_column;
      remove_at(position - 1);
      window.line_edited = true;
      return true;
    case key::kDel:
      remove_at(position);
      window.line_edited = true;
      return true;
    case key::kHome: {
      const std::size_t start = line.find_first_not_of(' ', 2);
      window.edit_column = start == std::string::npos ? kFirstColumn : static_cast<int>(start) + 2;
      window.edit_column = std::clamp(window.edit_column, kFirstColumn, kLastColumn);
      return true;
    }
    case key::kEnd: window.edit_column = end_column(program); return true;
    case key::kLeft:
      if (window.edit_column > kFirstColumn) --window.edit_column;
      return true;
    case key::kRight:
      if (window.edit_column < kLastColumn) ++window.edit_column;
      return true;
    default: return false;
  }
}

// F1..F3: every line must read; a changed board is recomputed and every
// part is read again on it, and a part that no longer reads keeps the window.
bool may_leave(Program& program) {
  if (!check_lines(program)) return false;
  BoardEditState& window = program.circuit.board_edit;
  if (!window.board_changed) return true;
  MessageState& messages = program.circuit.messages;
  messages.message_code = 0;
  messages.message_lines = {};
  recompute_board(program.circuit);
  if (messages.message_code != 0) {
    // The connector lines (of impedance zd) cannot be made on this board.
    load_coded_message(messages, ' ');
    show_message(program.screen);
    return false;
  }
  PartsContext context = parts_context(program);
  program.circuit.parts.parse_mode = true;
  if (!parse_parts_list(context)) {
    // The fault lies in the board, not at a place in the part's line.
    program.circuit.errors.error_column_valid = false;
    show_message(program.screen);
    return false;
  }
  // The layout is rebuilt on the new board (its end clears board_changed).
  start_replay(program);
  return true;
}

}  // namespace

void draw_board_window(Program& program) {
  draw_frame(program.screen, 1, 22, 24, 30, 9, kBoardWindow, 1);
  if (program.screen.current_window == kBoardWindow) show_window_key(program.screen, 15);
  for (int row = kFirstRow; row <= kLastRow; ++row) write_board_line(program, row);
  write_type_text(program);
}

void run_board_window(Program& program) {
  BoardEditState& window = program.circuit.board_edit;
  draw_board_window(program);
  for (;;) {
    window.edit_column = std::min(window.edit_column, end_column(program));
    window.edit_column = std::max(window.edit_column, kFirstColumn);
    window.error = false;
    blink_cursor(program.screen, window.edit_column, window.edit_row, 7);
    const int key = wait_key(program.screen);
    if (key == 0) continue;  // a key without a code is ignored
    if (key != key::kEsc) restore_message_area(program.screen);

    bool leave = false;
    if (key == key::kF4 || edit_line(program, key)) {
      // an edit, or F4: the window stays as it is
    } else if (key == key::kUp) {
      move_up(program);
    } else if (key == key::kDown || key == key::kEnter) {
      move_down(program, key == key::kEnter);
    } else if (key == key::kTab) {
      toggle_board_type(program.circuit.board, window);
      program.circuit.files.circuit_changed = true;
      write_type_text(program);
      // dm's line says whether the board takes the models.
      for (int row = kFirstRow; row <= kLastRow; ++row) {
        if (parameter_of_row(window, row) == kSettingDm) write_board_line(program, row);
      }
    } else if (key >= key::kF1 && key <= key::kF3) {
      leave = may_leave(program);
    } else if (!handle_common_key(program, key, leave)) {
      beep(program.screen);
    }

    if (on_text_row(window)) {
      std::string& line =
          program.circuit.board.board_line[parameter_of_row(window, window.edit_row)];
      if (line.size() > 16) {
        assign_message(program.circuit.messages, "", "Line too long", "");
        show_message(program.screen);
        line.pop_back();
      }
    }
    if (window.line_edited) {
      write_board_line(program, window.edit_row);
      window.board_changed = true;
      program.circuit.files.circuit_changed = true;
    }
    if (leave) break;
  }
  if (program.screen.long_parts_list || program.screen.key_help_shown) {
    draw_window(program.screen, kPartsWindow, program.screen.long_parts_list);
  }
}

}  // namespace mivo
