// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/screen.h"

#include <signal.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/paths.h"
#include "platform/keys.h"
#include "platform/stop_signals.h"
#include "screen/key_help.h"

namespace mivo {

namespace {

struct Title {
  const char* text;
  int column;
  int row;
  int colour;
};

// Window titles (set 1) and key-help titles (set 2), by window number.
constexpr Title kTitles[2][4] = {
    {{" F1 : LAYOUT ", 32, 1, 11},
     {" F2 : PLOT ", 8, 1, 10},
     {" F3 : PARTS ", 7, 11, 14},
     {" F4 : BOARD ", 7, 22, 9}},
    {{" LAYOUT HELP ", 7, 22, 11},
     {" PLOT HELP ", 8, 22, 10},
     {" PARTS HELP ", 7, 22, 14},
     {" BOARD HELP ", 7, 11, 9}},
};

// Six-bit colour values of the eight background choices.
constexpr int kBackgroundValues[8] = {0, 8, 16, 32, 48, 1, 17, 33};

constexpr char kDoubleTopLeft = '\xC9', kDoubleTopRight = '\xBB', kDoubleBottomLeft = '\xC8',
               kDoubleBottomRight = '\xBC', kDoubleHorizontal = '\xCD', kDoubleVertical = '\xBA';
constexpr char kMixedTopLeft = '\xD5', kMixedTopRight = '\xB8', kMixedBottomLeft = '\xD4',
               kMixedBottomRight = '\xBE', kSingleVertical = '\xB3';

}  // namespace

int window_colour(int window) {
  return window >= 1 && window <= 4 ? kTitles[0][window - 1].colour : 7;
}

void write_text(Screen& screen, int column, int row, int colour, std::string_view text) {
  screen.display.write_cells(column - 1, row - 1, colour, text.substr(0, 80));
}

void write_text_at(Screen& screen, int column, int row, int colour, std::string_view text) {
  screen.display.write_cells(column, row, colour, text.substr(0, 60));
}

void clear_cells(Screen& screen, int colour, int left, int top, int right, int bottom) {
  screen.display.fill_cells(colour, left, top, right, bottom);
}

void draw_frame(Screen& screen, int left, int top, int right, int bottom, int colour, int style,
                int title_set) {
  const bool doubled = style <= 0;
  if (!doubled) clear_cells(screen, 0, left, top, right - 2, bottom - 2);
  const std::string vertical(1, doubled ? kDoubleVertical : kSingleVertical);
  for (int row = top + 1; row < bottom; ++row) {
    write_text(screen, left, row, colour, vertical);
    write_text(screen, right, row, colour, vertical);
  }
  if (right - left > 1) {
    const std::string horizontal(static_cast<std::size_t>(right - left - 1), kDoubleHorizontal);
    write_text(screen, left + 1, top, colour, horizontal);
    write_text(screen, left + 1, bottom, colour, horizontal);
  }
  write_text(screen, left, top, colour, std::string(1, doubled ? kDoubleTopLeft : kMixedTopLeft));
  write_text(screen, right, top, colour,
             std::string(1, doubled ? kDoubleTopRight : kMixedTopRight));
  write_text(screen, left, bottom, colour,
             std::string(1, doubled ? kDoubleBottomLeft : kMixedBottomLeft));
  write_text(screen, right, bottom, colour,
             std::string(1, doubled ? kDoubleBottomRight : kMixedBottomRight));
  if (style >= 1 && style <= 4 && (title_set == 1 || title_set == 2)) {
    const Title& title = kTitles[title_set - 1][style - 1];
    write_text(screen, title.column, title.row, title.colour, title.text);
  }
}

void show_window_key(Screen& screen, int colour) {
  const int window = screen.current_window;
  if (window < 1 || window > 4) return;
  const Title& title = kTitles[0][window - 1];
  write_text(screen, title.column + 1, title.row, colour, std::string_view(title.text + 1, 2));
}

std::string window_title(const FilesState& files) {
  if (files.current_name.empty()) return "Mivo";
  return "Mivo - " + files.current_name + (files.circuit_changed ? " *" : "");
}

void show_window_title(Screen& screen) {
  std::string title = window_title(screen.files);
  if (title == screen.window_title) return;
  screen.platform.video->set_title(title);
  screen.window_title = std::move(title);
}

namespace {

// The first millisecond at which the 18.2 Hz tick count reaches tick.
std::uint64_t ms_of_tick(std::uint64_t tick) { return (tick * 10000 + 181) / 182; }

// The clock line shows another minute than the time of day.
bool clock_due(Screen& screen) {
  return !screen.large_smith && screen.platform.clock->time_of_day().minutes != screen.clock_minute;
}

// Acts on SIGINT, SIGTERM or SIGHUP read in place of a key. Inside the exit
// handler's own wait it only ends that wait.
int act_on_stop_signal(Screen& screen, int signal_number) {
  if (screen.in_exit_handler) return key::kEnter;
  if (screen.stop_signal) screen.stop_signal(signal_number);
  std::_Exit(128 + signal_number);
}

// Sleeps in the keyboard's wait until a key or a stop signal is waiting
// (true) or the clock reaches deadline_ms (false); with until_shown, also
// until the window becomes visible (false). A frame drawn meanwhile is
// shown as soon as a display frame allows it, never while keys are waiting.
bool wait_until(Screen& screen, std::uint64_t deadline_ms, bool until_shown = false) {
  // Whatever changed since the last key shows in the title while Mivo waits.
  show_window_title(screen);
  Clock& clock = *screen.platform.clock;
  Keyboard& keyboard = *screen.platform.keyboard;
  Display& display = screen.display;
  for (;;) {
    if (peek_stop_signal() != 0 || keyboard.key_waiting()) return true;
    const std::uint64_t now = clock.milliseconds();
    std::uint64_t wake = deadline_ms;
    if (display.present_pending()) {
      if (now >= display.present_due_ms()) {
        display.present_if_due(now);
        continue;
      }
      wake = std::min(wake, display.present_due_ms());
    }
    if (now >= deadline_ms) return false;
    if (until_shown && screen.platform.video->visible()) return false;
    const std::uint64_t span = std::min<std::uint64_t>(wake - now, INT_MAX);
    (void)keyboard.wait_for_key(static_cast<int>(span));
  }
}

}  // namespace

void stop_run(Screen& screen, int code) {
  if (screen.stop) screen.stop(code);
  std::_Exit(code);
}

bool key_waiting(Screen& screen) {
  if (peek_stop_signal() != 0 || screen.platform.keyboard->key_waiting()) return true;
  screen.display.present_if_due(screen.platform.clock->milliseconds());
  return false;
}

int read_key(Screen& screen) {
  for (;;) {
    while (!wait_until(screen, UINT64_MAX)) {
    }
    if (const int signal_number = take_stop_signal(); signal_number != 0) {
      return act_on_stop_signal(screen, signal_number);
    }
    const KeyEvent event = screen.platform.keyboard->read_key();
    switch (event.kind) {
      case KeyEvent::Kind::ctrl_break:
        // At the exit handler's "Press a key" it is just a key: ending again
        // from there would turn the stop's status into 0.
        if (screen.in_exit_handler) return key::kEnter;
        stop_run(screen, 0);
      case KeyEvent::Kind::display_lost:
        // Nobody sees the window any more: end as on a hang-up.
        return act_on_stop_signal(screen, SIGHUP);
      case KeyEvent::Kind::script_end:
        if (screen.script_ended) screen.script_ended();
        if (!screen.platform.headless) continue;
        // A finished script ends the run; inside the exit handler it answers
        // the handler's own "Press a key".
        if (screen.in_exit_handler) return key::kEnter;
        stop_run(screen, 0);
      case KeyEvent::Kind::key:
        return key::translate_key(event.raw, screen.current_window == kPlotWindow);
      case KeyEvent::Kind::wait: continue;
    }
  }
}

int poll_work_key(Screen& screen) {
  if (peek_stop_signal() == 0 && !screen.platform.keyboard->key_typed_during_work()) {
    screen.display.present_if_due(screen.platform.clock->milliseconds());
    return 0;
  }
  return read_key(screen);
}

bool work_key_waiting(Screen& screen) {
  return peek_stop_signal() != 0 || screen.platform.keyboard->key_typed_during_work();
}

int wait_key(Screen& screen) {
  Clock& clock = *screen.platform.clock;
  // One reading of the tick per wait, as the headless clock counts its polls.
  (void)clock.ticks();
  while (!key_waiting(screen)) {
    if (clock_due(screen)) update_clock(screen);
    // Nothing changes on the screen before the next minute or a key.
    if (wait_until(screen, clock.milliseconds() + clock.ms_to_next_minute() + 5)) break;
  }
  screen.last_key = read_key(screen);
  return screen.last_key;
}

void blink_cursor(Screen& screen, int column, int row, int colour) {
  Display& display = screen.display;
  Clock& clock = *screen.platform.clock;
  const std::string saved(1, static_cast<char>(display.cell_char(column - 1, row - 1)));
  const int lines = screen.insert_mode ? 6 : 2;
  bool drawn = false;
  std::uint32_t tick = clock.ticks();
  while (!key_waiting(screen)) {
    // While nobody sees the window the cursor stays as it is and only the
    // clock's minute, or the window shown again, wakes the wait.
    const bool seen = screen.platform.video->visible();
    const bool even = (tick / 3) % 2 == 0;
    if (seen && even && !drawn) {
      display.set_colour(15);
      for (int i = 0; i < lines; ++i) {
        display.line(8 * (column - 1), 16 * row - 2 - i, 8 * column - 2, 16 * row - 2 - i);
      }
      drawn = true;
    } else if (seen && !even && drawn) {
      write_text(screen, column, row, colour, saved);
      drawn = false;
    }
    if (clock_due(screen)) update_clock(screen);
    std::uint64_t deadline = clock.milliseconds() + clock.ms_to_next_minute() + 5;
    if (seen) deadline = std::min(deadline, ms_of_tick((tick / 3 + 1) * 3));
    if (wait_until(screen, deadline, !seen)) break;
    tick = clock.ticks();
  }
  write_text(screen, column, row, colour, saved);
}

void update_clock(Screen& screen) {
  screen.platform.clock->sleep_ms(10);
  const TimeOfDay now = screen.platform.clock->time_of_day();
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d:%02d", now.hours % 100, now.minutes % 100);
  std::string& line = screen.clock_line;
  line.replace(22, 5, digits);
  if (now.minutes == screen.clock_minute || screen.large_smith) return;
  screen.clock_minute = now.minutes;
  write_text(screen, 53, 15, 7, line);
}

void beep(Screen& screen) { screen.platform.speaker->beep(); }

void delay_ms(Screen& screen, int n) {
  screen.display.present();
  screen.platform.clock->sleep_ms(n);
}

void set_message(Screen& screen, std::string_view line1, std::string_view line2,
                 std::string_view line3) {
  assign_message(screen.messages, line1, line2, line3);
  show_message(screen);
}

void show_message(Screen& screen) {
  MessageState& messages = screen.messages;
  auto& lines = messages.message_lines;
  if (lines[0].empty() && lines[1].empty()) return;
  const int error_letter = screen.errors.error_part >= 0 ? 'a' + screen.errors.error_part : 0;
  int top = 26;
  if (screen.current_window == kBoardWindow ||
      (screen.current_window == kPartsWindow &&
       (error_letter >= 'n' || screen.parts_cursor_row >= 25))) {
    top = 11;
  }
  const int m = messages.message_column;
  draw_frame(screen, m, top, m + 23, top + 4, 12, 5, 0);
  for (int i = 0; i < 3; ++i) {
    // A line filled directly may be longer than the box holds.
    const std::string_view line = std::string_view(lines[i]).substr(0, kMessageLineLength);
    const int length = static_cast<int>(line.size());
    write_text(screen, m + (24 - length) / 2, top + 1 + i, messages.message_colour, line);
  }
  if (!messages.quiet_message) beep(screen);
  lines = {};
  messages.quiet_message = false;
  messages.message_box_shown = true;
}

void show_coded_message(Screen& screen) {
  load_coded_message(screen.messages, screen.errors.error_type_letter);
}

void show_information(Screen& screen, std::string_view line1, std::string_view line2,
                      std::string_view line3) {
  screen.messages.message_colour = 7;
  screen.messages.quiet_message = true;
  set_message(screen, line1, line2, line3);
  screen.messages.message_colour = 12;
}

void restore_message_area(Screen& screen) {
  clear_cells(screen, 0, 0, 9, 23, 9);
  if (screen.messages.message_box_shown) {
    if (screen.current_window == kBoardWindow) {
      if (screen.key_help_shown) {
        show_key_help(screen);
      } else {
        draw_window(screen, kPartsWindow, false);
      }
    } else if (screen.long_parts_list) {
      if (!screen.key_help_shown) {
        draw_window(screen, kPartsWindow, true);
      } else {
        show_key_help(screen);
      }
    } else {
      if (screen.parts_redraw_pending) {
        draw_window(screen, kPartsWindow, false);
        screen.parts_redraw_pending = false;
      }
      if (screen.key_help_shown) {
        show_key_help(screen);
      } else {
        draw_window(screen, kBoardWindow, false);
      }
    }
  }
  screen.messages.message_box_shown = false;
  const int window = screen.current_window;
  if (window >= kLayoutWindow && window <= kBoardWindow) {
    if (const auto& restored =
            screen.windows[static_cast<std::size_t>(window)].message_area_restored) {
      restored();
    }
  }
}

void force_restore(Screen& screen) {
  screen.messages.message_box_shown = true;
  restore_message_area(screen);
}

void apply_background(Screen& screen) {
  screen.display.set_palette(0, kBackgroundValues[screen.background_colour & 7]);
}

void select_background(Screen& screen, int step) {
  clear_cells(screen, 0, 0, 9, 23, 9);
  if (same_name_ignoring_case(screen.files.current_name, "SETUP.MIV")) {
    screen.files.circuit_changed = true;
  }
  screen.background_colour = ((screen.background_colour + step) % 8 + 8) % 8;
  apply_background(screen);
  write_text(screen, 8, 10, 15, "Colour " + std::to_string(screen.background_colour));
}

void write_file_line(Screen& screen) {
  std::string name = screen.files.current_name;
  if (name.size() >= 4) {
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (ext == ".MIV") name.erase(name.size() - 4);
  }
  name = name.substr(0, 12);  // keeps the line clear of the clock
  clear_cells(screen, 0, 28, 14, 47, 14);
  const int n = static_cast<int>(name.size());
  write_text(screen, 23 + (26 - n) / 2, 15, 11, "File : " + name);
}

}  // namespace mivo
