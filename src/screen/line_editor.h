// SPDX-License-Identifier: GPL-3.0-or-later
// The in-place line editor shared by the PARTS window's part lines and the
// PLOT window's parameter lines. The cursor index counts the characters
// before the insertion point (0-based); the cursor stands on the character
// after it.
#pragma once

#include <string>

namespace mivo {

struct LineEditResult {
  bool known = false;     // the key is an editing key
  bool changed = false;   // the text changed
  bool too_long = false;  // a character was dropped: "Line too long"
};

struct LineEditLimits {
  int max_length = 21;
  int first_editable = 2;  // characters before it cannot be edited
  int home_index = 2;      // where Home puts the cursor
};

// Applies key to text. typed_accepted tells whether a character key may be
// typed into this line; Ins toggles insert_mode.
LineEditResult edit_line_text(std::string& text, int& index, int key, bool typed_accepted,
                              bool& insert_mode, const LineEditLimits& limits);

}  // namespace mivo
