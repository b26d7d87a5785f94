// Screen-wide state shared by the windows: which window runs, the last key,
// the edit mode, and what covers the left column.
#pragma once

#include <string>

namespace mivo {

enum Window : int { kLayoutWindow = 1, kPlotWindowNo = 2, kPartsWindow = 3, kBoardWindow = 4 };

struct ScreenState {
  int current_window = kBoardWindow;
  int last_key = 0;
  bool insert_mode = false;
  bool graphics_active = false;
  int background_colour = 0;  // index 0..7
  bool key_help_shown = false;
  bool keep_key_help_once = false;  // resumed after a cancelled exit in PARTS
  bool large_smith = false;
  bool long_parts_list = false;
  bool parts_redraw_pending = false;
  int parts_cursor_row = 12;  // screen row of the PARTS window's current line
  // Key-hint and clock line of row 15; characters 23-24 and 26-27 take the time.
  std::string clock_line = "F9 Help  F8 Dir list    :  ";
  int clock_minute = -1;  // minute last written, -1 before the first write
  bool in_exit_handler = false;
  int help_top = 0;  // first line of the help pager on view
  std::string window_title;  // the title last given to the window
};

}  // namespace mivo
