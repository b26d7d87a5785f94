// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/common_keys.h"

#include "platform/keys.h"
#include "screen/help_pager.h"
#include "screen/key_help.h"
#include "screen/screen.h"
#include "windows/commands/circuit_file.h"
#include "windows/plot/export_keys.h"
#include "windows/plot/smith_chart.h"

namespace mivo {

int window_of_key(int key) {
  if (key >= key::kF1 && key <= key::kF4) return key - key::kF1 + 1;
  return 0;
}

void confirm_exit(Program& program) {
  restore_message_area(program.screen);
  // A save the user asked for that failed keeps the program running, with
  // the failure on screen, so that the circuit is not lost.
  if (!offer_save(program)) {
    program.screen.last_key = key::kF1 + program.screen.current_window - 1;
    return;
  }
  set_message(program.screen, "Exit? Type Esc to", "confirm, or other", "key to resume");
  const int key = wait_key(program.screen);
  if (key == key::kEsc) {
    program.screen.last_key = key::kEsc;
  } else {
    const int window = program.screen.current_window;
    program.screen.last_key = key::kF1 + window - 1;
    if (window == kPartsWindow && program.screen.key_help_shown) {
      program.screen.keep_key_help_once = true;
    }
  }
  restore_message_area(program.screen);
}

bool handle_common_key(Program& program, int key, bool& leave) {
  leave = false;
  switch (key) {
    case key::kF1:
    case key::kF2:
    case key::kF3:
    case key::kF4: leave = window_of_key(key) != program.screen.current_window; return true;
    case key::kEsc:
      confirm_exit(program);
      leave = program.screen.last_key == key::kEsc;
      return true;
    case key::kF5: select_background(program.screen, -1); return true;
    case key::kF6: select_background(program.screen, +1); return true;
    case key::kF9:
      // The pager covers the right-hand side; the layout there is rebuilt by
      // replay in its own window, which then hands back to this one.
      help_pager(program.screen);
      leave = rebuild_right_side(program, key::kF1 + program.screen.current_window - 1);
      return true;
    case key::kF10: toggle_key_help(program.screen); return true;
    case key::kPrintScreen: export_screen_png(program); return true;
    default: return false;
  }
}

}  // namespace mivo
