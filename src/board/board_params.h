// SPDX-License-Identifier: GPL-3.0-or-later
// The board parameters as data: their defaults, the parser that turns a
// board line into a value (for the circuit-file reader and for the BOARD
// window's check), the derived quantities and the board-type toggle.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "board/board.h"
#include "messages/message_state.h"

namespace mivo {

enum class BoardParseMode {
  file,  // reading a circuit file: nothing is rejected, a bad value gets its default
  edit,  // checking the BOARD window's lines: a bad line is rejected and nothing stored
};

// The 3-character key of parameter i (1..17), such as "zd " or "h  ".
std::string board_key(int index);

// Resets every parameter of the board to its default value and line, with
// the flags and values that follow from them (fd in GHz, microstrip, HPGL
// output). The derived quantities are left to compute_board_derived.
void set_board_defaults(Board& board);

// Parses the line buffer as parameter index (2..17, or vd, vp). In file mode the buffer
// is the file line less its first character; in edit mode it is the board
// line itself. Rebuilds board_line, sets unit_ok and stores the value; an
// edit-mode rejection instead sets window.error with window.error_column and
// window.error_row, and leaves the line and the value as they were.
// Storing r rewrites the resolution texts of the coded messages.
// Returns true when the line was accepted as written.
bool parse_board_line(Board& board, BoardEditState& window, MessageState& messages, int index,
                      BoardParseMode mode, std::string_view line_buffer);

// Parses the lines zd..m, vd and vp in edit mode and stops at the first
// rejection. On a rejection sets message lines 2 and 3 to "Bad value or unit"
// and "in " + key (for a via pad not larger than its drill, "Via pad must be"
// and "wider than vd") and returns false (the window then shows the box and
// moves the cursor to window.error_column, window.error_row when that row is
// visible). Clears window.line_edited.
bool check_board_lines(Board& board, BoardEditState& window, MessageState& messages);

// Recomputes the quantities derived from the board parameters: layout unit,
// Manhattan sizes, the limited connector separation, the port-line width and
// its half widths, skin depth, surface resistance and the wavelength at fd.
// The port-line width of a non-Manhattan board is synthesised for zd (with
// its own model state, so the parts' synthesis state is left alone); a range
// error there leaves its coded message pending in messages (no parse_error).
// Every part depends on the board, so mark_parts_for_recomputation (when
// given) is called at the end: the caller passes the parts list's marking.
void compute_board_derived(Board& board, MessageState& messages, ErrorState& errors,
                           const std::function<void()>& mark_parts_for_recomputation = {});

// Cycles the board type microstrip -> Manhattan -> stripline -> microstrip,
// updating the flags, the t line's digit and window.board_changed. The
// window writes board_type_text afterwards.
void toggle_board_type(Board& board, BoardEditState& window);

// The type text of the BOARD window: "Tab  Microstrip", "Tab  Stripline "
// or "Tab  Manhattan ".
std::string_view board_type_text(int board_type);

// The dm setting as the BOARD window's last line shows it: "dm     0 off",
// "dm     1 on", or "dm 1 microstrip only" on a board of another type.
std::string discontinuity_line(const Board& board);
// The dm line of a circuit file ("dm     1   {...}"); empty when dm is off,
// so that such a file reads and writes as one without the setting.
std::string discontinuity_file_line(const Board& board);
// Reads the value of a file's dm line (the line less its key): 1 turns the
// models on, anything else leaves them off. False when it is not a number.
bool parse_discontinuity_line(Board& board, std::string_view value_text);
// Switches dm between 0 and 1 and marks the board changed.
void toggle_discontinuity_models(Board& board, BoardEditState& window);
// The models apply: dm is 1 and the board is microstrip.
bool discontinuity_models_on(const Board& board);

// "0402", "0603", "0805" or "1206".
std::string_view footprint_name(Footprint footprint);
// One of those four names; false for anything else.
bool parse_footprint(std::string_view text, Footprint& footprint);
// The fp line as the BOARD window shows it: "fp  0603 footprint".
std::string footprint_line(const Board& board);
// Reads the value of a file's fp line (the line less its key); a name that
// is none of the four leaves the default. False when it is not one.
bool parse_footprint_line(Board& board, std::string_view value_text);
// Space on the fp line: 0402, 0603, 0805, 1206 and round again.
void cycle_footprint(Board& board, BoardEditState& window);

// The file line of a setting after m (dm, fp, vd, vp), or empty when the
// setting has its default, so that a file without them reads and writes as
// before.
std::string setting_file_line(const Board& board, int index);
// The key of the setting a board-section line after m starts with (its first
// character c and the rest of the line), or 0 when it is none of them.
int setting_of_line(unsigned char c, std::string_view rest);
// dm, fp, vd and vp at their defaults; vd and vp alone.
void set_fab_defaults(Board& board);
void set_via_defaults(Board& board);
// A via's pad must ring its hole.
bool via_pad_rings_drill(const Board& board);

}  // namespace mivo
