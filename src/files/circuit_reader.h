// SPDX-License-Identifier: GPL-3.0-or-later
// The circuit-file grammar: turns the bytes of a .MIV file into the records
// it describes (first line, board, plot key, parts list texts, stored
// S-parameters, layout keystrokes). Knows nothing of the screen; the caller
// (read_circuit_file) decides what follows from the outcome.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/goals.h"
#include "analysis/plot_key.h"
#include "analysis/point_results.h"
#include "board/board.h"
#include "layout/layout_model.h"
#include "parts/part_record.h"

namespace mivo {

inline constexpr std::size_t kCommentLineLength = 86;

// The records a file may replace. The caller fills them with what is in
// memory before the read, so that a section the file lacks leaves its record
// as it was; each section that is present replaces its record.
struct CircuitContents {
  // First line.
  std::string comment_line;  // free text of line 1, up to 86 characters
  bool header_line = false;  // line 1 begins with a backslash or "{"
  std::string header_path;   // columns 2..68, trailing blanks and '/' removed
  int header_colour = -1;    // columns 76..78 when they read as 0..7, else -1

  Board board;
  bool board_read = false;  // a complete board section of 17 lines was read
  int board_lines = 0;      // board lines counted when the section ended

  PlotKey plot_key;
  bool key_read = false;

  std::array<std::string, kPartCount> part_texts{};  // each the part's `text`
  bool parts_read = false;
  bool long_parts_list = false;  // a part after i is not empty

  PointResults results;
  bool plot_valid = false;
  bool s_read = false;

  std::vector<Keystroke> keystrokes;
  bool circuit_read = false;

  std::vector<std::string> goal_lines;   // the goal section as typed, faulty lines too
  std::vector<Goal> goals;               // the sound ones, at most kMaxGoals
  std::vector<std::string> goal_faults;  // lines of it that did not read, with why
  bool goals_read = false;
  bool keystrokes_overflowed = false;  // more than 999 keystroke lines
};

enum class ReadOutcome {
  read,          // the file is a proper circuit file
  no_section,    // no line begins with a backslash
  improper,      // an unknown section letter, or a section before the board
  faulty_board,  // the board section has a line out of order, or not 17 lines
};

// Reads the whole file text into contents. max_points bounds the data lines
// of the S-parameter section; the result cells are sized to max_points + 1.
ReadOutcome parse_circuit_text(std::string_view text, int max_points, CircuitContents& contents);

// The first line of a file (without its line end), as the reader sees it.
std::string first_line_of(std::string_view text);

}  // namespace mivo
