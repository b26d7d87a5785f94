// SPDX-License-Identifier: GPL-3.0-or-later
// The F10 key-help boxes of the four windows.
#pragma once

#include "screen/screen_state.h"

namespace mivo {

// Draws the key-help box of the current window (through the window table).
void show_key_help(Screen& screen);
// The four windows' key-help boxes.
void show_layout_key_help(Screen& screen);
void show_plot_key_help(Screen& screen);
void show_parts_key_help(Screen& screen);
void show_board_key_help(Screen& screen, int scroll_offset);
// F10: opens or closes the current window's key help.
void toggle_key_help(Screen& screen);
// Closes the key help that window (1..4) showed and redraws what it covered:
// the BOARD help stands over the PARTS window, the others over the BOARD
// window or the lower part of the extended PARTS window.
void close_key_help(Screen& screen, int window);
// Draws window 1..4 through the window table (extended: the long PARTS view).
void draw_window(Screen& screen, int window, bool extended = false);

}  // namespace mivo
