// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/text_entry.h"

#include <algorithm>
#include <cctype>

#include "platform/keys.h"
#include "screen/screen.h"

namespace mivo {

namespace {

constexpr std::size_t kBufferLimit = 86;
constexpr std::size_t kEntryWidth = 22;  // cells inside the box's frame

bool is_file_name_kind(int kind) { return kind == kEntryFileSpec || kind == kEntryFileName; }

}  // namespace

bool entry_accepts(int kind, bool wildcards_allowed, int key) {
  if (is_file_name_kind(kind)) {
    // Portable file-name characters, the folder separator and the home sign.
    if (key < 128 && std::isalnum(key)) return true;
    if (key == '.' || key == '_' || key == '-' || key == '/' || key == '~') return true;
    return wildcards_allowed && (key == '*' || key == '?');
  }
  if (kind == kEntryNumber) return key == ',' || key == '.' || (key >= '0' && key <= '9');
  return (key >= 32 && key <= 127) || key == key::kParallel || key == key::kMicro ||
         key == key::kOhm || key == key::kDegree;
}

bool EntryEdit::apply(int key, int kind, bool wildcards_allowed) {
  const int length = static_cast<int>(buffer.size());
  if (key == key::kAltC) {
    buffer.clear();
    p = 1;
    return true;
  }
  if (entry_accepts(kind, wildcards_allowed, key)) {
    if (p > kind) return false;
    // The kind is the longest text: a character that would make the text
    // longer is refused once it is full, in insert mode too.
    const bool grows = insert_mode || p > length;
    if (grows && length >= std::min(kind, static_cast<int>(kBufferLimit))) return false;
    const char ch = static_cast<char>(kind == kEntryNumber && key == ',' ? '.' : key);
    if (!insert_mode && p <= length) buffer.erase(static_cast<std::size_t>(p - 1), 1);
    buffer.insert(static_cast<std::size_t>(p - 1), 1, ch);
    if (p <= static_cast<int>(buffer.size())) ++p;
    return true;
  }
  switch (key) {
    case key::kBackspace:
      if (p <= 1) return false;
      buffer.erase(static_cast<std::size_t>(p - 2), 1);
      --p;
      return true;
    case key::kDel:
      if (p > length) return false;
      buffer.erase(static_cast<std::size_t>(p - 1), 1);
      return true;
    case key::kHome: p = 1; break;
    case key::kEnd: p = length + 1; break;
    case key::kLeft: p = std::max(1, p - 1); break;
    case key::kRight: p = std::min(length + 1, p + 1); break;
    case key::kUp:
      if (p > 22) p -= 22;
      break;
    case key::kDown: p = p + 22 < length + 1 ? p + 22 : length + 1; break;
    case key::kIns: insert_mode = !insert_mode; break;
    default: break;
  }
  return false;
}

std::string input_text(Screen& screen, std::string_view prompt, std::string_view hint, int kind) {
  TextEntryState& entry = screen.entry;
  const int t = kind <= 20 ? 1 : 0;
  const int h = hint.empty() ? 0 : 1;
  int b = 26 + t + h;  // 0-based row of the first entry line
  const bool modified_before = screen.files.circuit_changed;

  // The box's inner rows are 0-based 25 + t to 28, 22 cells wide.
  const int first_row = 25 + t;
  draw_frame(screen, 1, 25 + t, 24, 30, 12, 5, 0);
  write_text_at(screen, 1, first_row, 14, prompt.substr(0, kEntryWidth));
  write_text_at(screen, 1, b, 14, "?");

  EntryEdit edit;
  edit.insert_mode = screen.insert_mode;
  if (screen.last_key < 128) {
    entry.buffer.clear();
  } else if (kind >= 0 && entry.buffer.size() > static_cast<std::size_t>(kind)) {
    entry.buffer.resize(static_cast<std::size_t>(kind));  // kept from a longer entry
  }
  if (entry.preset_mode) {
    entry.buffer = entry.preset.substr(0, kBufferLimit);
    if (!entry.buffer.empty()) {
      clear_cells(screen, 0, 1, first_row, 10, 28);
      b = first_row;
    }
  }
  edit.buffer = entry.buffer;
  edit.p = static_cast<int>(edit.buffer.size()) + 1;

  // A text that would run onto the frame's bottom row takes the prompt's
  // rows as well, as a preset text does.
  auto fit_rows = [&] {
    const int last_row = b + static_cast<int>(edit.buffer.size() + 1) / 22;
    if (last_row <= 28 || b <= first_row) return;
    clear_cells(screen, 0, 1, first_row, 22, 28);
    b = first_row;
  };
  auto show_buffer = [&] {
    fit_rows();
    int column = 2;
    int row = b;
    for (char ch : edit.buffer) {
      if (row > 28) return;  // never onto the frame
      write_text_at(screen, column, row, 14, std::string_view(&ch, 1));
      if (++column > 22) {
        column = 1;
        ++row;
      }
    }
    if (row <= 28) write_text_at(screen, column, row, 14, " ");
  };
  if (edit.buffer.empty()) {
    write_text_at(screen, 1, 26 + t, 14, hint.substr(0, kEntryWidth));
  } else {
    show_buffer();
  }

  int key = 0;
  for (;;) {
    blink_cursor(screen, edit.p % 22 + 2, edit.p / 22 + b + 1, 14);
    key = wait_key(screen);
    if (key == key::kEnter || key == key::kEsc) break;
    const bool changed = edit.apply(key, kind, entry.wildcards_allowed);
    screen.insert_mode = edit.insert_mode;
    if (key == key::kAltC) {
      clear_cells(screen, 0, 1, b, 22, 28);
      write_text_at(screen, 1, b, 14, "?");
    }
    if (changed && entry.preset_mode) screen.files.circuit_changed = true;
    show_buffer();
  }

  if (key == key::kEsc) {
    if (entry.preset_mode) {
      edit.buffer = entry.preset;
      screen.files.circuit_changed = modified_before;
    } else {
      edit.buffer.clear();
    }
    entry.entry_cancelled = true;
  } else {
    entry.entry_cancelled = false;
  }
  entry.buffer = edit.buffer;
  std::string result = edit.buffer;
  if (entry.preset_mode) entry.buffer.clear();
  force_restore(screen);
  return result;
}

}  // namespace mivo
