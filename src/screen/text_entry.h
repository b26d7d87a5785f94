// SPDX-License-Identifier: GPL-3.0-or-later
// The text entry box through which the windows ask for a line of text.
#pragma once

#include <string>
#include <string_view>

#include "screen/screen_state.h"

namespace mivo {

// Entry kinds that are not plain text (the kind is also the maximum length).
inline constexpr int kEntryFileSpec = 12;
inline constexpr int kEntryNumber = 15;
inline constexpr int kEntryFileName = 64;

// Whether the entry of the kind takes the character (already a key code).
bool entry_accepts(int kind, bool wildcards_allowed, int key);

// Pure editing state of the entry box, so that the editing keys can be tested
// without a screen.
struct EntryEdit {
  std::string buffer;
  int p = 1;  // 1-based position where the next character goes
  bool insert_mode = false;
  // Applies one key; returns true when the buffer changed.
  bool apply(int key, int kind, bool wildcards_allowed);
};

// Asks for a line of text; sets entry_cancelled. kind 12 and 64 are file-name
// entries, 15 a number entry, any other value general text of that length.
std::string input_text(Screen& screen, std::string_view prompt, std::string_view hint, int kind);

}  // namespace mivo
