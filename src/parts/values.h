// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers with engineering prefixes and unit letters: finding them in a
// parts-list line, reading them, and turning values back into short text for
// the message box, the read-outs and the circuit file.
#pragma once

#include <string>
#include <string_view>

#include "messages/message_state.h"

namespace mivo {

// The prefix letters from exa down to atto; index 7 (1-based) is the blank,
// which is a real entry with multiplier 1. Byte 230 is the CP437 micro sign.
inline constexpr std::string_view kPrefixTable = "EPTGMk m\xE6npfa";

// Multiplier of a prefix character: 1e18 for 'E' down to 1e-18 for 'a'; a
// blank or any character that is not in the table gives 1.0.
double prefix_multiplier(char c);

// Character classes of the number syntax.
bool is_number_char(char c);      // + , - . 0..9 ?
bool is_value_char(char c);       // + , - . 0..9 (kept in the number text)
bool is_prefix_letter(char c);    // E G M P T a f k m n p µ (not the blank)
bool is_unit_letter(char c);      // H S Y Z h m s y z Ω °
bool is_after_unit_char(char c);  // blank ! + , - . 0..9 ?

// Decimal conversion shared by the readers: an optional sign, digits with at
// most one decimal point and, when allow_exponent is set, an exponent (E or e,
// optional sign, digits). On success stores the value and returns true; on
// failure returns false with fail_position the 1-based index of the first
// character that could not be used (length + 1 when the text ended too soon).
// A result that is not finite (such as 1e400) fails at the exponent letter.
bool convert_decimal(std::string_view text, bool allow_exponent, double& value, int& fail_position);

// 1-based position of the first character of the n-th number in text (cut to
// 22 characters), or 0. Parenthesised words are a comment and hold no numbers.
// When the number is absent and errors.missing_number_quiet is clear, sets
// parse_error and message line 2 "Number is missing".
int find_number(std::string_view text, int n, MessageState& messages, ErrorState& errors);

// The result of reading one number of a part line.
struct PartValue {
  double value = 0.0;       // number x prefix multiplier (x 1000 for the unit m)
  std::string number_text;  // the value characters collected, or "1.0" for a bare sweep
  char unit = '?';          // unit letter, '?' when nothing follows the number
  char prefix = ' ';        // prefix letter applied, blank otherwise
  bool swept = false;       // a '?' stood in the number
  int unit_column = 0;      // 1-based position of the unit candidate in the line
};

// Reads the n-th number (1, 2 or 3) of a part line. text is the part's text
// (label letter at position 1); type_letter ('t', 'q', 'c', 'x', 'a') selects
// the unit checks and the message; part_index (0..17) is recorded in
// errors.error_part on failure. parts_window_active tells whether the PARTS
// window is the current window (coded messages are set only then).
// On failure parse_error is set and the value is unspecified.
PartValue read_part_value(std::string_view text, char type_letter, int n, int part_index,
                          bool parts_window_active, MessageState& messages, ErrorState& errors);

// The first number of a plot-window line and everything after it, read as
// one plain number. line_index is recorded in errors.error_part on failure.
struct PlainNumber {
  double value = 0.0;
  std::string display_text;  // the cleaned number text, at most 8 characters
  bool ok = false;
};
PlainNumber read_plain_number(std::string_view line, int line_index, MessageState& messages,
                              ErrorState& errors);

// lead followed by x with a prefix and the unit text chosen by code:
// 1 ohms, 8 a length held in mm, 13 dB, 14 and 17 degrees, 15 " :1", 16 a bare
// number, 18 and above fixed layouts of a bare number, 31 ohms of at least
// milli. Example: ("w : ", 0.5, 8) gives "w : 0.5000 mm".
std::string format_with_prefix(std::string_view lead, double x, int code);

// lead followed by a frequency in hertz with the prefix (p to E) that puts
// it from 1 to 999.99, five significant digits and "Hz": ("Hi_F ", 20)
// gives "Hi_F 20.000 Hz", ("", 1.5e9) "1.5000 GHz".
std::string format_frequency(std::string_view lead, double hz);

// Number text of the circuit file and the board lines: code 1 (and any code
// not named) 8 wide with 6 - e decimals, code 2 10 wide with 7 - e, code 11
// 12 wide with 10 - e, code 12 exponent form with 4 significant digits and a
// two-digit exponent. Example: (0.0003, 12) gives " 3.000E-04".
std::string format_value(double x, int code);

// Impedance in ohms from a value and its unit letter (ohms, siemens, or
// normalised to zd as z or y); false for a unit that is not an impedance unit.
bool impedance_from_unit(double v, char unit, double zd, double& z);

}  // namespace mivo
