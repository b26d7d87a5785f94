// SPDX-License-Identifier: GPL-3.0-or-later
// The screen layer every window draws through: character cells, frames,
// window title keys, the common key wait with its clock, the message box and
// the background colour. Columns and rows are 1-based unless a name says _at.
#pragma once

#include <string_view>

#include "screen/screen_state.h"

namespace mivo {

// Writes at most 80 characters at the 1-based cell; the text cursor is left after the text.
void write_text(Screen& screen, int column, int row, int colour, std::string_view text);
// The same with 0-based column and row and at most 60 characters.
void write_text_at(Screen& screen, int column, int row, int colour, std::string_view text);
// Fills the 0-based inclusive cell rectangle with the colour.
void clear_cells(Screen& screen, int colour, int left, int top, int right, int bottom);

// Style <= 0: double lines; >= 1: double horizontal and single vertical lines
// on a cleared interior; styles 1-4 add the title of that window from the
// title set (1 window titles, 2 help titles); style 5 has no title.
void draw_frame(Screen& screen, int left, int top, int right, int bottom, int colour, int style,
                int title_set);
// Rewrites "F1".."F4" in the current window's title in the colour.
void show_window_key(Screen& screen, int colour);
// The title colour of a window (1..4).
int window_colour(int window);

// Ends the run with the code through the screen's stop callback (the exit
// handler the program wired to it); without one, the process ends with it.
[[noreturn]] void stop_run(Screen& screen, int code);

bool key_waiting(Screen& screen);
// Waits for a key and translates it; Ctrl+Break ends the program.
int read_key(Screen& screen);
// The window's title: "Mivo - " and the circuit file's name, with " *" while
// it has unsaved changes; "Mivo" before a circuit is read.
std::string window_title(const FilesState& files);
// Gives the window its title when that changed.
void show_window_title(Screen& screen);
// The poll of a long operation (sweep, curve drawing): the key typed
// meanwhile, or 0. A script's end is not a key here: the run ends at the
// next wait instead of in the middle of the work.
int poll_work_key(Screen& screen);
// True when poll_work_key would return a key, without reading it: work that a
// key makes stale stops and leaves the key to whoever waits next.
bool work_key_waiting(Screen& screen);
// The common wait of every window: keeps the clock running until a key
// comes, stores it in last_key and returns it.
int wait_key(Screen& screen);
// Blinks the text cursor at the 1-based cell until a key is waiting; the
// character under it is redrawn in colour.
void blink_cursor(Screen& screen, int column, int row, int colour);
void update_clock(Screen& screen);
void beep(Screen& screen);
void delay_ms(Screen& screen, int n);

void set_message(Screen& screen, std::string_view line1, std::string_view line2,
                 std::string_view line3);
void show_message(Screen& screen);
void show_coded_message(Screen& screen);
// Shows an information read-out: colour 7 and no beep.
void show_information(Screen& screen, std::string_view line1, std::string_view line2,
                      std::string_view line3);
void restore_message_area(Screen& screen);
void force_restore(Screen& screen);

// F5 (step -1) and F6 (step +1): the next of the eight background colours.
void select_background(Screen& screen, int step);
// Sets palette register 0 from background_colour.
void apply_background(Screen& screen);

// Writes "File : " and the current file's name (without .MIV) in row 15.
void write_file_line(Screen& screen);

}  // namespace mivo
