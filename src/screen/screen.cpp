#include "screen/screen.h"

#include <signal.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "screen/key_help.h"
#include "files/paths.h"
#include "windows/commands/recovery_file.h"
#include "frame/exit_handler.h"
#include "platform/keys.h"
#include "platform/stop_signals.h"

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

void write_text(Program& program, int column, int row, int colour, std::string_view text) {
  program.display.write_cells(column - 1, row - 1, colour, text.substr(0, 80));
}

void write_text_at(Program& program, int column, int row, int colour, std::string_view text) {
  program.display.write_cells(column, row, colour, text.substr(0, 60));
}

void clear_cells(Program& program, int colour, int left, int top, int right, int bottom) {
  program.display.fill_cells(colour, left, top, right, bottom);
}

void draw_frame(Program& program, int left, int top, int right, int bottom, int colour, int style,
                int title_set) {
  const bool doubled = style <= 0;
  if (!doubled) clear_cells(program, 0, left, top, right - 2, bottom - 2);
  const std::string vertical(1, doubled ? kDoubleVertical : kSingleVertical);
  for (int row = top + 1; row < bottom; ++row) {
    write_text(program, left, row, colour, vertical);
    write_text(program, right, row, colour, vertical);
  }
  if (right - left > 1) {
    const std::string horizontal(static_cast<std::size_t>(right - left - 1), kDoubleHorizontal);
    write_text(program, left + 1, top, colour, horizontal);
    write_text(program, left + 1, bottom, colour, horizontal);
  }
  write_text(program, left, top, colour, std::string(1, doubled ? kDoubleTopLeft : kMixedTopLeft));
  write_text(program, right, top, colour,
             std::string(1, doubled ? kDoubleTopRight : kMixedTopRight));
  write_text(program, left, bottom, colour,
             std::string(1, doubled ? kDoubleBottomLeft : kMixedBottomLeft));
  write_text(program, right, bottom, colour,
             std::string(1, doubled ? kDoubleBottomRight : kMixedBottomRight));
  if (style >= 1 && style <= 4 && (title_set == 1 || title_set == 2)) {
    const Title& title = kTitles[title_set - 1][style - 1];
    write_text(program, title.column, title.row, title.colour, title.text);
  }
}

void show_window_key(Program& program, int colour) {
  const int window = program.screen.current_window;
  if (window < 1 || window > 4) return;
  const Title& title = kTitles[0][window - 1];
  write_text(program, title.column + 1, title.row, colour, std::string_view(title.text + 1, 2));
}

std::string window_title(const FilesState& files) {
  if (files.current_name.empty()) return "Mivo";
  return "Mivo - " + files.current_name + (files.circuit_changed ? " *" : "");
}

void show_window_title(Program& program) {
  std::string title = window_title(program.circuit.files);
  if (title == program.screen.window_title) return;
  program.platform.video->set_title(title);
  program.screen.window_title = std::move(title);
}

namespace {

// The first millisecond at which the 18.2 Hz tick count reaches tick.
std::uint64_t ms_of_tick(std::uint64_t tick) { return (tick * 10000 + 181) / 182; }

// The clock line shows another minute than the time of day.
bool clock_due(Program& program) {
  return !program.screen.large_smith &&
         program.platform.clock->time_of_day().minutes != program.screen.clock_minute;
}

// Acts on SIGINT, SIGTERM or SIGHUP read in place of a key. Inside the exit
// handler's own wait it only ends that wait.
int act_on_stop_signal(Program& program, int signal_number) {
  if (program.screen.in_exit_handler) return key::kEnter;
  if (signal_number == SIGINT) {
    // As Ctrl+Break, but a changed circuit is kept in its recovery file.
    (void)save_recovery_file(program);
    stop_program(program, 0);
  }
  end_on_request(program, signal_number);
}

// Sleeps in the keyboard's wait until a key or a stop signal is waiting
// (true) or the clock reaches deadline_ms (false). A frame drawn meanwhile is
// shown as soon as a display frame allows it, never while keys are waiting.
bool wait_until(Program& program, std::uint64_t deadline_ms) {
  // Whatever changed since the last key shows in the title while Mivo waits.
  show_window_title(program);
  Clock& clock = *program.platform.clock;
  Keyboard& keyboard = *program.platform.keyboard;
  Display& display = program.display;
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
    const std::uint64_t span = std::min<std::uint64_t>(wake - now, INT_MAX);
    (void)keyboard.wait_for_key(static_cast<int>(span));
  }
}

}  // namespace

bool key_waiting(Program& program) {
  if (peek_stop_signal() != 0 || program.platform.keyboard->key_waiting()) return true;
  program.display.present_if_due(program.platform.clock->milliseconds());
  return false;
}

int read_key(Program& program) {
  for (;;) {
    while (!wait_until(program, UINT64_MAX)) {
    }
    if (const int signal_number = take_stop_signal(); signal_number != 0) {
      return act_on_stop_signal(program, signal_number);
    }
    const KeyEvent event = program.platform.keyboard->read_key();
    switch (event.kind) {
      case KeyEvent::Kind::ctrl_break:
        // At the exit handler's "Press a key" it is just a key: ending again
        // from there would turn the stop's status into 0.
        if (program.screen.in_exit_handler) return key::kEnter;
        stop_program(program, 0);
      case KeyEvent::Kind::display_lost:
        // Nobody sees the window any more: end as on a hang-up.
        return act_on_stop_signal(program, SIGHUP);
      case KeyEvent::Kind::script_end:
        write_run_outputs(program);
        if (!program.platform.headless) continue;
        // A finished script ends the run; inside the exit handler it answers
        // the handler's own "Press a key".
        if (program.screen.in_exit_handler) return key::kEnter;
        stop_program(program, 0);
      case KeyEvent::Kind::key: return key::translate_key(event.raw, program.screen.current_window);
      case KeyEvent::Kind::wait: continue;
    }
  }
}

int poll_work_key(Program& program) {
  if (peek_stop_signal() == 0 && !program.platform.keyboard->key_typed_during_work()) {
    program.display.present_if_due(program.platform.clock->milliseconds());
    return 0;
  }
  return read_key(program);
}

int wait_key(Program& program) {
  Clock& clock = *program.platform.clock;
  // One reading of the tick per wait, as the headless clock counts its polls.
  (void)clock.ticks();
  while (!key_waiting(program)) {
    if (clock_due(program)) update_clock(program);
    // Nothing changes on the screen before the next minute or a key.
    if (wait_until(program, clock.milliseconds() + clock.ms_to_next_minute() + 5)) break;
  }
  program.screen.last_key = read_key(program);
  return program.screen.last_key;
}

void blink_cursor(Program& program, int column, int row, int colour) {
  Display& display = program.display;
  Clock& clock = *program.platform.clock;
  const std::string saved(1, static_cast<char>(display.cell_char(column - 1, row - 1)));
  const int lines = program.screen.insert_mode ? 6 : 2;
  bool drawn = false;
  std::uint32_t tick = clock.ticks();
  while (!key_waiting(program)) {
    // While nobody sees the window the cursor stays as it is and only the
    // clock's minute wakes the wait.
    const bool seen = program.platform.video->visible();
    const bool even = (tick / 3) % 2 == 0;
    if (seen && even && !drawn) {
      display.set_colour(15);
      for (int i = 0; i < lines; ++i) {
        display.line(8 * (column - 1), 16 * row - 2 - i, 8 * column - 2, 16 * row - 2 - i);
      }
      drawn = true;
    } else if (seen && !even && drawn) {
      write_text(program, column, row, colour, saved);
      drawn = false;
    }
    if (clock_due(program)) update_clock(program);
    std::uint64_t deadline = clock.milliseconds() + clock.ms_to_next_minute() + 5;
    if (seen) deadline = std::min(deadline, ms_of_tick((tick / 3 + 1) * 3));
    if (wait_until(program, deadline)) break;
    tick = clock.ticks();
  }
  write_text(program, column, row, colour, saved);
}

void update_clock(Program& program) {
  program.platform.clock->sleep_ms(10);
  const TimeOfDay now = program.platform.clock->time_of_day();
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d:%02d", now.hours % 100, now.minutes % 100);
  std::string& line = program.screen.clock_line;
  line.replace(22, 5, digits);
  if (now.minutes == program.screen.clock_minute || program.screen.large_smith) return;
  program.screen.clock_minute = now.minutes;
  write_text(program, 53, 15, 7, line);
}

void beep(Program& program) { program.platform.speaker->beep(); }

void delay_ms(Program& program, int n) {
  program.display.present();
  program.platform.clock->sleep_ms(n);
}

void set_message(Program& program, std::string_view line1, std::string_view line2,
                 std::string_view line3) {
  assign_message(program.circuit.messages, line1, line2, line3);
  show_message(program);
}

void show_message(Program& program) {
  MessageState& messages = program.circuit.messages;
  auto& lines = messages.message_lines;
  if (lines[0].empty() && lines[1].empty()) return;
  const ScreenState& screen = program.screen;
  const int error_letter = program.circuit.errors.error_part >= 0 ? 'a' + program.circuit.errors.error_part : 0;
  int top = 26;
  if (screen.current_window == kBoardWindow ||
      (screen.current_window == kPartsWindow &&
       (error_letter >= 'n' || screen.parts_cursor_row >= 25))) {
    top = 11;
  }
  const int m = messages.message_column;
  draw_frame(program, m, top, m + 23, top + 4, 12, 5, 0);
  for (int i = 0; i < 3; ++i) {
    // A line filled directly may be longer than the box holds.
    const std::string_view line = std::string_view(lines[i]).substr(0, kMessageLineLength);
    const int length = static_cast<int>(line.size());
    write_text(program, m + (24 - length) / 2, top + 1 + i, messages.message_colour, line);
  }
  if (!messages.quiet_message) beep(program);
  lines = {};
  messages.quiet_message = false;
  messages.message_box_shown = true;
}

void show_coded_message(Program& program) {
  load_coded_message(program.circuit.messages, program.circuit.errors.error_type_letter);
}

void show_information(Program& program, std::string_view line1, std::string_view line2,
                      std::string_view line3) {
  program.circuit.messages.message_colour = 7;
  program.circuit.messages.quiet_message = true;
  set_message(program, line1, line2, line3);
  program.circuit.messages.message_colour = 12;
}

void restore_message_area(Program& program) {
  ScreenState& screen = program.screen;
  clear_cells(program, 0, 0, 9, 23, 9);
  if (program.circuit.messages.message_box_shown) {
    if (screen.current_window == kBoardWindow) {
      if (screen.key_help_shown) {
        show_key_help(program);
      } else {
        draw_window(program, kPartsWindow, false);
      }
    } else if (screen.long_parts_list) {
      if (!screen.key_help_shown) {
        draw_window(program, kPartsWindow, true);
      } else {
        show_key_help(program);
      }
    } else {
      if (screen.parts_redraw_pending) {
        draw_window(program, kPartsWindow, false);
        screen.parts_redraw_pending = false;
      }
      if (screen.key_help_shown) {
        show_key_help(program);
      } else {
        draw_window(program, kBoardWindow, false);
      }
    }
  }
  program.circuit.messages.message_box_shown = false;
  const int window = screen.current_window;
  if (window >= kLayoutWindow && window <= kBoardWindow) {
    if (auto* restored = program.windows[static_cast<std::size_t>(window)].message_area_restored) {
      restored(program);
    }
  }
}

void force_restore(Program& program) {
  program.circuit.messages.message_box_shown = true;
  restore_message_area(program);
}

void apply_background(Program& program) {
  program.display.set_palette(0, kBackgroundValues[program.screen.background_colour & 7]);
}

void select_background(Program& program, int step) {
  clear_cells(program, 0, 0, 9, 23, 9);
  if (same_name_ignoring_case(program.circuit.files.current_name, "SETUP.MIV")) {
    program.circuit.files.circuit_changed = true;
  }
  program.screen.background_colour = ((program.screen.background_colour + step) % 8 + 8) % 8;
  apply_background(program);
  write_text(program, 8, 10, 15, "Colour " + std::to_string(program.screen.background_colour));
}

void write_file_line(Program& program) {
  std::string name = program.circuit.files.current_name;
  if (name.size() >= 4) {
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (ext == ".MIV") name.erase(name.size() - 4);
  }
  name = name.substr(0, 12);  // keeps the line clear of the clock
  clear_cells(program, 0, 28, 14, 47, 14);
  const int n = static_cast<int>(name.size());
  write_text(program, 23 + (26 - n) / 2, 15, 11, "File : " + name);
}

}  // namespace mivo
