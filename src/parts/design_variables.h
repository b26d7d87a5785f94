// SPDX-License-Identifier: GPL-3.0-or-later
// Design variables in a part line: a value followed at once by "~" (with an
// optional range "~LO:HI" in the value's own unit and prefix) is one that the
// tuner, the optimiser and the yield estimate may change. The readers read the
// line with the marks taken out; the marks stay in the text as typed.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

// One "~" mark of a part line and the number it follows. Positions are
// 0-based offsets into the part text.
struct DesignMark {
  std::size_t number_begin = 0;  // the number as written (with its sign)
  std::size_t number_end = 0;
  std::size_t mark_begin = 0;  // the "~"
  std::size_t mark_end = 0;    // past the range, or past the "~" without one
  int value_index = 0;         // 1-based: which number of the line
  double number = 0;           // as written, in the value's own prefix and unit
  double low = 0;              // the range in the same unit and prefix
  double high = 0;
  bool has_range = false;  // the range was typed, not half to twice
  std::string unit_text;   // what stands between the number and the "~"
};

// The marks of one part line, or why they cannot stand.
struct MarkScan {
  std::vector<DesignMark> marks;
  std::array<std::string, 2> error{};  // message lines, empty when ok
  int error_column = 0;                // 1-based, 0 when unknown
  bool ok() const { return error[0].empty(); }
};

// Finds and checks the marks of a part text (label letter at position 1);
// type_letter is the part's type. Refuses a mark on a device or indef part,
// after something that is not a number, on a "?" value, and a range that
// does not hold the value, is not LO < HI, or crosses zero where the value
// must keep its sign (every type but the transformer and the attenuator).
MarkScan scan_design_marks(std::string_view text, char type_letter);

// The text with every "~" and its range taken out, as the readers read it.
std::string without_design_marks(std::string_view text);

// The 1-based column of text that column of without_design_marks(text)
// stands for, so that a reader's refusal points into the line as typed.
int column_with_marks(std::string_view text, int column);

// number written in at most `significant` significant digits without an
// exponent, trailing zeros dropped; a leading "+" is kept when like_text
// began with one. Example: (70.7107, 4, "60") gives "70.71".
std::string design_number_text(double number, int significant, std::string_view like_text);

// The part text with the number of mark replaced by number, the mark and its
// range kept, in as many significant digits (up to `significant`) as fit
// max_length characters. Empty when even one digit does not fit.
std::string with_design_number(std::string_view text, const DesignMark& mark, double number,
                               int significant, std::size_t max_length);

}  // namespace mivo
