// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/goals_box.h"

#include <algorithm>
#include <array>

#include "analysis/goals.h"
#include "platform/keys.h"
#include "screen/line_editor.h"
#include "screen/screen.h"
#include "windows/plot/goal_bars.h"
#include "windows/plot/plot_window.h"

namespace mivo {

namespace {

// The box covers the upper part of the rectangular plot, which is drawn
// again when it closes.
constexpr int kLeft = 30;
constexpr int kRight = 79;
constexpr int kTop = 16;
constexpr int kBottom = 27;
constexpr int kFirstRow = kTop + 1;
constexpr int kTextColumn = 34;
constexpr int kMaxLength = kRight - kTextColumn - 1;
constexpr int kRows = static_cast<int>(kMaxGoals);

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A reason split at blanks into lines the message box holds.
std::vector<std::string> wrapped(const std::string& text) {
  std::vector<std::string> lines(1);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    std::string& line = lines.back();
    if (!line.empty() && line.size() + 1 + word.size() > kMessageLineLength) {
      lines.push_back(word);
    } else {
      line += (line.empty() ? "" : " ") + word;
    }
    at = end + 1;
  }
  return lines;
}

struct GoalsBox {
  std::array<std::string, kMaxGoals> lines;
  std::array<bool, kMaxGoals> edited{};
  std::vector<std::string> beyond;  // lines past the eighth, kept as they are
  int current = 0;
  int cursor = 0;
};

void draw_row(Program& program, const GoalsBox& box, int row) {
  const std::string& text = box.lines[static_cast<std::size_t>(row)];
  Goal goal;
  std::string why;
  const bool faulty = !trimmed(text).empty() && !parse_goal_line(text, goal, why);
  const int colour = row == box.current ? 14 : faulty ? 12 : 7;
  write_text(program.screen, kTextColumn - 2, kFirstRow + row, 7, std::to_string(row + 1));
  std::string shown = text;
  shown.resize(static_cast<std::size_t>(kMaxLength) + 1, ' ');
  write_text(program.screen, kTextColumn, kFirstRow + row, colour, shown);
}

void draw_box(Program& program, const GoalsBox& box) {
  draw_frame(program.screen, kLeft, kTop, kRight, kBottom, 11, 5, 0);
  write_text(program.screen, kLeft + 2, kTop, 11, " Goals ");
  for (int row = 0; row < kRows; ++row) draw_row(program, box, row);
  write_text(program.screen, kTextColumn, kBottom - 1, 7,
             "\x18\x19 line   Enter keeps   Esc puts back");
}

// The current row may be left: unchanged, empty or a goal that can be kept.
bool current_row_sound(Program& program, const GoalsBox& box) {
  const std::size_t at = static_cast<std::size_t>(box.current);
  if (!box.edited[at]) return true;
  std::vector<std::string> why = goal_line_refusal(program.circuit, box.lines[at]);
  if (why.empty()) return true;
  why.resize(3);
  set_message(program.screen, why[0], why[1], why[2]);
  return false;
}

// The rows as the goal section: edited lines without their outer blanks,
// empty rows left out, lines past the eighth as they were.
std::vector<std::string> box_lines(const GoalsBox& box) {
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < kMaxGoals; ++k) {
    const std::string text = box.edited[k] ? trimmed(box.lines[k]) : box.lines[k];
    if (!trimmed(text).empty()) lines.push_back(text);
  }
  lines.insert(lines.end(), box.beyond.begin(), box.beyond.end());
  return lines;
}

}  // namespace

std::vector<std::string> goal_line_refusal(const Circuit& circuit, const std::string& line) {
  if (trimmed(line).empty()) return {};
  Goal goal;
  std::string why;
  if (!parse_goal_line(line, goal, why)) {
    std::vector<std::string> lines = wrapped(why);
    lines.insert(lines.begin(), "Goal line:");
    return lines;
  }
  if (!goal_ports_joined(circuit, goal)) {
    const std::string pair = "S" + std::to_string(goal.i) + std::to_string(goal.j);
    return {"Goal " + pair + ":", "its ports are not", "joined in the layout"};
  }
  return {};
}

void run_goals_box(Program& program) {
  Screen& screen = program.screen;
  restore_message_area(screen);
  GoalsBox box;
  const std::vector<std::string>& start = program.circuit.goal_lines;
  for (std::size_t k = 0; k < start.size(); ++k) {
    if (k < kMaxGoals) {
      box.lines[k] = start[k];
    } else {
      box.beyond.push_back(start[k]);
    }
  }
  draw_box(program, box);
  bool keep = false;
  for (;;) {
    std::string& text = box.lines[static_cast<std::size_t>(box.current)];
    blink_cursor(screen, kTextColumn + box.cursor, kFirstRow + box.current, 14);
    const int key = wait_key(screen);
    if (key == 0) continue;
    const bool typed = key >= ' ' && key < 127;
    if (typed || key == key::kIns || key == key::kDel || key == key::kBackspace ||
        key == key::kHome || key == key::kEnd || key == key::kLeft || key == key::kRight) {
      const LineEditLimits limits{kMaxLength, 0, 0};
      const LineEditResult result =
          edit_line_text(text, box.cursor, key, typed, screen.insert_mode, limits);
      if (result.changed) box.edited[static_cast<std::size_t>(box.current)] = true;
      draw_row(program, box, box.current);
      if (result.too_long) set_message(screen, "", "Line too long", "");
      continue;
    }
    if (key == key::kUp || key == key::kDown) {
      restore_message_area(screen);
      if (!current_row_sound(program, box)) continue;
      const int previous = box.current;
      box.current = (box.current + (key == key::kUp ? kRows - 1 : 1)) % kRows;
      box.cursor = std::min(
          box.cursor, static_cast<int>(box.lines[static_cast<std::size_t>(box.current)].size()));
      draw_row(program, box, previous);
      draw_row(program, box, box.current);
    } else if (key == key::kEnter) {
      restore_message_area(screen);
      if (!current_row_sound(program, box)) continue;
      keep = true;
      break;
    } else if (key == key::kEsc) {
      restore_message_area(screen);
      break;
    } else {
      beep(screen);
    }
  }
  if (keep) {
    std::vector<std::string> lines = box_lines(box);
    if (lines != program.circuit.goal_lines) {
      clear_goal_status(program);  // of the goals as they were
      set_goal_lines(program.circuit, std::move(lines));
      clear_goal_status(program);
      program.circuit.files.circuit_changed = true;
    }
  }
  redraw_plot(program);
}

}  // namespace mivo
